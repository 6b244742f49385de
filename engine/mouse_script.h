#ifndef KORVEL_ENGINE_MOUSE_SCRIPT_H
#define KORVEL_ENGINE_MOUSE_SCRIPT_H

#include <string>

namespace KORVEL {

// The 15 lines of the script that key 5 of every gnuplot window loads: it
// moves the last marked point to mouse_x_a/mouse_y_a (and the second axes'
// to mouse_x2_a/mouse_y2_a) and stores the newest click as the b point.
extern const char* const mouse_script_lines[15];

// The script's file name, in the temporary folder.
inline constexpr char mouse_script_file_name[] = "mouse_keep_1.gnu";

// Writes the script to path from scratch, refusing to follow a symlink.
// Empty when it was written whole; otherwise why not, and nothing of it is
// left at path.
std::string write_mouse_script(const std::string& path);

// The load's choice of where the script lives, and the first try to write
// it there. Called once the temporary folder is known.
void place_mouse_script(const std::string& path);

// Empty when the script that key 5 loads is in place: written whole now, or
// before. A script that could not be written at load is tried again, where
// the load placed it (or, with no folder at load, in the temporary folder
// of now); otherwise why it is not there.
std::string ready_mouse_script();

// The file that key 5's binding loads: the script as Korvel wrote it whole.
// Fixed once written, whatever set_path_temp says later, so that the binding
// never names a file Korvel did not write. Empty until then.
std::string bound_mouse_script_path();

}  // namespace KORVEL

#endif
