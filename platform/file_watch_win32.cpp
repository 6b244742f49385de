#include "platform/file_watch.h"

#include <windows.h>

#include <algorithm>

namespace KORVEL::platform {

// Windows' change notifications report a folder's changes, not a file's
// close, and Sleep counts in scheduler ticks; so the wait yields first and
// then pauses a millisecond at a time, which keeps a quick answer quick.
struct FolderWatch::State {
    int yields = 0;
};

FolderWatch::FolderWatch(const std::string&) : state_(std::make_unique<State>()) {}

FolderWatch::~FolderWatch() = default;

void FolderWatch::reset() { state_->yields = 0; }

void FolderWatch::wait(std::chrono::steady_clock::time_point deadline) {
    if (std::chrono::steady_clock::now() >= deadline) {
        return;
    }
    if (state_->yields < 200) {
        ++state_->yields;
        ::Sleep(0);
        return;
    }
    ::Sleep(1);
}

}  // namespace KORVEL::platform
