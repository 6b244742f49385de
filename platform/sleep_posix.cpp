#include "platform/sleep.h"

#include <cerrno>
#include <ctime>

namespace KORVEL::platform {

void sleep_milliseconds(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal handler of the host may interrupt the wait; finish the rest.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace KORVEL::platform
