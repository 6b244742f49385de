#include "platform/load_hook.h"

namespace KORVEL::platform {

// The dynamic initialisation of a shared object's statics runs from its
// initialiser list, which the dynamic loader calls before dlopen returns (and
// before main for a linked program), so no further hook is needed here.
int run_at_load(int (*init)()) {
    static const int result = init();
    return result;
}

}  // namespace KORVEL::platform
