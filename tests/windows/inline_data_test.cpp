// Inline data on Windows, through the exported interface: a command that
// reads inline data is held until its block comes, queries still answer
// meanwhile, and the command goes to gnuplot with its rows through a loaded
// file; a user's set print is left alone by the queries between.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/korvel.h"
#include "tests/support/windows_support.h"

using namespace korvel_win;

namespace {

const std::vector<double> none;

// The log's lines, each without its line end (CR LF or LF).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Where the lines `wanted` stand one after the other in `lines`, or -1.
long position_of(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    for (std::size_t at = 0; at + wanted.size() <= lines.size(); ++at) {
        if (std::equal(wanted.begin(), wanted.end(), lines.begin() + static_cast<long>(at))) {
            return static_cast<long>(at);
        }
    }
    return -1;
}

// A scratch folder, the stand-in as gnuplot with the given variables, and
// Korvel's temporary folder in the scratch folder, for one test.
class StandinPlot : public ::testing::Test {
protected:
    StandinPlot() : standin_(scratch_, "answer=\"forty two\"\nx=2.5\n") {
        KORVEL::set_path_exe(standin_.command());
        KORVEL::set_path_temp(scratch_.folder());
    }

    TempFolder scratch_;
    StandinProgram standin_;
};

}  // namespace

TEST_F(StandinPlot, InlineDataIsHeldUntilItsBlockComesAndQueriesAnswerMeanwhile) {
    const std::string command = "plot '-' using 1:2";
    std::string log_while_held;
    {
        KORVEL::Plot plot;
        // Not get_FILE(): a plot whose pipe was handed out holds nothing back.
        ASSERT_EQ(plot.end_reason(), "");
        plot.command(command.c_str());
        // The query's answer has come once the stand-in has read the query,
        // and so everything sent before it.
        EXPECT_EQ(plot.get_value_string({"answer", "nothing"}, "s"), (std::vector<std::string>{"forty two", "0000"}));
        EXPECT_EQ(plot.get_value_double("x"), 2.5);
        log_while_held = standin_.log();

        plot.plot_Vectors(nullptr, {1, 2}, {3, 4}, none, none, none, none);
        // No row was read as a command; the round trip of messages() also
        // makes sure the stand-in has read the plot.
        EXPECT_EQ(plot.messages().find("invalid command"), std::string::npos);
    }
    EXPECT_EQ(log_while_held.find(command), std::string::npos) << log_while_held;
    EXPECT_EQ(log_while_held.find("1.000000"), std::string::npos) << log_while_held;

    const std::string log = standin_.log();
    const std::vector<std::string> lines = lines_of(log);
    const long at = position_of(lines, {command, "1.000000 3.000000 ", "2.000000 4.000000 ", "e"});
    EXPECT_NE(at, -1) << log;
    // The command went once, after the queries that answered while it was held.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), command), 1) << log;
    EXPECT_NE(log.find(log_while_held), std::string::npos) << log;
}

TEST_F(StandinPlot, QueriesLeaveTheUsersSetPrintAlone) {
    {
        KORVEL::Plot plot;
        ASSERT_EQ(plot.end_reason(), "");
        plot.command_cd(("cd '" + scratch_.folder() + "'").c_str());
        plot.command("set print 'out.txt'");
        EXPECT_EQ(plot.get_value_string("answer", "s"), "forty two");
        plot.command("print \"x\"");
        plot.command("unset print");
        // One more round trip: every command before it has been carried out.
        EXPECT_EQ(plot.get_value_double("x"), 2.5);
    }
    EXPECT_EQ(read_file(scratch_.path() / "out.txt"), crlf("x\n"));
}
