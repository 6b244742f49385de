// Handle and key texts on arbitrary input: split_handle, parse_int,
// make_handle, cell_key with any row, column and sheet identifier, and
// resolve_handle against a registry holding plots under awkward keys. Beside
// "never crash", each result is checked against what the text rules say.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/korvel.h"
#include "registry/handle.h"
#include "registry/plot_registry.h"

using namespace KORVEL;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// What an input string stream reads as an int: white space skipped, an
// optional sign, decimal digits up to the first other character, failing
// when there is no digit or the number does not fit.
std::optional<int> expected_int(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::strchr(" \t\n\v\f\r", text[at]) != nullptr && text[at] != '\0') ++at;
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return std::nullopt;
    const std::string number = text.substr(start, at - start);
    errno = 0;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// Plots filed under keys that handles can only just express. Their gnuplot is
// a plain sink, so no window and no value query is involved.
PlotRegistry& registry_with_awkward_keys() {
    static PlotRegistry* registry = [] {
        set_path_exe("cat > /dev/null");
        auto* r = new PlotRegistry;
        for (const char* key : {"C5_896", "", "@VBA_0_0", "a@b", "VBA_1", " 7", "@"})
            r->create_plot("Plot", key, false, 0, 0);
        return r;
    }();
    return *registry;
}

void fuzz_handle(const std::string& handle) {
    std::string name = "untouched";
    std::string key = "untouched";
    bool split = false;
    bool version_error = false;
    try {
        split = split_handle(handle, name, key);
    } catch (const std::string& error) {
        version_error = true;
        check(error == "#Err: can't find version in handle: " + handle);
    }
    const std::size_t first = handle.find('@');
    const std::size_t last = handle.rfind('@');
    const bool shaped = first != std::string::npos && first != 0 && last != first && last + 1 < handle.size();
    check(shaped == (split || version_error));
    if (shaped) {
        const std::optional<int> version = parse_int(handle.substr(last + 1));
        check(version_error == (!version || *version == refused_version));
    }
    if (split) {
        check(name == handle.substr(0, first));
        check(key == handle.substr(first + 1, last - first - 1));
        // A handle made from what came out splits into the same parts again.
        std::string name2, key2;
        check(split_handle(make_handle(name, key, 0), name2, key2) && name2 == name && key2 == key);
    } else {
        check(name == "untouched" && key == "untouched");
    }

    PlotRegistry& registry = registry_with_awkward_keys();
    try {
        const ResolvedHandle found = registry.resolve_handle(handle, "#Err: none: ");
        check(split && found.entry != nullptr && found.entry == registry.find_entry(key) && found.key == key);
        check(found.entry->plot && found.entry->core && found.entry->core->started());
    } catch (const std::string& error) {
        check(error.rfind("#Err: ", 0) == 0 && error.size() >= handle.size() &&
              error.compare(error.size() - handle.size(), handle.size(), handle) == 0);
    }
}

void fuzz_cell_key(int row, int column, std::uintptr_t sheet) {
    std::string key;
    try {
        key = cell_key(row, column, sheet);
    } catch (const std::out_of_range&) {
        check(sheet < 100000);  // fewer than six digits: nothing from the seventh on
        return;
    }
    const std::string sheet_text = std::to_string(sheet);
    check(sheet_text.size() >= 6);
    const std::string tail = "_" + sheet_text.substr(6);
    check(key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0);
    const std::string letters = column_letters(column);
    check(key == letters + std::to_string(static_cast<long long>(row) + 1) + tail);
    if (column >= 0) {
        // Bijective base 26: the letters give the column back.
        long long back = 0;
        for (char c : letters) {
            check(c >= 'A' && c <= 'Z');
            back = back * 26 + (c - 'A' + 1);
        }
        check(back - 1 == column);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int row = in.ConsumeIntegral<int>();
    const int column = in.ConsumeIntegral<int>();
    const auto sheet = in.ConsumeIntegral<std::uintptr_t>();
    fuzz_cell_key(row, column, sheet);
    // The same cell on a sheet of the usual nine-digit identifier length.
    fuzz_cell_key(row, column, 100000000 + sheet % 900000000);

    const std::string text = in.ConsumeRemainingBytesAsString();
    check(parse_int(text) == expected_int(text));
    fuzz_handle(text);
    return 0;
}
