#include "host/wizard_window.h"

namespace xlhost {

void show_wizard_window(bool) {}

}  // namespace xlhost
