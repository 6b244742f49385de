// Against the real gnuplot: value queries, the working folder, data files. Each test has a private temp folder, so
// parallel tests never share an exchange file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/korvel.h"
#include "engine/text_routines.h"
#include "tests/support/engine_support.h"
#include "tests/support/row_reference.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;
using Texts = std::vector<std::string>;
using Numbers = std::vector<double>;

bool is_marker(const fs::directory_entry& entry) { return entry.path().filename().string().rfind("MARKER", 0) == 0; }

// Every file below root, or in the test's own folder (where gnuplot starts),
// whose name starts with "MARKER".
std::vector<std::string> markers_under(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (is_marker(entry)) found.push_back(entry.path().string());
    }
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        if (is_marker(entry)) found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace

TEST(RealGnuplot, ValueQueries) {
    // The exchange file's folder name holds quotes and shell syntax as well.
    PrivateTempFolder temp(" q'\"`touch MARKER5`$(touch MARKER6)");
    const std::string marker = (temp.path() / "MARKER").string();
    const std::string hostile_value = "$(touch " + marker + ") & ; `touch " + marker + "2` 'q' \\";
    const std::string hostile_name = "a\")) ; system(\"touch " + marker + "3\") ; print((\"";
    Plot plot;
    plot.command("a = 1.5").command("b = -2.25").command("tiny = 1e-7").command("s = \"hello world\"");
    plot.command(("evil = \"" + escape_double_quoted(hostile_value) + "\"").c_str());

    // A text among numbers stays at its own index; so do undefined names.
    const std::string backquoted_name = "`touch " + marker + "4`";
    EXPECT_EQ(plot.get_value_string({"a", "s", "nope", "b", hostile_name.c_str(), backquoted_name.c_str()}, "f"),
              (Texts{"1.500000", "0000", "0000", "-2.250000", "0000", "0000"}));
    EXPECT_EQ(plot.get_value_double({"a", "s", "nope", "b", "tiny"}),
              (Numbers{1.5, no_value_number, no_value_number, -2.25, 1e-7}));
    EXPECT_EQ(plot.get_value_string({"s", "evil", "a"}, "s"), (Texts{"hello world", hostile_value, "0000"}));
    EXPECT_EQ(plot.get_value_double("b"), -2.25);
    EXPECT_EQ(plot.get_value_string("nope", "s"), "0000");

    EXPECT_TRUE(plot.get_value_string(std::vector<const char*>{}, "s").empty());
    EXPECT_TRUE(plot.get_value_double(std::vector<const char*>{}).empty());
    EXPECT_EQ(markers_under(temp.path()), std::vector<std::string>{});
}

// GPVAL_PWD, cd and data files, in a folder whose name would do harm in a shell.
TEST(RealGnuplot, WorkingFolderWithAwkwardName) {
    PrivateTempFolder temp;
    const fs::path awkward = temp.path() / "a b&c;d$(touch MARKER)'q\"`touch MARKER2`";
    fs::create_directory(awkward);
    Plot plot;
    EXPECT_EQ(plot.get_current_dir(), fs::current_path().string() + "/");

    plot.command_cd(cd_line(awkward).c_str());
    EXPECT_EQ(plot.get_current_dir(), awkward.string() + "/");

    plot.plot_Vectors("data.txt", {1, 2, 3}, {10, 20, 30.5}, none, none, none, none);
    EXPECT_EQ(read_file(awkward / "data.txt"), "1.000000 10.000000 \n2.000000 20.000000 \n3.000000 30.500000 \n");
    plot.command("stats 'data.txt' using 1:2 nooutput");
    EXPECT_EQ(plot.get_value_double({"STATS_records", "STATS_sum_y"}), (Numbers{3, 60.5}));
    EXPECT_EQ(markers_under(temp.path()), std::vector<std::string>{});
}

// gnuplot reads the rows as they were meant: a value written "%e" equals the
// original to seven significant digits, one written "%f" equals its text;
// inline and from a data file alike. gnuplot's table prints each value it
// read at full precision.
TEST(RealGnuplot, ReadsDataRowsAsWritten) {
    PrivateTempFolder temp;
    const Numbers values = {1.5e-7,  -1e-7,  3.3e-12, 2e-9,          1.49e-5, -0.000999999, std::nextafter(0.001, 0.0),
                            0.001,   0.0015, 2.5,     -1234.5678905, 1e-300,  DBL_MIN,      DBL_TRUE_MIN * 3,
                            1e15 / 7};
    Plot plot;
    plot.command("set terminal unknown").command_cd(cd_line(temp.path()).c_str());
    plot.plot_Vectors("rows.dat", values, none, none, none, none, none);
    const std::string read_each = " using (sprintf('%.17e', $1)) with table";
    plot.command("set table 'table.txt'");
    plot.command(("plot 'rows.dat'" + read_each).c_str());
    plot.command(("plot '-'" + read_each).c_str()).plot_Vectors(nullptr, values, none, none, none, none, none);
    plot.command("unset table").command("set print 'done.txt'").command("print 'done'").command("set print");
    ASSERT_EQ(wait_for_lines(temp.path() / "done.txt", 1), Texts{"done"});

    std::vector<double> read;
    std::istringstream table(read_file(temp.path() / "table.txt"));
    for (std::string line; std::getline(table, line);) {
        if (line.find_first_not_of(' ') != std::string::npos && line[0] != '#')
            read.push_back(std::strtod(line.c_str(), nullptr));
    }
    ASSERT_EQ(read.size(), 2 * values.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const double v = values[i % values.size()];
        const std::string text = printf_row_value(v);
        SCOPED_TRACE(text);
        EXPECT_EQ(read[i], std::strtod(text.c_str(), nullptr));
        if (text.find('e') != std::string::npos) {
            EXPECT_LE(std::fabs(read[i] - v), 5e-7 * std::fabs(v));
        }
    }
}
