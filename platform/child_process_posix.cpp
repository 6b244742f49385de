#include "platform/child_process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/quiet_pipe.h"

extern char** environ;

namespace KORVEL::platform {

struct ChildProcess::State {
    pid_t pid = -1;
    int pidfd = -1;  // -1 where the kernel has no pidfd_open
    std::FILE* in = nullptr;
    std::optional<ChildExit> exit;
    bool input_ready = false;  // the last ended() saw room for PIPE_BUF bytes
    bool stalled = false;      // the last write gave up on a full pipe
};

namespace {

// How long a write looks for room in a pipe that stalled the last write.
constexpr int stalled_look_ms = 50;

// A descriptor that signals readable once pid has ended; -1 when the kernel
// offers none (before Linux 5.3), in which case waits fall back to waitpid.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

ChildExit exit_of(int status) {
    if (WIFSIGNALED(status)) {
        return ChildExit{true, WTERMSIG(status), ""};
    }
    const int code = WEXITSTATUS(status);
    // The command processor waits for its command and ends with 128 + N when
    // that command died of signal N, as every POSIX shell reports it. The
    // command is the gnuplot the user cares about, so say which signal.
    if (code > 128 && code < 128 + 65) {
        const char* name = ::strsignal(code - 128);
        return ChildExit{true, code - 128, name != nullptr ? name : ""};
    }
    return ChildExit{false, code, ""};
}

// Reaps the child if it has ended; blocking waits only when told to.
bool reap(ChildProcess::State& s, bool block) {
    if (s.exit) {
        return true;
    }
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(s.pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == s.pid) {
        s.exit = exit_of(status);
    } else if (got < 0) {
        // Someone else reaped it (a host that waits for every child): it is
        // gone all the same, with an unknown status.
        s.exit = ChildExit{false, -1, ""};
    }
    return s.exit.has_value();
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    // Round up, so that a wait never ends just before its deadline.
    return static_cast<int>(std::min<long long>(left + 1, INT_MAX));
}

// One poll on the pipe's room and, where there is one, the child's pidfd.
// Returns the pipe's revents; sets child_gone when the pidfd fired.
short poll_input(ChildProcess::State& s, int timeout_ms, bool& child_gone) {
    pollfd fds[2] = {{::fileno(s.in), POLLOUT, 0}, {s.pidfd, POLLIN, 0}};
    const nfds_t count = s.pidfd >= 0 ? 2 : 1;
    int ready;
    do {
        ready = ::poll(fds, count, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    child_gone = count == 2 && (fds[1].revents & POLLIN) != 0;
    return ready > 0 ? fds[0].revents : 0;
}

void close_quietly(std::FILE* file) {
    const int fd = ::fileno(file);
    // A caller's unflushed bytes go out only if the pipe has room now: the
    // close must not block on a child that stopped reading.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    quietly([file] { std::fclose(file); });
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::~ChildProcess() {
    if (state_->in != nullptr) {
        close_quietly(state_->in);
    }
    if (state_->pidfd >= 0) {
        ::close(state_->pidfd);
    }
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& command_line, const std::string& error_file,
                                                  bool /*kill_with_host: the process group serves on POSIX*/) {
    // Every descriptor made here is close-on-exec, so that no gnuplot holds
    // another one's pipe open (it would never read the end of its input).
    const char* const error_path = error_file.empty() ? "/dev/null" : error_file.c_str();
    const int err = ::open(error_path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (err < 0) {
        return nullptr;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(err);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    // Nothing of the host's beyond the three standard descriptors reaches
    // the child, whether or not the host marked its own close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: sh and gnuplot (and whatever gnuplot's
    // `system` starts) are ended together, and a terminal's Ctrl-C meant
    // for the host does not reach them.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_only);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const char* argv[] = {"sh", "-c", command_line.c_str(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[0]);
    ::close(err);
    if (spawned != 0) {
        ::close(pipe_fds[1]);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->pid = pid;
    state->pidfd = open_pidfd(pid);
    state->in = ::fdopen(pipe_fds[1], "w");
    if (state->in == nullptr) {
        ::close(pipe_fds[1]);
        ::kill(-pid, SIGKILL);
        reap(*state, true);
        if (state->pidfd >= 0) {
            ::close(state->pidfd);
        }
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

std::FILE* ChildProcess::input() { return state_->in; }

long ChildProcess::id() const { return static_cast<long>(state_->pid); }

std::optional<ChildExit> ChildProcess::ended() {
    State& s = *state_;
    if (s.exit || s.in == nullptr || s.pidfd < 0) {
        reap(s, false);
        return s.exit;
    }
    // One poll answers both "has it ended?" and "is there room to write?",
    // so the write that usually follows needs no poll of its own.
    bool gone = false;
    const short revents = poll_input(s, 0, gone);
    s.input_ready = (revents & POLLOUT) != 0;
    if (gone) {
        reap(s, false);
    }
    return s.exit;
}

WriteOutcome ChildProcess::write(const char* data, std::size_t size, double stall_seconds, std::size_t* taken) {
    State& s = *state_;
    const char* const first = data;
    struct Taken {
        std::size_t* out;
        const char* first;
        const char*& at;
        ~Taken() {
            if (out != nullptr) *out = static_cast<std::size_t>(at - first);
        }
    } report_taken{taken, first, data};
    if (s.in == nullptr) {
        return WriteOutcome::ended;
    }
    const int fd = ::fileno(s.in);
    const auto bound = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stall_seconds));
    WriteOutcome outcome = WriteOutcome::written;
    // One quiet section for the caller's flush and our writes: each costs
    // two system calls, as much as the write of a command line itself. A
    // SIGPIPE needs taking away only after a write failed with EPIPE.
    bool broken = false;
    quietly_reported(
        [&] {
            std::fflush(s.in);
            broken = std::ferror(s.in) != 0;  // a caller's bytes met a closed pipe
            auto deadline = Clock::now() + bound;
            while (size > 0) {
                if (!s.input_ready) {
                    bool gone = false;
                    // After a stall, a short look: enough for a gnuplot that
                    // reads again to make room, little for one that does not.
                    const int timeout = s.stalled ? std::min(stalled_look_ms, milliseconds_until(deadline))
                                                  : milliseconds_until(deadline);
                    const short revents = poll_input(s, timeout, gone);
                    if ((revents & (POLLERR | POLLHUP)) != 0 || (gone && reap(s, false))) {
                        outcome = WriteOutcome::ended;
                        return;
                    }
                    if ((revents & POLLOUT) == 0) {
                        if (s.stalled || Clock::now() >= deadline) {
                            s.stalled = true;
                            outcome = WriteOutcome::stalled;
                            return;
                        }
                        continue;  // the child ended, and its pipe still has a reader
                    }
                }
                s.input_ready = false;
                s.stalled = false;
                // At most PIPE_BUF bytes after the poll saw room: such a write
                // never blocks, although the descriptor is a blocking one (which
                // callers' own writes through input() rely on).
                const std::size_t chunk = size < PIPE_BUF ? size : PIPE_BUF;
                const ssize_t n = ::write(fd, data, chunk);
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN) {
                        continue;
                    }
                    broken = errno == EPIPE;
                    outcome = WriteOutcome::ended;  // nobody reads any more
                    return;
                }
                data += n;
                size -= static_cast<std::size_t>(n);
                deadline = Clock::now() + bound;  // progress restarts the bound
            }
        },
        broken);
    return outcome;
}

void ChildProcess::close_input() {
    if (state_->in != nullptr) {
        close_quietly(state_->in);
        state_->in = nullptr;
    }
}

bool ChildProcess::wait_until(Clock::time_point deadline) {
    State& s = *state_;
    if (reap(s, false)) {
        return true;
    }
    if (s.pidfd >= 0) {
        for (;;) {
            pollfd fd{s.pidfd, POLLIN, 0};
            const int ready = ::poll(&fd, 1, milliseconds_until(deadline));
            if (ready > 0) {
                return reap(s, true);
            }
            if (ready == 0 || errno != EINTR) {
                return reap(s, false);
            }
        }
    }
    // Without a pidfd there is nothing to block on that leaves the host's
    // SIGCHLD alone, so look at growing intervals.
    for (int pause_ms = 1; !reap(s, false); pause_ms = std::min(pause_ms * 2, 50)) {
        const int left = milliseconds_until(deadline);
        if (left == 0) {
            return false;
        }
        ::poll(nullptr, 0, std::min(pause_ms, left));
    }
    return true;
}

void ChildProcess::terminate() {
    State& s = *state_;
    // Even once the command processor is gone, what it started may live on
    // in the group; the group id stays taken while any member lives.
    ::kill(-s.pid, SIGKILL);
    reap(s, true);  // at once when it was reaped already
}

std::optional<double> close_wait_cap_seconds() { return std::nullopt; }

}  // namespace KORVEL::platform
