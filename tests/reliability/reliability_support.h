#ifndef KORVEL_TESTS_RELIABILITY_SUPPORT_H
#define KORVEL_TESTS_RELIABILITY_SUPPORT_H

// What the reliability tests look at in the test process itself: its child
// processes (zombies included), its descendants running gnuplot, its open
// descriptors; plus a guard that makes a stray SIGPIPE end the test.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_support.h"

namespace korvel_test {

// The direct children of this process, zombies included, as "pid state name".
inline std::set<std::string> own_children() {
    std::set<std::string> children;
    const int self = static_cast<int>(::getpid());
    for (const ProcessInfo& p : all_processes()) {
        if (p.ppid == self) children.insert(std::to_string(p.pid) + " " + p.state + " " + p.name);
    }
    return children;
}

// The live (not zombie) descendants of this process called gnuplot.
inline std::vector<int> live_gnuplots() { return descendants_named("gnuplot"); }

// Waits (up to ten seconds) until exactly `count` gnuplots of ours are alive.
inline std::vector<int> wait_for_gnuplots(std::size_t count) {
    std::vector<int> found = live_gnuplots();
    for (int i = 0; i < 400 && found.size() != count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        found = live_gnuplots();
    }
    return found;
}

// The open descriptors of this process, each as "fd -> target".
inline std::set<std::string> open_descriptors() {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        found.insert(entry.path().filename().string() + " -> " +
                     std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    // The scan's own descriptor is gone by now; whatever it was, drop it.
    for (auto it = found.begin(); it != found.end();) {
        it = it->find("/proc/") != std::string::npos && it->find("/fd") != std::string::npos ? found.erase(it)
                                                                                             : std::next(it);
    }
    return found;
}

// While it lives SIGPIPE has its default action, so a write to a dead
// gnuplot that raised one would end the test process loudly.
class DefaultSigpipe {
public:
    DefaultSigpipe() : saved_(std::signal(SIGPIPE, SIG_DFL)) {}
    ~DefaultSigpipe() { std::signal(SIGPIPE, saved_); }
    DefaultSigpipe(const DefaultSigpipe&) = delete;
    DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

private:
    void (*saved_)(int);
};

// Files under folder (recursively) whose name begins with "MARK".
inline std::vector<std::string> markers_under(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->path().filename().string().rfind("MARK", 0) == 0) found.push_back(it->path().string());
    }
    return found;
}

}  // namespace korvel_test

#endif
