#ifndef KORVEL_PLATFORM_TEMP_MEMORY_LOCK_H
#define KORVEL_PLATFORM_TEMP_MEMORY_LOCK_H

namespace KORVEL::platform {

// Held while the Excel kit hands out or releases temporary memory. On POSIX
// an in-process lock; on Windows the named mutex "xlw_mutex", shared by every
// module in the session that uses that name, and so open to any of them:
// it is waited for 100 ms at most, and then the call goes on without it.
class TempMemoryLock {
public:
    TempMemoryLock();
    ~TempMemoryLock();
    TempMemoryLock(const TempMemoryLock&) = delete;
    TempMemoryLock& operator=(const TempMemoryLock&) = delete;

private:
    // Whether the lock was taken, so that only a taken one is released (on
    // Windows a wait may give up).
    [[maybe_unused]] bool held_ = true;
};

}  // namespace KORVEL::platform

#endif
