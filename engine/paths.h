#ifndef KORVEL_ENGINE_PATHS_H
#define KORVEL_ENGINE_PATHS_H

// The engine's own view of the process-wide path settings.

#include <string>

namespace KORVEL {

// get_path_temp() followed by "mouse_keep_1.gnu", formed anew on each call.
std::string mouse_script_path();

// Sets path_temp from the system and writes the mouse script there; returns 1.
int initialize_at_load();

}  // namespace KORVEL

#endif
