#ifndef KORVEL_PLATFORM_FILE_WATCH_H
#define KORVEL_PLATFORM_FILE_WATCH_H

#include <chrono>
#include <memory>
#include <string>

namespace KORVEL::platform {

// Lets a caller wait for another process to write a file in one folder,
// without sleeping in steps where the system can tell: on Linux inotify
// reports each write, and each close of a file that was open for writing,
// so a file that stays open (an error output) is seen as it grows; elsewhere
// the waits are short pauses that grow, so a quick answer is seen quickly.
class FolderWatch {
public:
    // Watches folder (which ends with the path separator). A watch that the
    // system refuses falls back to pauses.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Forgets what happened so far; the next wait reports only what follows.
    void reset();

    // Returns once a file of the folder may have been written and closed
    // since the last reset or wait, or at the deadline, whichever is first.
    // May return early; callers look at the file and wait again.
    void wait(std::chrono::steady_clock::time_point deadline);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace KORVEL::platform

#endif
