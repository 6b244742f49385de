#ifndef KORVEL_ENGINE_EXACT_DECIMAL_H
#define KORVEL_ENGINE_EXACT_DECIMAL_H

// The integer arithmetic that the data-row formatters share: a double's exact
// value times a power of ten, rounded to an integer as printf rounds it. Inline,
// since it runs once per value written.

#include <cstdint>
#include <cstring>

namespace KORVEL {
namespace exact_decimal {

// "00" "01" ... "99": two digits per table read halve the divisions.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t micro = 1000000;

// Writes n (below 100) as exactly two digits.
inline char* write_two_digits(char* at, std::uint32_t n) {
    std::memcpy(at, digit_pairs + n * 2, 2);
    return at + 2;
}

// Writes n (below 10^6) as exactly six digits.
inline char* write_six_digits(char* at, std::uint32_t n) {
    const std::uint32_t rest = n % 10000;
    at = write_two_digits(at, n / 10000);
    at = write_two_digits(at, rest / 100);
    return write_two_digits(at, rest % 100);
}

// A 128-bit unsigned number in two halves; 32-bit targets have no wider type.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

// a * b, exactly.
inline Wide multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t mask = 0xffffffffu;
    const std::uint64_t low_low = (a & mask) * (b & mask);
    const std::uint64_t low_high = (a & mask) * (b >> 32);
    const std::uint64_t high_low = (a >> 32) * (b & mask);
    const std::uint64_t high_high = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (low_low >> 32) + (low_high & mask) + (high_low & mask);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & mask)};
}

// n * 10^6 for n below 2^53, exactly; cheaper than multiply for this factor.
inline Wide times_micro(std::uint64_t n) {
    const std::uint64_t low_part = (n & 0xffffffffu) * micro;  // below 2^52
    const std::uint64_t high_part = (n >> 32) * micro;         // below 2^41
    const std::uint64_t low = low_part + (high_part << 32);
    return {(high_part >> 32) + (low < low_part ? 1 : 0), low};
}

// A finite double's magnitude as mantissa * 2^-shift exactly, from its bits;
// subnormals have no hidden bit.
struct Binary {
    std::uint64_t mantissa;
    int shift;
};

inline Binary binary_of(std::uint64_t bits) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) {
        return {fraction, 1074};
    }
    return {fraction | (std::uint64_t{1} << 52), 1075 - biased};
}

// Bit i of w.
inline bool bit(const Wide& w, int i) { return ((i < 64 ? w.low >> i : w.high >> (i - 64)) & 1) != 0; }

// Whether any of the bits below i of w is set (1 <= i < 128).
inline bool any_below(const Wide& w, int i) {
    if (i < 64) {
        return (w.low & ((std::uint64_t{1} << i) - 1)) != 0;
    }
    return w.low != 0 || (w.high & ((std::uint64_t{1} << (i - 64)) - 1)) != 0;
}

// w / 2^shift rounded toward zero (1 <= shift < 128, the result below 2^64).
inline std::uint64_t truncated_shift(const Wide& w, int shift) {
    return shift < 64 ? (w.low >> shift) | (w.high << (64 - shift)) : w.high >> (shift - 64);
}

// w / 2^shift rounded to the nearest integer, halves to even, as printf
// rounds under the default rounding mode (1 <= shift < 128, the result below
// 2^64).
inline std::uint64_t rounded_shift(const Wide& w, int shift) {
    std::uint64_t q = truncated_shift(w, shift);
    if (bit(w, shift - 1) && (any_below(w, shift - 1) || (q & 1) != 0)) {
        ++q;
    }
    return q;
}

}  // namespace exact_decimal
}  // namespace KORVEL

#endif
