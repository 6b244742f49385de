// korvel-sheet --watch as a user runs it: the real program, the real add-in
// and real gnuplot, the workbook saved again by the test, in place or by a
// new file renamed over the old one as LibreOffice saves. Each save must
// bring one line on standard error, the plots must follow it through the
// gnuplot they already have, and Ctrl+C must leave no gnuplot behind.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/sheet/sheet_program.h"

namespace {

using korvel_test::read_file;
using korvel_test::write_file;

// Long enough for gnuplot to start and draw on a loaded machine; the test
// fails, rather than hangs, when the program never says its line.
constexpr int line_wait_ms = 90 * 1000;

// The gnuplot processes among the descendants of a process.
std::set<pid_t> gnuplots_under(pid_t root) {
    std::map<pid_t, std::pair<pid_t, std::string>> parent_and_name;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return {};
    while (dirent* e = readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0) continue;
        const std::string stat = read_file("/proc/" + std::string(e->d_name) + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || state == 'Z') continue;
        parent_and_name[pid] = {pid_t(ppid), stat.substr(open + 1, close - open - 1)};
    }
    closedir(proc);
    std::set<pid_t> found;
    for (const auto& [pid, entry] : parent_and_name) {
        if (entry.second.rfind("gnuplot", 0) != 0) continue;
        for (pid_t up = entry.first; up > 1;) {
            if (up == root) {
                found.insert(pid);
                break;
            }
            const auto it = parent_and_name.find(up);
            up = it == parent_and_name.end() ? 0 : it->second.first;
        }
    }
    return found;
}

bool alive(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// `korvel-sheet --watch` started in a folder, its standard error read line
// by line.
class WatchProcess {
public:
    WatchProcess(const std::string& folder, const std::vector<std::string>& args) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(pipe_fds[1], 2);
            close(pipe_fds[0]);
            std::vector<char*> argv;
            static std::string program = KORVEL_SHEET_PROGRAM;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (std::string& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipe_fds[1]);
        err_ = pipe_fds[0];
    }
    ~WatchProcess() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }

    pid_t pid() const { return pid_; }

    // The next line on standard error; empty when none came in time or the
    // program closed it.
    std::string next_line() {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                all_ += line + "\n";
                return line;
            }
            pollfd p{err_, POLLIN, 0};
            if (poll(&p, 1, line_wait_ms) <= 0) return "";
            char chunk[4096];
            const ssize_t n = read(err_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer_.append(chunk, size_t(n));
        }
    }

    // The next line that reports a run, skipping anything else said.
    std::string next_run_line() {
        for (std::string line = next_line(); !line.empty(); line = next_line())
            if (line.find(": run ") != std::string::npos) return line;
        return "";
    }

    // Sends SIGINT and returns the exit code, or -1 when it did not exit.
    int interrupt() {
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        for (std::string line = next_line(); !line.empty(); line = next_line()) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& said() const { return all_; }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    bool ended_ = false;
    std::string buffer_, all_;
};

// How a step saves the workbook.
enum class Save { in_place, renamed_over };

void save(const std::string& path, const std::string& content, Save how) {
    if (how == Save::in_place) {
        write_file(path, content);
        return;
    }
    write_file(path + ".saving", content);
    ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
}

// The points of a `set table` file, as "x y" texts.
std::vector<std::string> table_points(const std::string& file) {
    std::vector<std::string> points;
    std::istringstream lines(read_file(file));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%lf %lf", &x, &y) != 2) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        points.push_back(text);
    }
    return points;
}

using Points = std::vector<std::string>;

// A book that draws rows 7 on into a table file through inline data, with
// the plot command and the data's range as given.
std::string table_book(const std::string& plot, const std::string& range_end,
                       const std::vector<std::pair<int, int>>& rows, const std::string& data_formula = "") {
    std::string csv = "plot,=PlotCreate()\n";
    csv += "table,\"=PlotCommand(B1,\"\"set table 'points.txt'\"\")\"\n";
    csv += "draw,\"=PlotCommand(B2,\"\"" + plot + "\"\")\"\n";
    csv += "data," +
           (data_formula.empty() ? "\"=PlotVec(B3,,A7:A" + range_end + ",B7:B" + range_end + ")\"" : data_formula) +
           "\n";
    csv += "close,\"=PlotCommand(B4,\"\"unset table\"\")\"\n\n";
    for (const auto& [x, y] : rows) csv += std::to_string(x) + "," + std::to_string(y) + "\n";
    return csv;
}

class Watch : public korvel_test::SheetProgram {};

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
        const char* line_holds;  // in the run's line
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
        {"a broken formula",
         Save::in_place,
         table_book(plot, "8", {{1, 10}, {2, 99}}, "\"=PlotVec(B3,,A7:A8,B7:B8\""),
         "run 6: not run, the last good state stays: B4: ",
         {"1 10", "2 25"}},
        {"mended again",
         Save::renamed_over,
         table_book(plot, "8", {{1, 10}, {2, 99}}),
         "1 cell changed: B8",
         {"1 10", "2 99"}},
    };
    for (const Step& step : steps) {
        save(book, step.book, step.how);
        const std::string line = watch.next_run_line();
        EXPECT_NE(line.find(step.line_holds), std::string::npos) << step.what << "\n" << watch.said();
        EXPECT_EQ(table_points(path("points.txt")), step.points) << step.what;
        EXPECT_EQ(gnuplots_under(watch.pid()), gnuplots) << step.what;
    }
    EXPECT_EQ(read_file(path("grid.csv")).find("#Err"), std::string::npos) << read_file(path("grid.csv"));
    EXPECT_NE(read_file(path("grid.csv")).find("2,99"), std::string::npos) << read_file(path("grid.csv"));

    EXPECT_EQ(watch.interrupt(), 0) << watch.said();
    for (pid_t p : gnuplots) EXPECT_FALSE(alive(p)) << "gnuplot " << p << " outlived the watch";
}

// Waits until a process has ended; false when it is still there after the
// program's own bound for closing a gnuplot has long passed.
bool ends(pid_t pid) {
    for (int i = 0; i < 200 && alive(pid); ++i) usleep(50 * 1000);
    return !alive(pid);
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
    save(book, "\n\n\n\n\n" + data_only.substr(1) + "\n", Save::in_place);
    line = watch.next_run_line();
    EXPECT_NE(line.find("B1: its creating cell is gone, Other@B1_896@"), std::string::npos) << watch.said();
    EXPECT_TRUE(ends(*second.begin())) << "the removed plot's gnuplot is still running";

    EXPECT_EQ(watch.interrupt(), 0) << watch.said();
}

}  // namespace
