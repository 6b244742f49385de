// The bounds on waiting for gnuplot, through the add-in with real gnuplot:
// a close never waits past the close bound, a write never past the write
// bound, and kept gnuplots are left running yet never left as zombies.
#include <gtest/gtest.h>

#include <iostream>

#include "engine/korvel.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Sets the bounds for one test and puts the defaults back afterwards.
struct Bounds {
    Bounds(double close, double write, double answer) { KORVEL::set_time_limits(close, write, answer); }
    ~Bounds() { KORVEL::set_time_limits(10, 30, 10); }
};

// The live descendants of this process called sleep: what gnuplot's
// `system` left running.
std::vector<int> live_sleeps() { return descendants_named("sleep"); }

}  // namespace

// gnuplot busy in `system` never reads the end of its input; the remove
// gives it the close bound and then ends its whole group.
TEST(Bounds, RemoveOfAStuckGnuplotEndsItsGroupAfterTheCloseBound) {
    DefaultSigpipe sigpipe;
    Bounds bounds(1, 30, 10);
    Workbook book;
    const std::set<std::string> children_before = own_children();
    book.from("A1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("system 'sleep 600'")});
    ASSERT_EQ(handle, "Plot@A1_896@1");
    for (int i = 0; i < 400 && live_sleeps().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(live_sleeps().size(), 1u);

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    const double took = seconds_since(start);
    std::cout << "[ FIGURE   ] PlotRemove of a gnuplot stuck in system took " << took << " s (close bound 1 s)\n";
    EXPECT_LT(took, 5.0) << "the remove waited for the stuck gnuplot";  // 600 s without the bound
    EXPECT_TRUE(live_gnuplots().empty());
    EXPECT_TRUE(live_sleeps().empty()) << "gnuplot's own child outlived the close";
    EXPECT_EQ(own_children(), children_before);
}

// A program that never reads: the write that fills its pipe gives up after
// the write bound, later ones give up after a short look, and the version
// stays put.
TEST(Bounds, WriteToAProgramThatNeverReadsGivesUp) {
    DefaultSigpipe sigpipe;
    Bounds bounds(1, 1, 10);
    Workbook book;
    const std::set<std::string> children_before = own_children();
    KORVEL::set_path_exe("sleep 600");
    book.from("B1");
    const std::string handle = book.call("PlotCreate");
    ASSERT_EQ(handle, "Plot@B1_896@0");
    // Lines as long as a cell holds, until the pipe is full.
    const std::string long_line = "# " + std::string(30000, 'x');
    const std::string not_reading = "#Err: gnuplot does not read its input";
    Clock::time_point first = Clock::now();
    std::string shown;
    int taken = 0;  // the calls whose lines still fitted
    for (int i = 0; i < 20 && shown != not_reading; ++i) {
        first = Clock::now();
        shown = book.call("PlotCommand", {t(handle), t(long_line)});
        taken += shown != not_reading ? 1 : 0;
    }
    EXPECT_EQ(shown, not_reading);
    std::cout << "[ FIGURE   ] the write that filled the pipe gave up after " << seconds_since(first)
              << " s (write bound 1 s)\n";

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("set grid")}), not_reading);
    const double again = seconds_since(start);
    EXPECT_LT(again, 0.5) << "the second write waited the bound again";
    std::cout << "[ FIGURE   ] the next write gave up after " << again << " s\n";
    EXPECT_EQ(book.call("PlotCommand_arrow", {t(handle)}), not_reading);
    // None of the failed calls raised the version.
    EXPECT_EQ(book.call("PlotCreate"), "Plot@B1_896@" + std::to_string(taken + 1));
    KORVEL::set_path_exe("gnuplot");
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    EXPECT_EQ(own_children(), children_before);
}

// gnuplot reads inline data a byte at a time; twenty megabytes take it
// several seconds, but it keeps reading, so a short write bound never cuts
// it off.
TEST(Bounds, SlowButSteadyReaderIsNeverCutOff) {
    DefaultSigpipe sigpipe;
    Bounds bounds(10, 1, 10);
    Workbook book;
    book.from("C1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand",
                       {t(handle), t("set terminal dumb; set output '/dev/null'; plot '-' using 1:2 with dots")});
    std::vector<double> column(1000000);
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = static_cast<double>(i) + 0.125;
    const Clock::time_point start = Clock::now();
    handle = book.call("PlotVec", {t(handle), omitted(), Value::number_column(column), Value::number_column(column)});
    EXPECT_EQ(handle, "Plot@C1_896@2");
    std::cout << "[ FIGURE   ] 10^6 rows x 2 inline, written at gnuplot's pace in " << seconds_since(start) << " s\n";
    const std::string folder = book.call("PlotCurrentDir", {t(handle)});
    EXPECT_EQ(folder.back(), '/') << folder;
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
}

// A kept plot survives its removal; once its gnuplot ends, the next call of
// any plot reaps it, so no zombie stays behind.
TEST(Bounds, KeptGnuplotThatEndsIsReapedByTheNextCall) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const std::set<std::string> children_before = own_children();
    book.from("D1");
    const std::string kept = book.call("PlotCreate", {t("Kept"), b(true)});
    ASSERT_EQ(book.call("PlotRemove", {t(kept)}), kept + " removed");
    const std::vector<int> running = wait_for_gnuplots(1);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_NE(own_children(), children_before) << "the kept gnuplot should still run";
    end_processes(running);
    // Its command processor ends soon after; it stays a zombie until a call.
    bool zombie = false;
    for (int i = 0; i < 400 && !zombie; ++i) {
        for (const std::string& child : own_children()) zombie = zombie || child.find(" Z ") != std::string::npos;
        if (!zombie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(zombie);
    book.from("D2");
    const std::string other = book.call("PlotCreate");
    EXPECT_EQ(book.call("PlotRemove", {t(other)}), other + " removed");
    EXPECT_EQ(own_children(), children_before) << "the ended kept gnuplot was not reaped";
}
