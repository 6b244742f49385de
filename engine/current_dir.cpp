#include "engine/korvel.h"
#include "engine/text_routines.h"
#include "engine/user_texts.h"
#include "platform/path_separator.h"

namespace KORVEL {

void Plot::set_current_dir() {
    // The folder's name as gnuplot holds it, blanks and all: no shell echo
    // stands in between any more to add one.
    current_dir = get_value_string("GPVAL_PWD", "s");
    if (current_dir.empty() || current_dir == no_value_text) {
        return;
    }
    const char separator = platform::path_separator();
    if (current_dir.back() != separator) {
        current_dir += separator;
    }
}

std::string Plot::get_current_dir() {
    // The folder is cached because every read of it costs a round trip to gnuplot.
    if (current_dir.empty() || current_dir == no_value_text) {
        set_current_dir();
    }
    if (current_dir.empty() || current_dir == no_value_text) {
        throw std::string(folder_unknown_error);
    }
    return current_dir;
}

}  // namespace KORVEL
