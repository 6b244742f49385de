#ifndef KORVEL_TESTS_PROCESS_SUPPORT_H
#define KORVEL_TESTS_PROCESS_SUPPORT_H

// Helpers for tests that look at the processes and file descriptors of the
// test process itself (POSIX).

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <vector>

namespace korvel_test {

// While it lives, the process can open only two more file descriptors: a new
// gnuplot needs three (its error file and the two ends of its pipe), so it
// cannot be started and its Plot gets a null pipe. The two are left for the
// sanitizers, whose checks of an object's type need a pipe of their own.
class NoNewDescriptors {
public:
    NoNewDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // The limit bounds descriptor numbers, not their count: put it just
        // above the second free number, whatever is open above it.
        int free_seen = 0;
        int fd = 0;
        for (; fd < 65536 && free_seen < 2; ++fd) {
            if (::fcntl(fd, F_GETFD) == -1) {
                ++free_seen;
            }
        }
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(fd);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoNewDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoNewDescriptors(const NoNewDescriptors&) = delete;
    NoNewDescriptors& operator=(const NoNewDescriptors&) = delete;

private:
    rlimit saved_{};
};

struct ProcessInfo {
    int pid = 0;
    int ppid = 0;
    char state = '?';
    std::string name;
};

// Every process on the machine. Each stat file is read with plain read(): a
// process that ends during the scan makes that read fail, which a file
// stream would throw for; such a process is skipped.
inline std::vector<ProcessInfo> all_processes() {
    std::vector<ProcessInfo> found;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return found;
    while (dirent* e = ::readdir(dir)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        char buffer[512] = {};
        const int fd = ::open(("/proc/" + std::string(e->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (got <= 0) continue;
        const std::string stat(buffer, static_cast<std::size_t>(got));
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        ProcessInfo p;
        p.pid = pid;
        p.name = stat.substr(open + 1, close - open - 1);
        p.state = stat[close + 2];
        p.ppid = std::atoi(stat.c_str() + close + 4);
        found.push_back(p);
    }
    ::closedir(dir);
    return found;
}

// The process ids of every live descendant of this process whose command
// name is `name` (zombies excluded).
inline std::vector<int> descendants_named(const std::string& name) {
    const std::vector<ProcessInfo> all = all_processes();
    std::map<int, int> parent;
    for (const ProcessInfo& p : all) parent[p.pid] = p.ppid;
    const int self = static_cast<int>(::getpid());
    std::vector<int> found;
    for (const ProcessInfo& p : all) {
        if (p.name != name || p.state == 'Z') continue;
        for (int up = p.ppid, guard = 0; up > 1 && guard < 64; up = parent[up], ++guard) {
            if (up == self) {
                found.push_back(p.pid);
                break;
            }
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
