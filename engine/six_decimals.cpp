#include "engine/six_decimals.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/exact_decimal.h"

namespace KORVEL {

namespace {

using namespace exact_decimal;

// "%f": below 2^43 a value times 10^6 fits 64 bits once rounded, and its exact
// product with 10^6 fits 128 bits: the whole conversion is integer arithmetic.
constexpr int fixed_fast_exponent_limit = 43;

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

// "%e": the binary exponents of the magnitudes that integer arithmetic
// writes, from 2^-43 (about 1.1e-13) to below 2^-9 (about 0.00195), where
// data rows use this notation. There the decimal scale that gives seven digits is at most
// 10^19, which fits 64 bits, and the exact product with a mantissa fits 128.
constexpr int lowest_fast_exponent = -43;
constexpr int highest_fast_exponent = -10;

constexpr std::uint64_t powers_of_ten[] = {
    1u,
    10u,
    100u,
    1000u,
    10000u,
    100000u,
    1000000u,
    10000000u,
    100000000u,
    1000000000u,
    10000000000u,
    100000000000u,
    1000000000000u,
    10000000000000u,
    100000000000000u,
    1000000000000000u,
    10000000000000000u,
    100000000000000000u,
    1000000000000000000u,
    10000000000000000000u,
};

constexpr std::uint64_t seven_digits = 10000000;

// floor(log10(2^e)) for e in the fast range (negative): 78913 / 2^18 is
// log10(2) to about 10^-6, close enough that the floor is exact there.
int floor_log10_of_power_of_two(int e) { return -((-e * 78913 + (1 << 18) - 1) >> 18); }

}  // namespace

char* write_fixed_six(char* at, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased >= 1023 + fixed_fast_exponent_limit) {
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

char* write_exponent_six(char* at, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    if (exponent < lowest_fast_exponent || exponent > highest_fast_exponent) {
        // Zero, subnormals, the very small, everything from 2^-9 up and the
        // non-finite: std::to_chars gives printf's bytes for them too.
        return std::to_chars(at, at + exponent_six_room, value, std::chars_format::scientific, 6).ptr;
    }
    // The magnitude lies in [2^exponent, 2^(exponent+1)), so its decimal
    // exponent is the estimate or one more. Scaled by 10^(6 - decimal), the
    // seven digits appear left of the point; if the estimate was one short,
    // there are eight.
    const Binary binary = binary_of(bits);
    int decimal = floor_log10_of_power_of_two(exponent);
    Wide scaled = multiply(binary.mantissa, powers_of_ten[6 - decimal]);
    if (truncated_shift(scaled, binary.shift) >= seven_digits) {
        ++decimal;
        scaled = multiply(binary.mantissa, powers_of_ten[6 - decimal]);
    }
    std::uint64_t digits = rounded_shift(scaled, binary.shift);
    if (digits == seven_digits) {
        // 9.9999995e-05 and the like round up into the next decade.
        digits = micro;
        ++decimal;
    }
    if ((bits >> 63) != 0) {
        *at++ = '-';
    }
    *at++ = static_cast<char>('0' + digits / micro);
    *at++ = '.';
    at = write_six_digits(at, static_cast<std::uint32_t>(digits % micro));
    *at++ = 'e';
    *at++ = decimal < 0 ? '-' : '+';
    return write_two_digits(at, static_cast<std::uint32_t>(decimal < 0 ? -decimal : decimal));
}

}  // namespace KORVEL
