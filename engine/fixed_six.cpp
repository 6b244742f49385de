#include "engine/fixed_six.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/exact_decimal.h"

namespace KORVEL {

namespace {

using namespace exact_decimal;

// Below 2^43 a value times 10^6 fits 64 bits once rounded, and its exact
// product with 10^6 fits 128 bits: the whole conversion is integer arithmetic.
constexpr int fast_exponent_limit = 43;

// Writes n (below 10^20) in decimal without leading zeros; "0" for 0.
char* write_integer(char* at, std::uint64_t n) {
    char digits[20];
    char* end = digits + sizeof digits;
    char* d = end;
    while (n >= 100) {
        const std::size_t pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--d = digit_pairs[pair + 1];
        *--d = digit_pairs[pair];
    }
    if (n >= 10) {
        *--d = digit_pairs[n * 2 + 1];
        *--d = digit_pairs[n * 2];
    } else {
        *--d = static_cast<char>('0' + n);
    }
    const std::size_t length = static_cast<std::size_t>(end - d);
    std::memcpy(at, d, length);
    return at + length;
}

}  // namespace

char* write_fixed_six(char* at, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased >= 1023 + fast_exponent_limit) {
        // Large, infinite or not a number: rare in plotted data, and
        // std::to_chars gives printf's bytes for them too.
        return std::to_chars(at, at + fixed_six_room, value, std::chars_format::fixed, 6).ptr;
    }
    // Round mantissa * 10^6 / 2^shift to the nearest integer, halves to even,
    // as printf does. The product is below 2^73, so from a shift of 74 on the
    // result is below one half and rounds to zero.
    const Binary binary = binary_of(bits);
    std::uint64_t scaled = 0;
    if (binary.shift < 74) {
        scaled = rounded_shift(times_micro(binary.mantissa), binary.shift);
    }
    if ((bits >> 63) != 0) {
        *at++ = '-';  // printf keeps the sign of -0.0 and of negatives that round to zero
    }
    at = write_integer(at, scaled / micro);
    *at++ = '.';
    return write_six_digits(at, static_cast<std::uint32_t>(scaled % micro));
}

}  // namespace KORVEL
