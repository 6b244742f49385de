#include "engine/paths.h"

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "platform/default_gnuplot.h"
#include "platform/load_hook.h"
#include "platform/temp_folder.h"

namespace KORVEL {

namespace {

// Function-local statics: they exist before their first use, whichever
// translation unit's initialiser happens to run first.
std::string& path_exe() {
    static std::string value = platform::default_gnuplot_command();
    return value;
}

std::string& path_temp() {
    static std::string value;
    return value;
}

}  // namespace

void set_path_exe(const std::string& path) { path_exe() = path; }

std::string get_path_exe() { return path_exe(); }

void set_path_temp(const std::string& folder) { path_temp() = folder; }

std::string get_path_temp() { return path_temp(); }

int get_version() { return 1; }

std::string mouse_script_path() { return get_path_temp() + "mouse_keep_1.gnu"; }

int initialize_at_load() {
    path_temp() = platform::system_temp_folder();
    // Without a private folder the script would land in whatever folder the
    // host runs in, where another user might have planted a file of that name
    // that gnuplot would load on key 5; write it only into the private folder.
    if (!path_temp().empty()) {
        write_mouse_script(mouse_script_path());
    }
    return 1;
}

int Plot::initialization_var = platform::run_at_load(&initialize_at_load);

}  // namespace KORVEL
