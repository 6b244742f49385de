/*
 * Converts text between narrow strings and the counted strings of Excel's two operand types. In
 * encode_units the unnamed pointer only selects the overload.
 */
#include "xlkit/oper_traits.h"

#include <stdexcept>

#include "platform/narrow_text.h"

namespace KORVEL::xlkit::detail {

std::string encode_units(const xl::XLOPER*, std::string_view narrow, std::size_t max_units) {
    return std::string(narrow.substr(0, platform::narrow_prefix_length(narrow, max_units)));
}

std::u16string encode_units(const xl::XLOPER12*, std::string_view narrow, std::size_t max_units) {
    std::u16string units = platform::narrow_to_utf16(narrow);
    if (units.size() > max_units) {
        // units[n] is the first unit cut off. If a pair sits at 3 and 4 and max_units is 4, n
        // drops to 3.
        std::size_t n = max_units;
        // Keep a surrogate pair whole or drop it whole.
        if (n > 0 && units[n] >= 0xDC00 && units[n] <= 0xDFFF) --n;
        units.resize(n);
    }
    return units;
}

std::string decode_text(const xl::XLOPER& op) {
    if (!op.val.str) throw std::runtime_error("text without characters");
    // The first char holds the length; where char is signed, 200 would otherwise read as -56.
    const auto length = static_cast<unsigned char>(op.val.str[0]);
    return std::string(op.val.str + 1, length);
}

std::string decode_text(const xl::XLOPER12& op) {
    if (!op.val.str) throw std::runtime_error("text without characters");
    return platform::utf16_to_narrow(std::u16string_view(op.val.str + 1, op.val.str[0]));
}

}  // namespace KORVEL::xlkit::detail
