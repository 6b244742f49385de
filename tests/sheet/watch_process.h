#ifndef KORVEL_TESTS_SHEET_WATCH_PROCESS_H
#define KORVEL_TESTS_SHEET_WATCH_PROCESS_H

// korvel-sheet --watch as a test drives it: the program started in a
// folder, its standard error read line by line, the workbook saved again in
// place or by a new file renamed over it, and the gnuplots it runs found
// among its descendants.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/sheet/sheet_program.h"
#include "tests/support/process_support.h"

namespace korvel_test {

// Long enough for gnuplot to start and draw on a loaded machine; the test
// fails, rather than hangs, when the program never says its line.
inline constexpr int line_wait_ms = 90 * 1000;

// The gnuplot processes among the descendants of a process.
inline std::set<pid_t> gnuplots_under(pid_t root) {
    std::map<pid_t, std::pair<pid_t, std::string>> parent_and_name;
    for (const ProcessInfo& p : all_processes())
        if (p.state != 'Z') parent_and_name[pid_t(p.pid)] = {pid_t(p.ppid), p.name};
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

inline bool alive(pid_t pid) {
    for (const ProcessInfo& p : all_processes())
        if (p.pid == pid) return p.state != 'Z';
    return false;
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

inline void save(const std::string& path, const std::string& content, Save how) {
    if (how == Save::in_place) {
        write_file(path, content);
        return;
    }
    write_file(path + ".saving", content);
    ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
}

// The points of a `set table` file, as "x y" texts.
inline std::vector<std::string> table_points(const std::string& file) {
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
inline std::string table_book(const std::string& plot, const std::string& range_end,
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

// Waits until a process has ended; false when it is still there after the
// program's own bound for closing a gnuplot has long passed.
inline bool ends(pid_t pid) {
    for (int i = 0; i < 200 && alive(pid); ++i) usleep(50 * 1000);
    return !alive(pid);
}

}  // namespace korvel_test

#endif
