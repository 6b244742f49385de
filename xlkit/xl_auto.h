#ifndef KORVEL_XLKIT_XL_AUTO_H
#define KORVEL_XLKIT_XL_AUTO_H

#include "platform/excel_abi.h"

// Excel calls these when it opens and closes the add-in.

// Binds to Excel, learns the add-in's path (xlGetName) and registers every
// entry of the registration list in order through xlfRegister. Returns 1, or
// 0 when there is no callback or no path. A refused function does not stop
// the others. Then runs every XlfOpenTask.
XLL_EXPORT int XLL_STDCALL xlAutoOpen(void);

namespace KORVEL::xlkit {

// A task that xlAutoOpen runs once its functions are registered, on every
// open, in the order the tasks were made; for use as a static object, as an
// XlfRegistration is. Whatever a task throws is dropped: it never fails the
// open. Runs where Excel may be called, never under the loader lock.
struct XlfOpenTask {
    explicit XlfOpenTask(void (*task)());
};

}  // namespace KORVEL::xlkit

// Frees the kit's temporary memory and drops its binding to Excel; returns 1.
// Registered functions and the add-in's own state stay.
XLL_EXPORT int XLL_STDCALL xlAutoClose(void);

#endif
