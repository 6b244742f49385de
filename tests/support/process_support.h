#ifndef KORVEL_TESTS_PROCESS_SUPPORT_H
#define KORVEL_TESTS_PROCESS_SUPPORT_H

// Helpers for tests that look at the processes and file descriptors of the
// test process itself (POSIX).

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvel_test {

// While it lives, the process can open no new file descriptor, so a pipe to
// a new gnuplot cannot be made and its Plot gets a null pipe.
class NoNewDescriptors {
public:
    NoNewDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest_free = ::dup(0);
        if (lowest_free >= 0) {
            ::close(lowest_free);
        }
        rlimit tight = saved_;
        tight.rlim_cur = lowest_free >= 0 ? static_cast<rlim_t>(lowest_free) : 0;
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoNewDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoNewDescriptors(const NoNewDescriptors&) = delete;
    NoNewDescriptors& operator=(const NoNewDescriptors&) = delete;

private:
    rlimit saved_{};
};

// The process ids of every live descendant of this process whose command
// name is `name` (zombies excluded).
inline std::vector<int> descendants_named(const std::string& name) {
    struct Proc {
        int pid;
        int ppid;
        std::string comm;
        char state;
    };
    std::vector<Proc> all;
    if (DIR* dir = ::opendir("/proc")) {
        while (dirent* e = ::readdir(dir)) {
            const int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
            std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto open = stat.find('(');
            const auto close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            Proc p{pid, 0, stat.substr(open + 1, close - open - 1), '?'};
            rest >> p.state >> p.ppid;
            all.push_back(p);
        }
        ::closedir(dir);
    }
    std::vector<int> found;
    const int self = static_cast<int>(::getpid());
    for (const Proc& p : all) {
        if (p.comm != name || p.state == 'Z') continue;
        for (int up = p.ppid, guard = 0; up > 1 && guard < 64; ++guard) {
            if (up == self) {
                found.push_back(p.pid);
                break;
            }
            int next = 0;
            for (const Proc& q : all) {
                if (q.pid == up) next = q.ppid;
            }
            up = next;
        }
    }
    return found;
}

// Ends the given processes (children of this test) by their ids.
inline void end_processes(const std::vector<int>& pids) {
    for (int pid : pids) ::kill(pid, SIGTERM);
}

}  // namespace korvel_test

#endif
