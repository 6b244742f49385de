// The callbacks an Excel host process exports, built twice: as
// libxlhost_excel12 (MdCallBack12 and Excel4v, as Excel 2007 and later offer)
// and as libxlhost_excel4 (Excel4v only). The Host loads one of them
// RTLD_GLOBAL before the add-in, so that the add-in's lookup in the process
// finds exactly that mode's callbacks, and installs its dispatchers here.
#include "xlkit/xl_types.h"

namespace {
using Dispatch12 = int (*)(int, int, xl::XLOPER12**, xl::XLOPER12*);
using Dispatch4 = int (*)(int, xl::XLOPER*, int, xl::XLOPER**);
using WizardProbe = int (*)();

Dispatch12 dispatch12 = nullptr;
Dispatch4 dispatch4 = nullptr;
WizardProbe wizard = nullptr;
}  // namespace

// Installs the Host's handlers; null handlers make every callback fail.
XLL_EXPORT void xlhost_install(Dispatch12 d12, Dispatch4 d4, WizardProbe w) {
    dispatch12 = d12;
    dispatch4 = d4;
    wizard = w;
}

#if defined(XLHOST_WITH_CALLBACK12)
XLL_EXPORT int XLL_STDCALL MdCallBack12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return dispatch12 ? dispatch12(xlfn, count, args, result) : xl::xlretFailed;
}
#endif

XLL_EXPORT int XLL_STDCALL Excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
    return dispatch4 ? dispatch4(xlfn, result, count, args) : xl::xlretFailed;
}

// Non-zero while the emulated function wizard is open.
XLL_EXPORT int xlhost_wizard_open(void) { return wizard ? wizard() : 0; }
