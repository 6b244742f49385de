#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/plot_vectors.h"

using namespace KORVEL;

namespace {

// What printf("%f ") writes for each value, one row per value.
std::string printf_rows(const std::vector<double>& values) {
    std::string expected;
    char buffer[512];
    for (const double v : values) {
        std::snprintf(buffer, sizeof buffer, "%f \n", v);
        expected += buffer;
    }
    return expected;
}

std::string written_rows(const std::vector<const std::vector<double>*>& columns) {
    std::FILE* file = std::tmpfile();
    write_rows(file, columns.data(), columns.size(), columns.front()->size());
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

}  // namespace

// Byte-identical with printf over awkward values: rounding halves, huge and
// tiny magnitudes, signed zero, non-finite values.
TEST(VectorFormat, MatchesPrintfFixed) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = {0.0, -0.0, 2.5, -1.5, 1e-7, -1e-7, 1e20, 5e-7, 0.0000005, 0.0000015, 2.0000005,
                                  0.125, 1234567.8901234, 1e300, -1.7976931348623157e308,
                                  std::numeric_limits<double>::denorm_min(), inf, -inf, nan, -nan};
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> exponent(-12, 25);
    for (int i = 0; i < 2000; ++i) {
        values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
    }
    EXPECT_EQ(written_rows({&values}), printf_rows(values));
}

// More rows than one buffer holds, several columns.
TEST(VectorFormat, LongBlocksAcrossBuffers) {
    std::vector<double> a, b;
    for (int i = 0; i < 20000; ++i) {
        a.push_back(i * 0.37);
        b.push_back(-1e15 / (i + 1));
    }
    std::string expected;
    char buffer[1024];
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%f %f \n", a[i], b[i]);
        expected += buffer;
    }
    EXPECT_EQ(written_rows({&a, &b}), expected);
}
