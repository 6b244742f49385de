#include "registry/handle.h"

#include <locale>
#include <sstream>

#include "engine/korvel.h"
#include "engine/text_routines.h"
#include "registry/registry_texts.h"

namespace KORVEL {

namespace {

// Sheet identifiers are pointer-wide, which to_text has no overload for; the
// stream is set up as to_text sets up its own (the classic locale: the
// host's global one may group digits).
std::string sheet_id_text(std::uintptr_t sheet_id) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(16);
    out << sheet_id;
    return out ? out.str() : std::string(no_value_text);
}

}  // namespace

std::string make_handle(const std::string& name, const std::string& key, int version) {
    // Built in place: every worksheet call that acts on a plot makes one.
    const std::string number = to_text(version);
    std::string handle;
    handle.reserve(name.size() + key.size() + number.size() + 2);
    handle.append(name).append(1, '@').append(key).append(1, '@').append(number);
    return handle;
}

bool split_handle(const std::string& handle, std::string& name, std::string& key) {
    const std::string::size_type first = handle.find('@');
    if (first == std::string::npos || first == 0 || first + 1 == handle.size()) {
        return false;
    }
    const std::string::size_type last = handle.rfind('@');
    if (last == first || last + 1 == handle.size()) {
        return false;
    }
    const std::optional<int> version = parse_int(handle.substr(last + 1));
    if (!version || *version == refused_version) {
        throw std::string(handle_version_error) + handle;
    }
    name = handle.substr(0, first);
    key = handle.substr(first + 1, last - first - 1);
    return true;
}

std::optional<int> parse_int(const std::string& text) {
    // Every call reads a handle's version: plain digits, read directly. Up to
    // nine digits cannot overflow an int; anything else goes to the stream.
    if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos) {
        int number = 0;
        for (const char c : text) {
            number = number * 10 + (c - '0');
        }
        return number;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int number = 0;
    if (!(in >> number)) {
        return std::nullopt;
    }
    return number;
}

std::string column_letters(int column) {
    // Bijective base 26, as the worksheet names its columns. For 0..701 this is
    // the classic two-letter rule; past ZZ it goes on with three letters, so
    // every column keeps a key of its own.
    if (column < 0) {
        return std::string();
    }
    std::string letters;
    long long rest = static_cast<long long>(column) + 1;
    while (rest > 0) {
        --rest;
        letters.insert(letters.begin(), static_cast<char>('A' + rest % 26));
        rest /= 26;
    }
    return letters;
}

std::string cell_key(int row, int column, std::uintptr_t sheet_id) {
    // Through a double, so that row + 1 cannot overflow for any int a host
    // sends; precision 16 writes every int as its plain digits.
    const std::string row_text = to_text(static_cast<double>(row) + 1.0);
    // The sheet identifier's first six characters are dropped, as keys have
    // always dropped them: handles stored in workbooks carry keys of this
    // form, and cell_keys' longer forms grow from it.
    return column_letters(column) + row_text + "_" + sheet_id_text(sheet_id).substr(6);
}

std::vector<std::string> cell_keys(int row, int column, std::uintptr_t sheet_id) {
    const std::string key = cell_key(row, column, sheet_id);
    const std::string cell = key.substr(0, key.find('_') + 1);
    const std::string sheet = sheet_id_text(sheet_id);
    std::vector<std::string> keys{key};
    for (std::size_t tail = sheet.size() - 6 + 1; tail <= sheet.size(); ++tail) {
        keys.push_back(cell + sheet.substr(sheet.size() - tail));
    }
    return keys;
}

std::string non_cell_key() { return "@VBA_" + to_text(0) + "_" + to_text(0); }

}  // namespace KORVEL
