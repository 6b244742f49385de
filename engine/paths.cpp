#include "engine/paths.h"

#include <mutex>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "platform/default_gnuplot.h"
#include "platform/load_hook.h"
#include "platform/temp_folder.h"

namespace KORVEL {

namespace {

// The two settings and their lock. A function-local static: it exists
// before its first use, whichever translation unit's initialiser happens to
// run first. Any thread may set a path while another's Plot starts and
// reads them, so both go through the lock, and readers get copies.
struct PathSettings {
    std::mutex lock;
    std::string exe = platform::default_gnuplot_command();
    std::string temp;
};

PathSettings& path_settings() {
    static PathSettings settings;
    return settings;
}

}  // namespace

void set_path_exe(const std::string& path) {
    PathSettings& settings = path_settings();
    const std::lock_guard<std::mutex> held(settings.lock);
    settings.exe = path;
}

std::string get_path_exe() {
    PathSettings& settings = path_settings();
    const std::lock_guard<std::mutex> held(settings.lock);
    return settings.exe;
}

void set_path_temp(const std::string& folder) {
    PathSettings& settings = path_settings();
    const std::lock_guard<std::mutex> held(settings.lock);
    settings.temp = folder;
}

std::string get_path_temp() {
    PathSettings& settings = path_settings();
    const std::lock_guard<std::mutex> held(settings.lock);
    return settings.temp;
}

// Fixed: programs that check the version expect 1 (see korvel.h).
int get_version() { return 1; }

std::string mouse_script_path() { return get_path_temp() + mouse_script_file_name; }

int initialize_at_load() {
    set_path_temp(platform::system_temp_folder());
    // Without a private folder the script would land in whatever folder the
    // host runs in, where another user might have planted a file of that name
    // that gnuplot would load on key 5; write it only into the private folder.
    if (!get_path_temp().empty()) {
        place_mouse_script(mouse_script_path());
    }
    return 1;
}

int Plot::initialization_var = platform::run_at_load(&initialize_at_load);

}  // namespace KORVEL
