#ifndef KORVEL_PLATFORM_SLEEP_H
#define KORVEL_PLATFORM_SLEEP_H

namespace KORVEL::platform {

// Blocks the calling thread for at least the given number of milliseconds.
void sleep_milliseconds(int milliseconds);

}  // namespace KORVEL::platform

#endif
