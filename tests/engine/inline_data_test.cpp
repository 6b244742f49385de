// Inline data against the real gnuplot: a held command with its blocks draws
// what the same lines down the pipe draw; Korvel's own lines never land in
// the data; a query leaves the user's `set print` alone; a block nobody
// waits for redraws; a stalled write loses nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/korvel.h"
#include "engine/text_routines.h"
#include "engine/user_texts.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

using Column = std::vector<double>;
using Numbers = std::vector<double>;
const Column none;
const double gap = std::numeric_limits<double>::quiet_NaN();

struct Block {
    Column x, y, z;
};

std::string literal(const fs::path& path) { return gnuplot_string_literal(path.string()); }

// What one way of sending gave: the table gnuplot wrote, the picture, the
// variables asked for and the messages.
struct Outcome {
    std::string table;
    std::string png;
    Numbers values;
    std::string messages;
};

// The command and its blocks, into a table and then into a PNG, through a
// plot that holds (or, classic, one whose pipe the caller took).
Outcome draw(const fs::path& folder, bool classic, const std::string& command, const std::vector<Block>& blocks,
             const std::vector<const char*>& names) {
    const fs::path table = folder / (classic ? "classic.tab" : "held.tab");
    const fs::path png = folder / (classic ? "classic.png" : "held.png");
    Plot plot;
    if (classic) {
        EXPECT_NE(plot.get_FILE(), nullptr);
    }
    plot.command("set terminal pngcairo size 320,240");
    const auto send = [&] {
        plot.command(command.c_str());
        for (const Block& b : blocks) plot.plot_Vectors(nullptr, b.x, b.y, b.z, none, none, none);
    };
    plot.command(("set table " + literal(table)).c_str());
    send();
    plot.command("unset table");
    plot.command(("set output " + literal(png)).c_str());
    send();
    plot.command("unset output");
    Outcome outcome;
    outcome.values = plot.get_value_double(names);
    outcome.messages = plot.messages();
    outcome.table = read_file(table);
    outcome.png = read_file(png);
    return outcome;
}

}  // namespace

// The same lines, held and loaded or down the pipe, give the same table,
// the same picture byte for byte, the same variables and messages.
TEST(InlineData, HeldDrawsWhatThePipeDraws) {
    const Block line{{1, 2, 3, 4}, {1, 4, 9, 16}, {}};
    const Block other{{1, 2, 3}, {3, 2, 1}, {}};
    const Block with_gap{{1, 2, 3, 4, 5}, {1, gap, 3, 4, gap}, {}};
    const Block surface{{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 2, 3, 4}};
    const Block matrix{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    struct Case {
        const char* name;
        std::string command;
        std::vector<Block> blocks;
        std::vector<const char*> names;  // what to compare besides; fit and stats draw nothing
    };
    const Case cases[] = {
        {"one source", "plot '-' using 1:2 with lines", {line}, {}},
        {"two sources", "plot '-' using 1:2 title 'a', '-' using 1:2 with points notitle", {line, other}, {}},
        {"repeated source", "plot '-' using 1:2, '' using 1:2 with lines", {line, other}, {}},
        {"title and every", "plot '-' using 1:2 every 2 title 'every other'", {line}, {}},
        {"index", "plot '-' index 0 using 1:2 with linespoints", {line}, {}},
        {"gaps", "plot '-' using 1:2 with lines", {with_gap}, {}},
        {"iteration", "plot for [i=1:2] '-' using 1:2 title sprintf('set %d', i)", {line, other}, {}},
        {"splot", "splot '-' using 1:2:3 with points", {surface}, {}},
        {"matrix", "plot '-' matrix with image", {matrix}, {}},
        {"fit", "f(x) = a*x + b; fit f(x) '-' using 1:2 via a, b", {other}, {"a", "b"}},
        {"stats", "stats '-' using 2 nooutput", {line}, {"STATS_records", "STATS_sum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateTempFolder temp;
        const Outcome held = draw(temp.path(), false, c.command, c.blocks, c.names);
        const Outcome classic = draw(temp.path(), true, c.command, c.blocks, c.names);
        EXPECT_EQ(held.png.empty(), !c.names.empty());
        EXPECT_EQ(held.table, classic.table);
        EXPECT_TRUE(held.png == classic.png) << "the pictures differ";
        EXPECT_EQ(held.values, classic.values);
        EXPECT_EQ(held.messages, classic.messages);
        EXPECT_EQ(held.messages.find("invalid command"), std::string::npos) << held.messages;
    }
}

// An error in a held command costs only its own message: the rows are
// never read as commands.
TEST(InlineData, AnErrorInTheHeldCommandEndsOnlyIt) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("set terminal unknown");
    plot.command("plot '-' using 1:2 with nonsense");
    plot.plot_Vectors(nullptr, {1, 2, 3}, {4, 5, 6}, none, none, none, none);
    plot.command("after = 1");
    const std::string said = plot.messages();
    EXPECT_NE(said.find("line 0: unrecognized plot type"), std::string::npos) << said;
    EXPECT_EQ(said.find("invalid command"), std::string::npos) << said;
    EXPECT_EQ(said.find(temp.folder()), std::string::npos) << said;
    EXPECT_EQ(plot.get_value_double("after"), 1);
}

// Between the command and its data, Korvel's own lines go before the held
// command: a query answers at once, the folder is read, and the data is whole.
TEST(InlineData, QueriesBetweenTheCommandAndItsData) {
    PrivateTempFolder temp;
    const fs::path table = temp.path() / "points.tab";
    Plot plot;
    plot.command("set terminal unknown");
    plot.command("n = 7");
    plot.command(("set table " + literal(table)).c_str());
    plot.command("plot '-' using 1:2 title 'Pb and cd in water'");
    EXPECT_EQ(plot.input_state(), "");
    EXPECT_EQ(plot.get_value_double("n"), 7);
    EXPECT_EQ(plot.get_current_dir(), fs::current_path().string() + "/");
    plot.plot_Vectors(nullptr, {1, 2}, {10, 20}, none, none, none, none);
    plot.command("unset table");
    EXPECT_EQ(plot.get_value_double("GPVAL_DATA_Y_MAX"), 20);
    const std::string points = read_file(table);
    EXPECT_NE(points.find(" 1  10  i"), std::string::npos) << points;
    EXPECT_NE(points.find(" 2  20  i"), std::string::npos) << points;
    EXPECT_EQ(plot.messages(), "");
}

// Queries answer through the error output: the user's print file gets
// everything printed to it, whatever queries and folder changes come between.
TEST(InlineData, QueriesLeaveTheUsersPrintAlone) {
    PrivateTempFolder temp;
    const fs::path sub = temp.path() / "sub";
    fs::create_directory(sub);
    Plot plot;
    plot.command_cd(cd_line(temp.path()).c_str());
    plot.command("set print 'out.txt'");
    plot.command("print 'first'");
    plot.command("x = 2");
    EXPECT_EQ(plot.get_value_double("x"), 2);
    plot.command_cd(cd_line(sub).c_str());
    EXPECT_EQ(plot.get_current_dir(), sub.string() + "/");
    plot.command("print 'second'");
    plot.command("unset print");
    EXPECT_EQ(plot.messages(), "");
    EXPECT_EQ(read_file(temp.path() / "out.txt"), "first\nsecond\n");
    EXPECT_FALSE(fs::exists(sub / "out.txt"));
}

// Once the caller has the pipe, gnuplot may be reading rows: Korvel's own
// lines give their no-answer results at once instead of landing in the data.
TEST(InlineData, InsideClassicDataKorvelWaits) {
    PrivateTempFolder temp;
    const fs::path table = temp.path() / "points.tab";
    Plot plot;
    ASSERT_NE(plot.get_FILE(), nullptr);
    plot.command("set terminal unknown");
    plot.command("n = 3");
    plot.command(("set table " + literal(table)).c_str());
    plot.command("plot '-' using 1:2");
    EXPECT_EQ(plot.input_state(), "reading inline data");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plot.get_value_double("n"), no_value_number);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const ThrownText folder = error_text_of([&] { plot.get_current_dir(); });
    EXPECT_EQ(folder.text, reading_inline_data_error);
    plot.plot_Vectors(nullptr, {1, 2}, {3, 4}, none, none, none, none);
    EXPECT_EQ(plot.input_state(), "");
    plot.command("unset table");
    EXPECT_EQ(plot.get_value_double("n"), 3);
    EXPECT_NE(read_file(table).find(" 2  4  i"), std::string::npos);
}

// After `pause -1` gnuplot takes the next input as its key: a query sends a
// newline first, and is answered.
TEST(InlineData, AQueryEndsAPauseForAKey) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("set terminal unknown");
    plot.command("k = 5");
    plot.command("pause -1");
    EXPECT_EQ(plot.get_value_double("k"), 5);
    plot.command("k = 6");
    EXPECT_EQ(plot.get_value_double("k"), 6);
}

// A block that no command waits for draws the last inline plot again with
// it, into a fresh output file: the picture equals a full drawing of the
// new data, and a closed output is closed again afterwards.
TEST(InlineData, ABlockNobodyWaitsForRedraws) {
    PrivateTempFolder temp;
    const fs::path png = temp.path() / "plot.png";
    const fs::path reference = temp.path() / "reference.png";
    const std::string command = "plot '-' using 1:2 with lines title 'data'";
    {
        Plot plot;
        plot.command("set terminal pngcairo size 320,240");
        plot.command(("set output " + literal(png)).c_str());
        plot.command(command.c_str());
        plot.plot_Vectors(nullptr, {1, 2, 3}, {1, 4, 9}, none, none, none, none);
        plot.command("unset output");
        plot.plot_Vectors(nullptr, {1, 2, 3}, {9, 4, 1}, none, none, none, none);
        plot.command("print GPVAL_OUTPUT");
        EXPECT_EQ(plot.messages(), "\n");  // output was closed again after the redraw
    }
    {
        Plot plot;
        plot.command("set terminal pngcairo size 320,240");
        plot.command(("set output " + literal(reference)).c_str());
        plot.command(command.c_str());
        plot.plot_Vectors(nullptr, {1, 2, 3}, {9, 4, 1}, none, none, none, none);
        plot.command("unset output");
        plot.messages();
    }
    EXPECT_FALSE(read_file(png).empty());
    EXPECT_TRUE(read_file(png) == read_file(reference)) << "the redrawn picture differs";
}

// A line that comes while blocks are still expected: gnuplot gets the held
// command, then the line, as the pipe would have had them.
TEST(InlineData, ALineBeforeTheLastBlockReleasesTheCommand) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("set terminal unknown");
    plot.command("plot '-' using 1:2, '-' using 1:2");
    plot.plot_Vectors(nullptr, {1, 2}, {3, 4}, none, none, none, none);
    plot.command("e");  // the caller ends the second block itself
    EXPECT_EQ(plot.input_state(), "");
    plot.command("done = 1");
    EXPECT_EQ(plot.get_value_double("done"), 1);
    // The second block is empty; gnuplot says so, and reads nothing as a command.
    const std::string said = plot.messages();
    EXPECT_NE(said.find("Skipping data file with no valid points"), std::string::npos) << said;
    EXPECT_EQ(said.find("invalid command"), std::string::npos) << said;
}

// `set grid;cd 'sub'` moves gnuplot: the folder is read again when next needed.
TEST(InlineData, EveryCdStatementRefreshesTheFolder) {
    PrivateTempFolder temp;
    const fs::path sub = temp.path() / "sub";
    fs::create_directory(sub);
    Plot plot;
    plot.command_cd(cd_line(temp.path()).c_str());
    EXPECT_EQ(plot.get_current_dir(), temp.path().string() + "/");
    plot.command(("set grid;" + cd_line(sub)).c_str());
    EXPECT_EQ(plot.get_current_dir(), sub.string() + "/");
}

// A write that gives up on a paused gnuplot keeps the rest of the rows and
// sends them first once gnuplot reads again: nothing is lost.
TEST(InlineData, AStalledWriteLosesNothing) {
    PrivateTempFolder temp;
    const fs::path table = temp.path() / "points.tab";
    set_time_limits(10, 1, 10);
    struct Restore {
        ~Restore() { set_time_limits(10, 30, 10); }
    } restore;
    Plot plot;
    ASSERT_NE(plot.get_FILE(), nullptr);
    plot.command("set terminal unknown");
    plot.command(("set table " + literal(table)).c_str());
    plot.command("pause 3");
    plot.command("plot '-' using 1:2 with points");
    const std::size_t rows = 300000;
    Column x(rows), y(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        x[i] = static_cast<double>(i);
        y[i] = static_cast<double>(i % 7);
    }
    plot.plot_Vectors(nullptr, x, y, none, none, none, none);
    EXPECT_EQ(plot.input_state().rfind("a write is stalled: ", 0), 0u) << plot.input_state();
    plot.command("unset table");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    plot.command("after = 1");
    EXPECT_EQ(plot.get_value_double("after"), 1);
    EXPECT_EQ(plot.input_state(), "");
    std::size_t points = 0;
    std::istringstream in(read_file(table));
    for (std::string line; std::getline(in, line);) {
        points += !line.empty() && line[0] != '#' ? 1 : 0;
    }
    EXPECT_EQ(points, rows);
    EXPECT_EQ(plot.messages().find("invalid command"), std::string::npos);
}
