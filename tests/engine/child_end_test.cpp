// How a gnuplot's end is learnt: its true exit status whatever the host does
// with SIGCHLD, and no zombie left behind by a kept plot.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/korvel.h"
#include "tests/support/engine_support.h"
#include "tests/support/process_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

// How the host treats SIGCHLD.
enum class Sigchld { left_default, reaped_by_host, ignored, reaped_after_start };

volatile std::sig_atomic_t reaped_by_host = 0;

// A host's handler of the common kind: it reaps every child it can.
void reap_every_child(int) {
    const int saved = errno;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        reaped_by_host = reaped_by_host + 1;
    }
    errno = saved;
}

void set_sigchld(Sigchld how) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = how == Sigchld::reaped_by_host || how == Sigchld::reaped_after_start ? reap_every_child
                        : how == Sigchld::ignored                                            ? SIG_IGN
                                                                                             : SIG_DFL;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGCHLD, &action, nullptr);
}

// Makes the kernel look as one from before clone3 and CLONE_PIDFD, for this
// process only: clone3 is unknown, and clone refuses the pidfd flag. False
// where the filter cannot be put in place (another architecture).
bool refuse_clone_without_signal() {
#if defined(__x86_64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_PIDFD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

// Runs body in a forked child (signal settings are the whole process's)
// and returns the text it wrote to its pipe.
std::string text_from_forked_child(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const std::string text = body();
        (void)!::write(out[1], text.data(), text.size());
        _exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

template <class Condition>
bool within_ten_seconds(Condition&& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

struct StatusCase {
    const char* name;
    Sigchld sigchld;
    bool old_kernel;  // clone without an exit signal refused
    const char* expected;
};

const StatusCase status_cases[] = {
    {"default SIGCHLD", Sigchld::left_default, false, "exit status 7"},
    {"a host that reaps every child", Sigchld::reaped_by_host, false, "exit status 7"},
    {"SIGCHLD ignored", Sigchld::ignored, false, "exit status 7"},
    // Where the child cannot be started without an exit signal, a status
    // taken by someone else is not known, and is not made up.
    {"old kernel, default SIGCHLD", Sigchld::left_default, true, "exit status 7"},
    {"old kernel, a host that reaps every child", Sigchld::reaped_by_host, true, "exited (status not known)"},
    {"old kernel, SIGCHLD ignored", Sigchld::ignored, true, "exited (status not known)"},
    // Korvel looks at SIGCHLD when gnuplot starts; a handler set later
    // finds an ordinary child.
    {"a host that reaps every child from after the start", Sigchld::reaped_after_start, false,
     "exited (status not known)"},
};

// The pid of the one child of this process that is not among before.
int new_child(const std::set<int>& before) {
    const int self = static_cast<int>(::getpid());
    for (const ProcessInfo& p : all_processes()) {
        if (p.ppid == self && before.count(p.pid) == 0) return p.pid;
    }
    return 0;
}

std::set<int> children() {
    std::set<int> found;
    const int self = static_cast<int>(::getpid());
    for (const ProcessInfo& p : all_processes()) {
        if (p.ppid == self) found.insert(p.pid);
    }
    return found;
}

// 'Z' while pid is an unreaped child of ours, its state while it runs, and
// '-' once it is gone.
char child_state(int pid) {
    const int self = static_cast<int>(::getpid());
    for (const ProcessInfo& p : all_processes()) {
        if (p.pid == pid && p.ppid == self) return p.state;
    }
    return '-';
}

}  // namespace

TEST(ChildEnd, ExitStatusWhateverTheHostDoesWithSigchld) {
    PrivateTempFolder temp;
    for (const StatusCase& c : status_cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = text_from_forked_child([&c]() -> std::string {
            if (c.old_kernel && !refuse_clone_without_signal()) {
                return "skip";
            }
            if (c.sigchld != Sigchld::reaped_after_start) {
                set_sigchld(c.sigchld);
            }
            Plot plot;
            if (c.sigchld == Sigchld::reaped_after_start) {
                if (!wait_until_answering(plot)) {
                    return "gnuplot did not answer";
                }
                set_sigchld(c.sigchld);
            }
            plot.command("exit status 7");
            if ((c.old_kernel && c.sigchld == Sigchld::reaped_by_host) || c.sigchld == Sigchld::reaped_after_start) {
                // The host's handler runs when SIGCHLD comes; look only
                // after it has taken the status.
                within_ten_seconds([] { return reaped_by_host > 0; });
            }
            within_ten_seconds([&plot] { return !plot.end_reason().empty(); });
            return plot.end_reason();
        });
        if (reason == "skip") {
            continue;  // no way to play an old kernel here
        }
        EXPECT_EQ(reason, c.expected);
    }
}

// A kept plot's gnuplot that has ended is reaped by whatever comes next for
// it, and after its Plot is gone by the next call of any plot.
TEST(ChildEnd, NoZombieOfAKeptGnuplot) {
    PrivateTempFolder temp;
    struct ZombieCase {
        const char* name;
        bool drop_before_end;  // the Plot goes while gnuplot still runs
        std::function<void(Plot*& kept, Plot& other)> next;
    };
    const ZombieCase cases[] = {
        {"its next write", false, [](Plot*& kept, Plot&) { kept->command("print 1"); }},
        {"its next query", false, [](Plot*& kept, Plot&) { kept->get_value_double("x"); }},
        {"its end check", false, [](Plot*& kept, Plot&) { kept->end_reason(); }},
        {"its destruction", false,
         [](Plot*& kept, Plot&) {
             delete kept;
             kept = nullptr;
         }},
        {"another plot's call", true, [](Plot*&, Plot& other) { other.command("korvel_other = 1"); }},
    };
    // With a host handler gnuplot is started the other way, and the
    // handler must not be what reaps it.
    for (const Sigchld how : {Sigchld::left_default, Sigchld::reaped_by_host}) {
        set_sigchld(how);
        Plot other;
        ASSERT_TRUE(wait_until_answering(other));
        for (const ZombieCase& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(how == Sigchld::left_default ? "default SIGCHLD" : "a host that reaps every child");
            const std::set<int> before = children();
            Plot* kept = new Plot(true);
            ASSERT_TRUE(wait_until_answering(*kept));
            const int shell = new_child(before);
            ASSERT_NE(shell, 0);
            if (c.drop_before_end) {
                kept->command("pause 1").command("exit status 3");
                delete kept;
                kept = nullptr;
            } else {
                kept->command("exit status 3");
            }
            ASSERT_TRUE(within_ten_seconds([shell] { return child_state(shell) == 'Z'; }));
            c.next(kept, other);
            EXPECT_EQ(child_state(shell), '-');
            delete kept;
        }
    }
    set_sigchld(Sigchld::left_default);
    EXPECT_EQ(reaped_by_host, 0);
}
