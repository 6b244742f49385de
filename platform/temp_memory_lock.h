#ifndef KORVEL_PLATFORM_TEMP_MEMORY_LOCK_H
#define KORVEL_PLATFORM_TEMP_MEMORY_LOCK_H

namespace KORVEL::platform {

// Held while the Excel kit hands out or releases temporary memory. On POSIX
// an in-process lock; on Windows the named mutex "xlw_mutex", shared by every
// module in the session that uses that name.
class TempMemoryLock {
public:
    TempMemoryLock();
    ~TempMemoryLock();
    TempMemoryLock(const TempMemoryLock&) = delete;
    TempMemoryLock& operator=(const TempMemoryLock&) = delete;
};

}  // namespace KORVEL::platform

#endif
