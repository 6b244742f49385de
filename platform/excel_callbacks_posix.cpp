#include "platform/excel_callbacks.h"

#include <dlfcn.h>

namespace KORVEL::platform {

ExcelLink find_excel_link() {
    ExcelLink link;
    link.md_callback12 = dlsym(RTLD_DEFAULT, "MdCallBack12");
    link.excel4v = dlsym(RTLD_DEFAULT, "Excel4v");
    link.wizard_probe = dlsym(RTLD_DEFAULT, "xlhost_wizard_open");
    return link;
}

// A host without the probe has no wizard; there are no windows to look at.
bool function_wizard_open(const ExcelLink& link, const std::function<std::uintptr_t()>&, bool) {
    if (!link.wizard_probe) return false;
    auto probe = reinterpret_cast<int (*)()>(link.wizard_probe);
    return probe() != 0;
}

}  // namespace KORVEL::platform
