#include "engine/fixed_six.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace KORVEL {

namespace {

// "00" "01" ... "99": two digits per table read halve the divisions.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t micro = 1000000;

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

// Writes n (below 10^6) as exactly six digits.
char* write_six_digits(char* at, std::uint32_t n) {
    const std::uint32_t high = n / 10000;
    const std::uint32_t rest = n % 10000;
    std::memcpy(at, digit_pairs + high * 2, 2);
    std::memcpy(at + 2, digit_pairs + (rest / 100) * 2, 2);
    std::memcpy(at + 4, digit_pairs + (rest % 100) * 2, 2);
    return at + 6;
}

// A 128-bit unsigned number in two halves; 32-bit targets have no wider type.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

// n * 10^6 for n below 2^53, exactly.
Wide times_micro(std::uint64_t n) {
    const std::uint64_t low_part = (n & 0xffffffffu) * micro;  // below 2^52
    const std::uint64_t high_part = (n >> 32) * micro;         // below 2^41
    const std::uint64_t low = low_part + (high_part << 32);
    return {(high_part >> 32) + (low < low_part ? 1 : 0), low};
}

// Bit i of w.
bool bit(const Wide& w, int i) {
    return ((i < 64 ? w.low >> i : w.high >> (i - 64)) & 1) != 0;
}

// Whether any of the bits below i of w is set (1 <= i < 128).
bool any_below(const Wide& w, int i) {
    if (i < 64) {
        return (w.low & ((std::uint64_t{1} << i) - 1)) != 0;
    }
    return w.low != 0 || (w.high & ((std::uint64_t{1} << (i - 64)) - 1)) != 0;
}

// w / 2^shift rounded to the nearest integer, halves to even
// (1 <= shift < 128, the result below 2^64).
std::uint64_t rounded_shift(const Wide& w, int shift) {
    std::uint64_t q = shift < 64 ? (w.low >> shift) | (w.high << (64 - shift)) : w.high >> (shift - 64);
    if (bit(w, shift - 1) && (any_below(w, shift - 1) || (q & 1) != 0)) {
        ++q;
    }
    return q;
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
    // value = mantissa * 2^-shift exactly; subnormals have no hidden bit.
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int shift = 1075 - (biased == 0 ? 1 : biased);

    // Round mantissa * 10^6 / 2^shift to the nearest integer, halves to even,
    // as printf does. The product is below 2^73, so from a shift of 74 on the
    // result is below one half and rounds to zero.
    std::uint64_t scaled = 0;
    if (shift < 74) {
        scaled = rounded_shift(times_micro(mantissa), shift);
    }
    if ((bits >> 63) != 0) {
        *at++ = '-';  // printf keeps the sign of -0.0 and of negatives that round to zero
    }
    at = write_integer(at, scaled / micro);
    *at++ = '.';
    return write_six_digits(at, static_cast<std::uint32_t>(scaled % micro));
}

}  // namespace KORVEL
