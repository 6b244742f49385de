#ifndef KORVEL_ADDIN_WORKSHEET_FUNCTIONS_H
#define KORVEL_ADDIN_WORKSHEET_FUNCTIONS_H

// The worksheet functions, exported under these plain names. Each takes
// one Excel value per registered argument (XLOPER under the version-4
// interface, XLOPER12 under version 12) and returns the cell's value, which
// lives in the kit's temporary memory until the next call.

#include "platform/excel_abi.h"
#include "xlkit/xlf_oper.h"

XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotCreate(LPXLFOPER name, LPXLFOPER keep, LPXLFOPER width, LPXLFOPER height,
                                              LPXLFOPER force);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotPermanent(LPXLFOPER handle, LPXLFOPER name);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotRemove(LPXLFOPER handle);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotCurrentDir(LPXLFOPER handle);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotCommand(LPXLFOPER handle, LPXLFOPER command);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotCommand_arrow(LPXLFOPER handle, LPXLFOPER n, LPXLFOPER style);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotCommand_label(LPXLFOPER handle, LPXLFOPER n, LPXLFOPER label, LPXLFOPER style);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotVec(LPXLFOPER handle, LPXLFOPER file, LPXLFOPER vec1, LPXLFOPER vec2,
                                           LPXLFOPER vec3, LPXLFOPER vec4, LPXLFOPER vec5, LPXLFOPER vec6);
XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotMessages(LPXLFOPER handle);

#endif
