#ifndef KORVEL_XLKIT_XL_AUTO_H
#define KORVEL_XLKIT_XL_AUTO_H

#include "platform/excel_abi.h"

// Excel calls these when it opens and closes the add-in.

// Binds to Excel, learns the add-in's path (xlGetName) and registers every
// entry of the registration list in order through xlfRegister. Returns 1, or
// 0 when there is no callback or no path. A refused function does not stop
// the others.
XLL_EXPORT int XLL_STDCALL xlAutoOpen(void);

// Frees the kit's temporary memory and drops its binding to Excel; returns 1.
// Registered functions and the add-in's own state stay.
XLL_EXPORT int XLL_STDCALL xlAutoClose(void);

#endif
