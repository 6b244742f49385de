#include "addin/cell_text_fit.h"

#include "platform/narrow_text.h"

namespace KORVEL {

namespace {

constexpr std::size_t version12_units = 32767;
constexpr std::size_t version4_bytes = 254;

// What the text costs in a cell of the version.
std::size_t cell_size(const std::u16string& text, bool version12) {
    return version12 ? text.size() : platform::utf16_to_narrow(text).size();
}

}  // namespace

std::string fit_lines_to_cell(const std::string& text, bool version12) {
    const std::size_t limit = version12 ? version12_units : version4_bytes;
    if (text.size() <= limit && (version12 || text.size() <= version4_bytes)) {
        return text;  // a narrow byte never becomes more than one UTF-16 unit
    }
    std::u16string wide = platform::narrow_to_utf16(text);
    // Whole lines from the front, as long as a line remains.
    std::size_t start = 0;
    while (cell_size(wide.substr(start), version12) > limit) {
        const std::size_t line_end = wide.find(u'\n', start);
        if (line_end == std::u16string::npos || line_end + 1 >= wide.size()) {
            break;
        }
        start = line_end + 1;
    }
    wide.erase(0, start);
    // The last line alone is too long: keep its tail, a character at a time.
    std::size_t cut = 0;
    while (cell_size(wide.substr(cut), version12) > limit) {
        cut += wide.size() - cut > limit ? wide.size() - cut - limit : 1;
        // Never begin with the second half of a surrogate pair.
        while (cut < wide.size() && wide[cut] >= 0xDC00 && wide[cut] <= 0xDFFF) {
            ++cut;
        }
    }
    return platform::utf16_to_narrow(wide.substr(cut));
}

}  // namespace KORVEL
