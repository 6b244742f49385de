/*
 * Makes each TempMemoryLock hold one process-wide mutex for its lifetime.
 */
#include "platform/temp_memory_lock.h"

#include <mutex>

namespace KORVEL::platform {

namespace {
std::mutex& temp_memory_mutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

// The mutex is not recursive, so one thread must not nest these locks.
TempMemoryLock::TempMemoryLock() { temp_memory_mutex().lock(); }

TempMemoryLock::~TempMemoryLock() { temp_memory_mutex().unlock(); }

}  // namespace KORVEL::platform
