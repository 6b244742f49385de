#ifndef KORVEL_PLATFORM_CHILD_PROCESS_H
#define KORVEL_PLATFORM_CHILD_PROCESS_H

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace KORVEL::platform {

using Clock = std::chrono::steady_clock;

// How a child ended, as the system reports it.
struct ChildExit {
    bool signaled = false;  // true: ended by signal `code` (POSIX); false: exited with status `code`
    int code = 0;
    // What the command processor itself writes to the error output about
    // such an end ("Killed" from sh for signal 9), to tell it apart from
    // the program's own last words; empty when it writes nothing.
    std::string shell_note;
    // False when the end is known but not how: someone else reaped the
    // child (only possible where it could not be started so that its end
    // sends no SIGCHLD), and signaled and code then mean nothing.
    bool status_known = true;
};

// What a bounded write achieved.
enum class WriteOutcome {
    written,  // every byte is in the pipe
    stalled,  // the child took no byte for the whole bound; some bytes may be in the pipe
    ended,    // the child has ended (or closed its input); the rest was dropped
};

// One child started through the system's command processor, with a pipe to
// its standard input. Its error output is appended to a file, never a pipe,
// so the child can never block on it and no thread has to drain it; its
// standard output is the host's. It runs in a group of its own (a process
// group on POSIX, a job object on Windows) so that the command processor and
// what it started end together.
//
// Destroying the object closes Korvel's ends (the input, if still open) and
// never waits for, ends or reaps the child: callers decide that with
// close_input, wait_until and terminate. Not thread-safe: one caller at a time.
class ChildProcess {
public:
    // Runs `/bin/sh -c command_line` (POSIX) or
    // `cmd.exe /d /s /c "command_line"` (Windows, without a console window). error_file is created if needed
    // (mode 0600 on POSIX) and opened for appending; an empty error_file
    // sends the error output to the null device. kill_with_host: on
    // Windows, the job object ends the group when the host's last handle to
    // it closes, even when the host dies; kept children get no such job.
    // Null when the child could not be started (no pipe, no process, the
    // error file refused); nothing is left behind then. On Linux, when the
    // host has a SIGCHLD handler or ignores SIGCHLD, the child is started
    // so that its end sends no SIGCHLD and only this object can reap it,
    // so the host cannot take its status. Where the kernel cannot do that
    // (before 5.2), or the host takes statuses only after the start (a
    // handler set later, its own wait for any child), the status may be
    // taken, and ended() then says it is not known.
    static std::unique_ptr<ChildProcess> start(const std::string& command_line, const std::string& error_file,
                                               bool kill_with_host);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A text-mode stream on the pipe for callers who write themselves; null
    // once the input is closed. write() flushes it first, so that its bytes
    // and write()'s stay in order.
    std::FILE* input();

    // Writes size bytes to the child's input, without raising SIGPIPE. Gives
    // up when no byte could be written for stall_seconds. Once a write has
    // stalled, the next one gives up after a short look (50 ms) while the pipe
    // stays full.
    // taken, when given, is set to how many of the bytes the pipe took: all
    // of them once written, fewer after a stall.
    WriteOutcome write(const char* data, std::size_t size, double stall_seconds, std::size_t* taken = nullptr);

    // Whether the child has ended, without blocking. The first time it finds
    // the child ended it reaps it; afterwards it answers from memory.
    std::optional<ChildExit> ended();

    // Closes the pipe, so the child reads the end of its input. What a
    // caller left unflushed in input() is written only if the pipe has room:
    // closing never blocks.
    void close_input();

    // Blocks until the child has ended (then reaps it) or the deadline has
    // passed. True when it has ended. Blocks on the child itself; it does
    // not sleep in steps.
    bool wait_until(Clock::time_point deadline);

    // Ends the child's whole group at once and reaps the child.
    void terminate();

    // The system's id of the child: the command processor, or on Linux
    // the process that waits for it and ends as it ends (see start).
    long id() const;

    struct State;

private:
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Whether command_line plainly names a program that does not exist, looked
// up as the command processor would look it up (POSIX: a word with a slash
// is a path, otherwise PATH is searched; Windows: the quoted or plain path,
// otherwise PATH with ".exe"). Only a line whose first word is a program
// name or path is judged: shell keywords and builtins (exec, ...) and lines
// with shell operators are left to the command processor. Returns the
// reason ("gnuplot not found on PATH", "/x/gp not found", "/x/gp is not
// executable"), or nothing when the program exists or the line is not judged.
std::optional<std::string> missing_program(const std::string& command_line);

// The longest a close may wait for a child right now, in seconds, or nothing
// when the caller's own bound holds. On Windows, once the library is being
// unloaded (DLL_PROCESS_DETACH, whether the process exits or FreeLibrary
// unloads it) this is what is left of one second counted from the detach, 0
// once it has gone: the host waits under the loader lock, and every wait of
// the unload shares that one second.
std::optional<double> close_wait_cap_seconds();

}  // namespace KORVEL::platform

#endif
