#include "addin/addin_manager_info.h"

namespace {

// The action as a whole number, as Excel passes it (a number or an integer);
// 0, which asks for nothing, for anything else.
template <class Oper>
int action_number(const Oper* action) {
    if (action == nullptr) {
        return 0;
    }
    switch (action->xltype & xl::xltypeMask) {
        case xl::xltypeNum: return action->val.num == 1.0 ? 1 : 0;
        case xl::xltypeInt: return action->val.w;
        default: return 0;
    }
}

// Counted texts: the first unit is the length.
xl::XCHAR name12[] = {6, u'K', u'o', u'r', u'v', u'e', u'l'};
char name4[] = "\x06Korvel";

}  // namespace

xl::XLOPER12* XLL_STDCALL xlAddInManagerInfo12(xl::XLOPER12* action) {
    static xl::XLOPER12 result;
    if (action_number(action) == 1) {
        result.xltype = xl::xltypeStr;
        result.val.str = name12;
    } else {
        result.xltype = xl::xltypeErr;
        result.val.err = xl::xlerrValue;
    }
    return &result;
}

xl::XLOPER* XLL_STDCALL xlAddInManagerInfo(xl::XLOPER* action) {
    static xl::XLOPER result;
    if (action_number(action) == 1) {
        result.xltype = static_cast<xl::WORD>(xl::xltypeStr);
        result.val.str = name4;
    } else {
        result.xltype = static_cast<xl::WORD>(xl::xltypeErr);
        result.val.err = static_cast<xl::WORD>(xl::xlerrValue);
    }
    return &result;
}
