#include "platform/fork_guard.h"

#include <windows.h>

namespace KORVEL::platform {

// Windows has no fork: a process is never a copy of another, so there is
// nothing to list or cover.

long current_process_id() { return static_cast<long>(::GetCurrentProcessId()); }

DescriptorsHeld::DescriptorsHeld() = default;

DescriptorsHeld::~DescriptorsHeld() = default;

void guard_descriptor(int, const DescriptorsHeld&) {}

void unguard_descriptor(int, const DescriptorsHeld&) {}

void hold_across_fork(std::mutex&) {}

}  // namespace KORVEL::platform
