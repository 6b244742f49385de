#include "platform/temp_memory_lock.h"

#include <windows.h>

#include <mutex>

namespace KORVEL::platform {

namespace {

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

    void lock() {
        if (handle_ == nullptr) {
            fallback_.lock();
            return;
        }
        // An abandoned mutex (its last owner ended while holding it) is ours now;
        // the memory it guards belongs to this process alone, so go on.
        ::WaitForSingleObject(handle_, INFINITE);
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
    std::recursive_mutex fallback_;
};

NamedMutex& temp_memory_mutex() {
    static NamedMutex mutex;
    return mutex;
}

}  // namespace

TempMemoryLock::TempMemoryLock() { temp_memory_mutex().lock(); }

TempMemoryLock::~TempMemoryLock() { temp_memory_mutex().unlock(); }

}  // namespace KORVEL::platform
