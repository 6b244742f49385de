#ifndef KORVEL_TESTS_SUPPORT_CHILD_REPORT_H
#define KORVEL_TESTS_SUPPORT_CHILD_REPORT_H

// A check run in a forked child, for faults that would reach the whole test
// process (a file size limit, a mount, a load of the library under them).

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace korvel_test {

// Runs check in a forked child and returns the text it returned (by
// convention its failed expectations, empty when all held), or what it
// threw, or how the child died.
inline std::string report_from_child(const std::function<std::string()>& check) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        // A write past a size limit then fails with EFBIG instead of killing.
        std::signal(SIGXFSZ, SIG_IGN);
        std::string report;
        try {
            report = check();
        } catch (const std::string& text) {
            report = "threw " + text;
        } catch (const std::exception& error) {
            report = std::string("threw ") + error.what();
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(pipe_ends[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no exit handlers: the parent's plots and folders are not the child's
    }
    ::close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) report += "the child ended by signal " + std::to_string(WTERMSIG(status));
    return report;
}

// Adds to report what differs.
inline void expect_same(std::string& report, const std::string& what, const std::string& got,
                        const std::string& wanted) {
    if (got != wanted) report += what + ": got \"" + got + "\", wanted \"" + wanted + "\"\n";
}

}  // namespace korvel_test

#endif
