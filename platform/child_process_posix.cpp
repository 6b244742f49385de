#include "platform/child_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fork_guard.h"
#include "platform/quiet_pipe.h"

extern char** environ;

namespace KORVEL::platform {

struct ChildProcess::State {
    pid_t owner = ::getpid();  // the process that started the child
    pid_t pid = -1;
    int pidfd = -1;        // -1 where the kernel has no pidfd
    bool by_pidfd = true;  // waitid may name the child by pidfd (Linux 5.4 on)
    std::FILE* in = nullptr;
    std::optional<ChildExit> exit;
    bool input_ready = false;  // the last ended() saw room for PIPE_BUF bytes
    bool stalled = false;      // the last write gave up on a full pipe
};

namespace {

#ifndef P_PIDFD
constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif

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

ChildExit exit_of(const siginfo_t& info) {
    if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        return ChildExit{true, info.si_status, ""};
    }
    const int code = info.si_status;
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
// __WALL: a child that sends no signal at its end is a "clone" child, which
// a wait without it never finds.
bool reap(ChildProcess::State& s, bool block) {
    if (s.exit) {
        return true;
    }
    const int options = WEXITED | __WALL | (block ? 0 : WNOHANG);
    siginfo_t info{};
    int got;
    do {
        info.si_pid = 0;
        got = s.pidfd >= 0 && s.by_pidfd ? ::waitid(P_PIDFD, static_cast<id_t>(s.pidfd), &info, options)
                                         : ::waitid(P_PID, static_cast<id_t>(s.pid), &info, options);
        if (got < 0 && errno == EINVAL && s.by_pidfd && s.pidfd >= 0) {
            s.by_pidfd = false;  // a kernel that waits by pid only
            got = -1;
            errno = EINTR;
        }
    } while (got < 0 && errno == EINTR);
    if (got == 0 && info.si_pid != 0) {
        s.exit = exit_of(info);
    } else if (got < 0) {
        // Someone else reaped it (a host that waits for every child, or one
        // that ignores SIGCHLD, where the child was started the old way):
        // it is gone all the same, and its status went with it.
        s.exit = ChildExit{false, 0, "", false};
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
    // Off the fork list and closed under one hold: a fork in between would
    // cover whatever took the number next.
    const DescriptorsHeld held;
    unguard_descriptor(fd, held);
    quietly([file] { std::fclose(file); });
}

// What runs in the copy of the host between the clone and the exec, and in
// the process that waits for the shell, is plain system calls: the copy may
// be of one thread among many, and the locks of the C library (and of a
// sanitizer's runtime, which intercepts the library's calls and watches
// every instrumented access) may be held there by threads that do not
// exist in it.
#define KORVEL_RAW_CHILD __attribute__((no_sanitize("address", "thread", "undefined")))

// The kernel's own sigaction, as rt_sigaction reads and writes it: the
// handler first, on every architecture Korvel builds for.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};

// The signal setting the command processor gets, whatever the host's:
// caught signals at their default (a host's handler must not run in the
// copy), SIGPIPE and SIGCHLD at their default even when ignored (an
// ignored one would reach gnuplot and sh through exec), no signal blocked.
KORVEL_RAW_CHILD void reset_signals_in_child() {
    for (int sig = 1; sig < 65; ++sig) {
        KernelSigaction current{};
        if (::syscall(SYS_rt_sigaction, sig, nullptr, &current, sizeof current.mask) != 0) {
            continue;  // SIGKILL, SIGSTOP
        }
        const bool caught = current.handler != SIG_DFL && current.handler != SIG_IGN;
        if (caught || sig == SIGPIPE || sig == SIGCHLD) {
            KernelSigaction standard{};
            standard.handler = SIG_DFL;
            ::syscall(SYS_rt_sigaction, sig, &standard, nullptr, sizeof standard.mask);
        }
    }
    const std::uint64_t none = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
}

// A limit as prlimit64 reads and writes it, 64 bits wide on every build.
struct RawLimit {
    std::uint64_t current;
    std::uint64_t maximum;
};

// Closes every descriptor from first on.
KORVEL_RAW_CHILD void close_from(int first) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) {
        return;
    }
#endif
    RawLimit limit{};
    const int top = ::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit) == 0 && limit.current < 65536
                        ? static_cast<int>(limit.current)
                        : 65536;
    for (int fd = first; fd < top; ++fd) {
        ::syscall(SYS_close, fd);
    }
}

// Puts input and error_output on the shell's standard input and error
// output, and closes every other descriptor.
KORVEL_RAW_CHILD void place_standard_descriptors(int input, int error_output) {
    // Either may sit on a standard number (a host that closed its own):
    // moved up first, so that placing one never overwrites the other.
    if (input <= STDERR_FILENO) {
        input = static_cast<int>(::syscall(SYS_fcntl, input, F_DUPFD, STDERR_FILENO + 1));
    }
    if (error_output <= STDERR_FILENO) {
        error_output = static_cast<int>(::syscall(SYS_fcntl, error_output, F_DUPFD, STDERR_FILENO + 1));
    }
    ::syscall(SYS_dup3, input, STDIN_FILENO, 0);
    ::syscall(SYS_dup3, error_output, STDERR_FILENO, 0);
    // Nothing of the host's beyond the three standard descriptors reaches
    // the child, whether or not the host marked its own close-on-exec.
    close_from(STDERR_FILENO + 1);
}

[[noreturn]] KORVEL_RAW_CHILD void exit_now(int code) {
    for (;;) {
        ::syscall(SYS_exit_group, code);
    }
}

// Ends this process as status says the shell ended: by the same signal,
// without a core (this process is a copy of the host), or with its code.
[[noreturn]] KORVEL_RAW_CHILD void end_as(int status) {
    if (WIFSIGNALED(status)) {
        const RawLimit no_core{0, 0};
        ::syscall(SYS_prlimit64, 0, RLIMIT_CORE, &no_core, nullptr);
        ::syscall(SYS_kill, ::syscall(SYS_getpid), WTERMSIG(status));
        exit_now(128 + WTERMSIG(status));  // a signal that does not end a process
    }
    exit_now(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// What the child started without an exit signal runs: it stays and waits
// for the shell, never execs, and ends as the shell ended. An exec would
// set its exit signal back to SIGCHLD (the kernel does so at every exec),
// and a host that reaps every child, or ignores SIGCHLD, would then take
// its status again.
[[noreturn]] KORVEL_RAW_CHILD void run_keeper(int input, int error_output, char* const argv[]) {
    // A process group of its own: this process, sh and gnuplot (and
    // whatever gnuplot's `system` starts) are ended together, and a
    // terminal's Ctrl-C meant for the host does not reach them.
    ::syscall(SYS_setpgid, 0, 0);
    reset_signals_in_child();
    place_standard_descriptors(input, error_output);
    // A plain copy again, whose end sends this process SIGCHLD as usual.
    const long shell = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (shell == 0) {
        ::syscall(SYS_execve, "/bin/sh", argv, environ);
        exit_now(127);
    }
    // Only the shell holds gnuplot's input now: once gnuplot has gone, a
    // write gets EPIPE at once.
    const long null = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR);
    ::syscall(SYS_dup3, null, STDIN_FILENO, 0);
    ::syscall(SYS_dup3, null, STDERR_FILENO, 0);
    ::syscall(SYS_close, null);
    if (shell < 0) {
        exit_now(127);
    }
    int status = 0;
    while (::syscall(SYS_wait4, shell, &status, 0, nullptr) < 0) {
        if (errno != EINTR) {
            exit_now(127);
        }
    }
    end_as(status);
}

// The clone3 arguments, as the kernel reads them (its first version).
struct CloneArguments {
    std::uint64_t flags;
    std::uint64_t pidfd;
    std::uint64_t child_tid;
    std::uint64_t parent_tid;
    std::uint64_t exit_signal;
    std::uint64_t stack;
    std::uint64_t stack_size;
    std::uint64_t tls;
};

#ifndef CLONE_PIDFD
constexpr unsigned long CLONE_PIDFD = 0x1000;
#endif

// Starts the child with exit signal 0: its end sends the host no SIGCHLD,
// so no host handler that reaps every child, nor a SIGCHLD set to SIG_IGN,
// can take its status away; only a wait with __WALL finds it. The pidfd
// comes from the same call. The child runs run_keeper. Returns the pid, or
// -1 with errno when the kernel cannot (before Linux 5.2: ENOSYS or
// EINVAL). The child is a copy (no shared memory), so it goes on on its
// own copy of this stack.
KORVEL_RAW_CHILD pid_t clone_keeper(int input, int error_output, char* const argv[], int& pidfd) {
    long pid = -1;
#ifdef SYS_clone3
    CloneArguments arguments{};
    arguments.flags = CLONE_PIDFD;
    arguments.pidfd = reinterpret_cast<std::uintptr_t>(&pidfd);
    arguments.exit_signal = 0;
    pid = ::syscall(SYS_clone3, &arguments, sizeof arguments);
    if (pid == 0) {
        run_keeper(input, error_output, argv);
    }
    if (pid >= 0 || (errno != ENOSYS && errno != EINVAL && errno != E2BIG)) {
        return static_cast<pid_t>(pid);
    }
#endif
#if defined(SYS_clone) && !defined(__s390__)
    // The plain clone: flags, stack, then where the pidfd goes, the same
    // three first arguments on every architecture but s390.
    pid = ::syscall(SYS_clone, CLONE_PIDFD, 0, &pidfd, 0, 0);
    if (pid == 0) {
        run_keeper(input, error_output, argv);
    }
#else
    errno = ENOSYS;
#endif
    return static_cast<pid_t>(pid);
}

// Starts the child through posix_spawn, as on kernels without clone3 or
// CLONE_PIDFD: it ends with SIGCHLD like any child, so a host that reaps
// every child can take its status. Returns the pid, or -1.
pid_t spawn_with_signal(int input, int error_output, char* const argv[]) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error_output, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t reset;
    sigemptyset(&reset);
    sigaddset(&reset, SIGPIPE);
    sigaddset(&reset, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// Whether this kernel can start a child without an exit signal; learnt at
// the first start and kept.
std::atomic<bool> clone_refused{false};

// Whether SIGCHLD, as the host has set it now, lets a child's status go to
// someone else: a handler (the common kind reaps every child), SIG_IGN or
// SA_NOCLDWAIT (the kernel reaps them).
bool host_takes_statuses() {
    struct sigaction current {};
    ::sigaction(SIGCHLD, nullptr, &current);
    return current.sa_handler != SIG_DFL || (current.sa_flags & SA_NOCLDWAIT) != 0;
}

// Starts /bin/sh with argv on the given descriptors; the pid or -1, and the
// pidfd (or -1). Through the keeper only where the host's SIGCHLD could take
// the status: the keeper is a copy of the host, whose page tables cost
// time in proportion to the host's memory (about 50 ms per GiB to start,
// as much again to end), where posix_spawn costs a fraction of a
// millisecond whatever the host's size.
pid_t start_shell(int input, int error_output, char* const argv[], int& pidfd) {
    pidfd = -1;
    if (host_takes_statuses() && !clone_refused.load(std::memory_order_relaxed)) {
        // No host handler may run in the copy before it has set the
        // signals to their defaults.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        const pid_t pid = clone_keeper(input, error_output, argv, pidfd);
        const int cloned_errno = errno;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (pid > 0) {
            return pid;
        }
        pidfd = -1;
        if (cloned_errno != ENOSYS && cloned_errno != EINVAL) {
            return -1;  // out of processes or memory: the old way would fail too
        }
        clone_refused.store(true, std::memory_order_relaxed);
    }
    const pid_t pid = spawn_with_signal(input, error_output, argv);
    if (pid > 0) {
        pidfd = open_pidfd(pid);
    }
    return pid;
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
    // No fork between here and the listing of the pipe: a forked copy must
    // never get a descriptor of ours that is not on the list.
    const DescriptorsHeld held;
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
    const char* argv[] = {"sh", "-c", command_line.c_str(), nullptr};
    int pidfd = -1;
    const pid_t pid = start_shell(pipe_fds[0], err, const_cast<char* const*>(argv), pidfd);
    ::close(pipe_fds[0]);
    ::close(err);
    if (pid <= 0) {
        ::close(pipe_fds[1]);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->pid = pid;
    state->pidfd = pidfd;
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
    guard_descriptor(pipe_fds[1], held);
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
                        // A child that closed its input has usually ended
                        // too: reaped now, it leaves no zombie behind.
                        reap(s, false);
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
                    reap(s, false);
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
    if (::getpid() != s.owner) {
        return;  // a forked copy of the host: the child is the host's, not ours
    }
    // Even once the command processor is gone, what it started may live on
    // in the group; the group id stays taken while any member lives.
    ::kill(-s.pid, SIGKILL);
    reap(s, true);  // at once when it was reaped already
}

std::optional<double> close_wait_cap_seconds() { return std::nullopt; }

}  // namespace KORVEL::platform
