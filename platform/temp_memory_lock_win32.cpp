#include "platform/temp_memory_lock.h"

#include <windows.h>

#include <chrono>
#include <mutex>

namespace KORVEL::platform {

namespace {

// The longest a call waits for the name. Any process of the session can
// open it and hold it for as long as it likes; the memory it guards is this
// process's own, and Excel calls one worksheet function at a time, so past
// this the call goes on without it rather than stall Excel.
constexpr DWORD longest_wait_ms = 100;

// The named mutex, opened once per load of the library and closed when it is
// unloaded. Null when the name cannot be opened (it belongs to another kind
// of object): the lock then falls back to one inside this process.
class NamedMutex {
public:
    NamedMutex() : handle_(::CreateMutexA(nullptr, FALSE, "xlw_mutex")) {}
    ~NamedMutex() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Whether the lock was taken, and so must be released.
    bool try_lock() {
        if (handle_ == nullptr) {
            return fallback_.try_lock_for(std::chrono::milliseconds(longest_wait_ms));
        }
        // An abandoned mutex (its last owner ended while holding it) is ours now;
        // the memory it guards belongs to this process alone, so go on.
        const DWORD result = ::WaitForSingleObject(handle_, longest_wait_ms);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    void unlock() {
        if (handle_ == nullptr) {
            fallback_.unlock();
            return;
        }
        ::ReleaseMutex(handle_);
    }

private:
    HANDLE handle_;
    std::recursive_timed_mutex fallback_;
};

NamedMutex& temp_memory_mutex() {
    static NamedMutex mutex;
    return mutex;
}

}  // namespace

TempMemoryLock::TempMemoryLock() : held_(temp_memory_mutex().try_lock()) {}

TempMemoryLock::~TempMemoryLock() {
    if (held_) temp_memory_mutex().unlock();
}

}  // namespace KORVEL::platform
