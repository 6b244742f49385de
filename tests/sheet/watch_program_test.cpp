// korvel-sheet --watch as a user runs it: the real program, the real add-in
// and real gnuplot, the workbook saved again by the test, in place or by a
// new file renamed over the old one as LibreOffice saves. Each save must
// bring one line on standard error, the plots must follow it through the
// gnuplot they already have, and Ctrl+C must leave no gnuplot behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/sheet/watch_process.h"

namespace {

using namespace korvel_test;

class Watch : public korvel_test::SheetProgram {};

// The most memory the process has held, from the kernel's count (VmHWM).
long peak_memory_kib(pid_t pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

TEST_F(Watch, DrawsEachSaveIntoTheTableThroughTheSameGnuplot) {
    const std::string plot = "plot '-' using 1:2 with points";
    const std::string book = path("book.csv");
    write_file(book, table_book(plot, "10", {{1, 10}, {2, 20}, {3, 15}, {4, 5}}));
    WatchProcess watch(folder_, {"--watch", "-o", "grid.csv", "book.csv"});
    ASSERT_GT(watch.pid(), 0);
    const std::string first = watch.next_run_line();
    ASSERT_NE(first.find("run 1: calculated 5 cells; all well"), std::string::npos) << watch.said();
    EXPECT_EQ(table_points(path("points.txt")), (Points{"1 10", "2 20", "3 15", "4 5"}));
    const std::set<pid_t> gnuplots = gnuplots_under(watch.pid());
    ASSERT_EQ(gnuplots.size(), 1u);

    struct Step {
        const char* what;
        Save how;
        std::string book;
        std::string line_holds;  // in the run's line
        Points points;           // the table afterwards
    };
    const Step steps[] = {
        {"a data cell",
         Save::in_place,
         table_book(plot, "10", {{1, 10}, {2, 25}, {3, 15}, {4, 5}}),
         "1 cell changed: B8; drawn again into their files from B1; recalculated 5 cells",
         {"1 10", "2 25", "3 15", "4 5"}},
        {"the plot command",
         Save::renamed_over,
         table_book("plot '-' using 1:($2*2) with points", "10", {{1, 10}, {2, 25}, {3, 15}, {4, 5}}),
         "1 cell changed: B3",
         {"1 20", "2 50", "3 30", "4 10"}},
        {"rows added",
         Save::in_place,
         table_book(plot, "12", {{1, 10}, {2, 25}, {3, 15}, {4, 5}, {5, 50}, {6, 60}}),
         "6 cells changed: B3 B4 A11 B11 A12 B12",
         {"1 10", "2 25", "3 15", "4 5", "5 50", "6 60"}},
        {"rows removed",
         Save::renamed_over,
         table_book(plot, "8", {{1, 10}, {2, 25}}),
         "9 cells changed: B4 A9 B9 A10 B10 A11 B11 A12 and 1 more",
         {"1 10", "2 25"}},
        {"a command gnuplot refuses",
         Save::in_place,
         table_book("plot '-' using 1:2 with nosuchstyle", "8", {{1, 10}, {2, 25}}),
         "1 cell changed: B3; drawn again into their files from B1; recalculated 5 cells: B1 B2 B3 B4 B5; B4: gnuplot",
         {}},
        {"a broken formula",
         Save::in_place,
         table_book(plot, "8", {{1, 10}, {2, 99}}, "\"=PlotVec(B3,,A7:A8,B7:B8\""),
         "run 7: not run, the last good state stays: B4: ",
         {}},
        {"mended again",
         Save::renamed_over,
         table_book(plot, "8", {{1, 10}, {2, 99}}),
         "2 cells changed: B3 B8",
         {"1 10", "2 99"}},
    };
    for (const Step& step : steps) {
        save(book, step.book, step.how);
        const std::string line = watch.next_run_line();
        EXPECT_NE(line.find(step.line_holds), std::string::npos) << step.what << "\n" << watch.said();
        const bool failed = line.size() >= 8 && line.compare(line.size() - 8, 8, "; failed") == 0;
        EXPECT_EQ(failed, step.line_holds.find("gnuplot") != std::string::npos) << line;
        EXPECT_EQ(table_points(path("points.txt")), step.points) << step.what;
        EXPECT_EQ(gnuplots_under(watch.pid()), gnuplots) << step.what;
    }
    // A save past the bound on a workbook's size is refused before it is
    // read (the file holds nothing, made without writing it).
    const int grown = open(book.c_str(), O_WRONLY);
    ASSERT_GE(grown, 0);
    ASSERT_EQ(ftruncate(grown, off_t(600) << 20), 0);
    ASSERT_EQ(close(grown), 0);
    const std::string huge = watch.next_run_line();
    EXPECT_NE(huge.find("not run, the last good state stays: "), std::string::npos) << watch.said();
    EXPECT_NE(huge.find("larger than 512 MiB"), std::string::npos) << watch.said();
    EXPECT_EQ(gnuplots_under(watch.pid()), gnuplots);
    EXPECT_LT(peak_memory_kib(watch.pid()), 256 * 1024) << "the watch took the file in whole";

    EXPECT_EQ(read_file(path("grid.csv")).find("#Err"), std::string::npos) << read_file(path("grid.csv"));
    EXPECT_NE(read_file(path("grid.csv")).find("2,99"), std::string::npos) << read_file(path("grid.csv"));

    EXPECT_EQ(watch.interrupt(), 0) << watch.said();
    for (pid_t p : gnuplots) EXPECT_FALSE(alive(p)) << "gnuplot " << p << " outlived the watch";
}

// A book that plots rows 6 on in a window and has gnuplot write the largest
// y it drew into max.txt.
std::string window_book(const std::string& create, const std::vector<std::pair<int, int>>& rows) {
    std::string csv = "plot," + create + "\n";
    csv += "draw,\"=PlotCommand(B1,\"\"plot '-' using 1:2 with lines\"\")\"\n";
    csv += "data,\"=PlotVec(B2,,A6:A9,B6:B9)\"\n";
    csv += "max,\"=PlotCommand(B3,\"\"set print 'max.txt'; print GPVAL_DATA_Y_MAX; set print\"\")\"\n\n";
    for (const auto& [x, y] : rows) csv += std::to_string(x) + "," + std::to_string(y) + "\n";
    return csv;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A window plot: a data cell redraws through the PlotVec alone, in the same
// gnuplot; a changed creating cell removes its plot and starts another; a
// creating cell that is gone removes its plot and leaves none.
TEST_F(Watch, KeepsTheWindowAndFollowsTheCreatingCell) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "a window needs a display (run under xvfb-run)";
    const std::vector<std::pair<int, int>> rows = {{1, 10}, {2, 20}, {3, 15}, {4, 5}};
    const std::string book = path("book.csv");
    write_file(book, window_book("=PlotCreate()", rows));
    WatchProcess watch(folder_, {"--watch", "book.csv"});
    ASSERT_GT(watch.pid(), 0);
    ASSERT_NE(watch.next_run_line().find("run 1: calculated 4 cells; all well"), std::string::npos) << watch.said();
    EXPECT_EQ(trimmed(read_file(path("max.txt"))), "20.0");
    const std::set<pid_t> first = gnuplots_under(watch.pid());
    ASSERT_EQ(first.size(), 1u);

    save(book, window_book("=PlotCreate()", {{1, 10}, {2, 40}, {3, 15}, {4, 5}}), Save::in_place);
    std::string line = watch.next_run_line();
    EXPECT_NE(line.find("1 cell changed: B7; recalculated 2 cells: B3 B4; all well"), std::string::npos)
        << watch.said();
    EXPECT_EQ(trimmed(read_file(path("max.txt"))), "40.0");
    EXPECT_EQ(gnuplots_under(watch.pid()), first);

    save(book, window_book("=PlotCreate(\"Other\")", {{1, 10}, {2, 40}, {3, 15}, {4, 5}}), Save::renamed_over);
    line = watch.next_run_line();
    EXPECT_NE(line.find("B1: its creating cell changed, Plot@B1_896@"), std::string::npos) << watch.said();
    EXPECT_NE(line.find(" removed; 1 cell changed: B1; recalculated 4 cells"), std::string::npos) << watch.said();
    EXPECT_TRUE(ends(*first.begin())) << "the removed plot's gnuplot is still running";
    const std::set<pid_t> second = gnuplots_under(watch.pid());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(trimmed(read_file(path("max.txt"))), "40.0");

    std::string data_only;
    for (const auto& [x, y] : rows) data_only += "\n" + std::to_string(x) + "," + std::to_string(y);
    save(book, "\n\n\n\n=1/0\n" + data_only.substr(1) + "\n", Save::in_place);
    line = watch.next_run_line();
    EXPECT_NE(line.find("B1: its creating cell is gone, Other@B1_896@"), std::string::npos) << watch.said();
    EXPECT_NE(line.find("; A5: #DIV/0!; failed"), std::string::npos) << watch.said();
    EXPECT_TRUE(ends(*second.begin())) << "the removed plot's gnuplot is still running";

    // The last run failed, and the exit status says so.
    EXPECT_EQ(watch.interrupt(), 1) << watch.said();
}

// Ctrl+C while a run waits for gnuplot: the run is carried to its end, its
// line said with what gnuplot printed, and then the watch ends.
TEST_F(Watch, AnInterruptDuringARunLetsItFinish) {
    write_file(path("book.csv"),
               "plot,=PlotCreate()\n"
               "slow,\"=PlotCommand(B1,\"\"set print 'started.txt'; print 1; set print; system 'sleep 1'; "
               "set print 'done.txt'; print 2; set print '-'; print 'said'; set print\"\")\"\n");
    WatchProcess watch(folder_, {"--watch", "book.csv"});
    ASSERT_GT(watch.pid(), 0);
    for (int i = 0; i < 1200 && read_file(path("started.txt")).empty(); ++i) usleep(50 * 1000);
    ASSERT_FALSE(read_file(path("started.txt")).empty()) << "gnuplot never started the slow command";
    const std::set<pid_t> gnuplots = gnuplots_under(watch.pid());
    EXPECT_EQ(watch.interrupt(), 0) << watch.said();
    // What gnuplot prints on its standard output is part of the run's line.
    EXPECT_NE(watch.said().find("run 1: calculated 2 cells; said; all well\n"), std::string::npos) << watch.said();
    EXPECT_EQ(read_file(path("done.txt")), "2\n");
    for (pid_t p : gnuplots) EXPECT_FALSE(alive(p)) << "gnuplot " << p << " outlived the watch";
}

// A picture drawn into a file: after a save it is the picture a fresh run
// of the saved book draws, pixel for pixel, and no byte of it reaches the
// terminal.
TEST_F(Watch, DrawsThePictureWholeAfterEachSave) {
    auto picture_book = [](int y) {
        return "plot,\"=PlotCreate(\"\"P\"\",FALSE,320,240)\"\n"
               "terminal,\"=PlotCommand(B1,\"\"set terminal pngcairo size 320,240\"\")\"\n"
               "output,\"=PlotCommand(B2,\"\"set output 'picture.png'\"\")\"\n"
               "label,\"=PlotCommand(B3,\"\"set label 1 'peak' at 2,\"\"&B9)\"\n"
               "draw,\"=PlotCommand(B4,\"\"plot '-' using 1:2 with linespoints\"\")\"\n"
               "data,\"=PlotVec(B5,,A8:A10,B8:B10)\"\n"
               "close,\"=PlotCommand(B6,\"\"set output\"\")\"\n"
               "1,10\n2," +
               std::to_string(y) + "\n3,15\n";
    };
    write_file(path("book.csv"), picture_book(20));
    WatchProcess watch(folder_, {"--watch", "book.csv"});
    ASSERT_GT(watch.pid(), 0);
    ASSERT_NE(watch.next_run_line().find("all well"), std::string::npos) << watch.said();
    expect_plot_png(path("picture.png"), 320, 240);
    ASSERT_EQ(std::rename(path("picture.png").c_str(), path("before.png").c_str()), 0);

    save(path("book.csv"), picture_book(40), Save::in_place);
    EXPECT_NE(watch.next_run_line().find("drawn again into their files from B1"), std::string::npos) << watch.said();
    expect_plot_png(path("picture.png"), 320, 240);
    EXPECT_GT(differing_pixels(path("before.png"), path("picture.png")), 0) << "the picture did not follow";
    EXPECT_EQ(watch.interrupt(), 0) << watch.said();
    EXPECT_EQ(watch.said().find("PNG"), std::string::npos) << watch.said();

    ASSERT_EQ(std::rename(path("picture.png").c_str(), path("watched.png").c_str()), 0);
    const RunResult fresh = run("book.csv");
    ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
    EXPECT_EQ(differing_pixels(path("watched.png"), path("picture.png")), 0);
}

// A book that cannot run at the start: the watch says why and waits for a
// save that runs; Ctrl+C before one ran ends it with status 2.
TEST_F(Watch, WaitsForASaveThatRuns) {
    const std::string broken = "plot,\"=PlotCreate(\"\"P\"\"\"\n";
    const std::string good = "plot,=PlotCreate()\nvalue,=2*3\n";
    for (const bool mended : {false, true}) {
        SCOPED_TRACE(mended ? "mended" : "left broken");
        write_file(path("book.csv"), broken);
        WatchProcess watch(folder_, {"--watch", "book.csv"});
        ASSERT_GT(watch.pid(), 0);
        EXPECT_NE(watch.next_run_line().find("run 1: not run: B1: "), std::string::npos) << watch.said();
        if (mended) {
            save(path("book.csv"), good, Save::renamed_over);
            EXPECT_NE(watch.next_run_line().find("run 2: calculated 2 cells; all well"), std::string::npos)
                << watch.said();
        }
        EXPECT_EQ(watch.interrupt(), mended ? 0 : 2) << watch.said();
    }
}

// Whether a signal waits to be delivered to a process, as /proc tells.
bool signal_pending(pid_t pid, int sig) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (sig - 1))) return true;
    }
    return false;
}

// A second Ctrl+C ends the watch at once, while the first waits for a run
// whose gnuplot pauses.
TEST_F(Watch, ASecondInterruptEndsItAtOnce) {
    write_file(path("book.csv"),
               "plot,=PlotCreate()\n"
               "slow,\"=PlotCommand(B1,\"\"set print 'started.txt'; print 1; set print; pause 30\"\")\"\n");
    WatchProcess watch(folder_, {"--watch", "book.csv"});
    ASSERT_GT(watch.pid(), 0);
    for (int i = 0; i < 1200 && read_file(path("started.txt")).empty(); ++i) usleep(50 * 1000);
    ASSERT_FALSE(read_file(path("started.txt")).empty()) << "gnuplot never started the slow command";
    const std::set<pid_t> gnuplots = gnuplots_under(watch.pid());
    ASSERT_EQ(kill(watch.pid(), SIGINT), 0);
    // Sent again only once the first has been taken, or the two would be one.
    for (int i = 0; i < 1200 && signal_pending(watch.pid(), SIGINT); ++i) usleep(10 * 1000);
    EXPECT_EQ(watch.interrupt(), -1) << "ended by the signal, not by an exit: " << watch.said();
    EXPECT_EQ(watch.said().find("run 1"), std::string::npos) << watch.said();
    // Its pausing gnuplot would read the end of its input only after the pause.
    for (pid_t p : gnuplots) kill(p, SIGTERM);
}

}  // namespace
