#include "platform/quiet_pipe.h"

namespace KORVEL::platform {

// Windows raises no signal for a write to a pipe whose reader has gone: the
// write just fails and the stream's error state shows it.
void run_quietly(void (*write)(void* context), void* context) { write(context); }

void run_quietly_reported(void (*write)(void* context), void* context, const bool*) { write(context); }

}  // namespace KORVEL::platform
