#ifndef KORVEL_ENGINE_MOUSE_SCRIPT_H
#define KORVEL_ENGINE_MOUSE_SCRIPT_H

#include <string>

namespace KORVEL {

// The 15 lines of the script that key 5 of every gnuplot window loads: it
// moves the last marked point to mouse_x_a/mouse_y_a (and the second axes'
// to mouse_x2_a/mouse_y2_a) and stores the newest click as the b point.
extern const char* const mouse_script_lines[15];

// Writes the script to path from scratch, refusing to follow a symlink.
// Failures are silent: gnuplot then reports the missing file on key 5.
void write_mouse_script(const std::string& path);

}  // namespace KORVEL

#endif
