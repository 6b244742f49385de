// The bytes of data rows: each value as C's printf writes it, "%e " for
// finite non-zero magnitudes below 0.001 and "%f " for every other value,
// both from the row writer alone and through plot_Vectors into a pipe and a
// data file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/plot_vectors.h"
#include "tests/support/engine_support.h"
#include "tests/support/row_reference.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

using Values = std::vector<double>;
const Values none;
const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

std::string written_rows(const std::vector<const Values*>& columns) {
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

// Values either side of every change of notation and of rounding.
Values awkward_values() {
    const double below = std::nextafter(0.001, 0.0);
    const double above = std::nextafter(0.001, 1.0);
    return {0.0,
            -0.0,
            2.5,
            -1.5,
            1e-7,
            -1e-7,
            1e-6,
            1.5e-7,
            3.3e-12,
            2e-9,
            1.49e-5,
            0.001,
            -0.001,
            below,
            -below,
            above,
            -above,
            0.0009999995,
            0.00099999949,
            std::ldexp(1.0, -11),
            0.0000005,
            0.0000015,
            2.0000005,
            0.125,
            1234567.8901234,
            1e20,
            1e300,
            -DBL_MAX,
            DBL_MIN,
            -DBL_MIN,
            DBL_TRUE_MIN,
            -DBL_TRUE_MIN,
            DBL_TRUE_MIN * 12345,
            1e-200,
            inf,
            -inf,
            nan_,
            -nan_};
}

}  // namespace

// The row writer alone over awkward values and magnitudes spread over
// thirty-seven decades, small ones included.
TEST(VectorFormat, MatchesPrintfWithTheRule) {
    Values values = awkward_values();
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> exponent(-16, 25);
    for (int i = 0; i < 4000; ++i) {
        values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
    }
    EXPECT_EQ(written_rows({&values}), printf_rows({&values}));
}

// More rows than one buffer holds, several columns.
TEST(VectorFormat, LongBlocksAcrossBuffers) {
    Values a, b, c;
    for (int i = 0; i < 20000; ++i) {
        a.push_back(i * 0.37);
        b.push_back(-1e15 / (i + 1));
        c.push_back(1e-3 / (i + 1));
    }
    EXPECT_EQ(written_rows({&a, &b, &c}), printf_rows({&a, &b, &c}));
}

// The same values through plot_Vectors: inline into the pipe (the stand-in
// records what gnuplot would read) and into a data file in gnuplot's folder.
TEST(VectorFormat, PlotVectorsInlineAndFile) {
    PrivateTempFolder temp;
    const Values values = awkward_values();
    Values negated;
    for (const double v : values) negated.push_back(-v);
    const std::string rows = printf_rows({&values, &negated});
    {
        Standin standin(temp);
        {
            Plot plot;
            plot.command_cd(cd_line(temp.path()).c_str());
            plot.plot_Vectors(nullptr, values, negated, none, none, none, none);
            plot.plot_Vectors("rows.dat", values, negated, none, none, none, none);
        }  // closing the pipe waits for the stand-in to finish reading
        const std::string log = standin.log();
        EXPECT_NE(log.find("\n" + rows + "e\n"), std::string::npos) << log;
    }
    EXPECT_EQ(read_file(temp.path() / "rows.dat"), rows);
}
