#ifndef KORVEL_HOST_WIZARD_WINDOW_H
#define KORVEL_HOST_WIZARD_WINDOW_H

namespace xlhost {

// Shows or removes the emulated function wizard where an add-in looks for
// it. On Windows that is a visible window of class "bosa_sdm_XL9" in this
// process, as Excel's wizard is; on POSIX there is nothing to show, because
// the add-in asks the host's xlhost_wizard_open instead.
void show_wizard_window(bool open);

}  // namespace xlhost

#endif
