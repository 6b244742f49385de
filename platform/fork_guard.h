#ifndef KORVEL_PLATFORM_FORK_GUARD_H
#define KORVEL_PLATFORM_FORK_GUARD_H

#include <mutex>

namespace KORVEL::platform {

// What keeps a host's fork() from taking Korvel's plots with it. A child
// forked without exec is a copy of the host: it holds every descriptor the
// host holds, and its static destructors and exit handlers run when it
// exits. Korvel's descriptors are therefore listed here, and in such a child
// each one is covered with the null device before the child's own code runs
// again; the plots themselves note the process that made them and leave
// everything alone in any other. On Windows there is no fork: nothing is
// listed and nothing happens.

// The id of the running process, for telling the process that made a plot
// from a forked copy of it.
long current_process_id();

// While one lives, no fork can happen in this process. Korvel opens a
// descriptor and lists it (or unlists and closes it) under one, so that a
// fork never finds one of its descriptors open but not listed, or listed
// after its number went to someone else.
class DescriptorsHeld {
public:
    DescriptorsHeld();
    ~DescriptorsHeld();
    DescriptorsHeld(const DescriptorsHeld&) = delete;
    DescriptorsHeld& operator=(const DescriptorsHeld&) = delete;
};

// Lists fd as Korvel's: a child forked without exec finds the null device
// under that number (still close-on-exec), never the pipe or file itself. The
// number is not closed in the child, so a write through a copied stream
// lands in the null device and not in whatever would reuse the number.
void guard_descriptor(int fd, const DescriptorsHeld& held);

// Takes fd off the list, before it is closed.
void unguard_descriptor(int fd, const DescriptorsHeld& held);

// Makes every fork wait until lock is free and take it, and frees it again
// on both sides, so that a forked copy never finds it held by a thread it
// does not have (its exit handlers would wait for ever). For a lock that
// lives as long as the process; a lock under which no other such lock, nor
// a DescriptorsHeld, is ever taken.
void hold_across_fork(std::mutex& lock);

}  // namespace KORVEL::platform

#endif
