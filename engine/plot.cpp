/*
 * Passes the calls of a Plot on to its PlotCore, which runs the gnuplot session and does the work.
 * With a null core, commands do nothing, texts come back empty and queries give no-value results.
 * The single-name queries go through the list versions and take the first entry.
 */
#include "engine/korvel.h"

#include "engine/plot_core.h"
#include "engine/text_or_empty.h"

namespace KORVEL {

Plot::Plot(const bool& keep, const int& width, const int& height)
    : pipe(nullptr), keep(keep), core(std::make_shared<PlotCore>(keep, width, height)) {}

// Wraps a session that already exists; keep is false here, whatever the core was made with.
Plot::Plot(std::shared_ptr<PlotCore> core) : pipe(nullptr), keep(false), core(std::move(core)) {}

// Copies share one core, and so one gnuplot; the core is destroyed with its last owner.
Plot::Plot(const Plot& other) = default;
Plot& Plot::operator=(const Plot& other) = default;
Plot::~Plot() = default;

// The stream is fetched only when a caller asks for it: Korvel's own writes
// do not need it, and once the caller may write past the core, the core can
// no longer hold inline data.
FILE* Plot::get_FILE() {
    if (pipe == nullptr && core) {
        pipe = core->input_stream();
    }
    return pipe;
}

std::string Plot::end_reason() { return core ? core->end_reason() : std::string(); }

std::string Plot::input_state() { return core ? core->input_state() : std::string(); }

Plot& Plot::command(const char* text) {
    if (core) {
        core->command(text_or_empty(text));
    }
    return *this;
}

Plot& Plot::command_cd(const char* text) {
    if (core) {
        core->command_cd(text_or_empty(text));
    }
    return *this;
}

void Plot::set_current_dir() {
    if (core) {
        core->read_current_dir();
    }
}

std::string Plot::get_current_dir() {
    // A core that cannot learn the folder throws before the assignment, so current_dir then keeps
    // its earlier value.
    current_dir = core ? core->current_dir() : std::string();
    return current_dir;
}

std::string Plot::messages() { return core ? core->messages() : std::string(); }

std::string Plot::peek_messages() { return core ? core->peek_messages() : std::string(); }

std::vector<std::string> Plot::get_value_string(const std::vector<const char*>& names, const char* format) {
    // Without a core there is still one entry per name, which front() in the single-name overload
    // needs.
    return core ? core->query_strings(names, format) : std::vector<std::string>(names.size(), no_value_text);
}

std::string Plot::get_value_string(const char* name, const char* format) {
    return get_value_string(std::vector<const char*>{name}, format).front();
}

std::vector<double> Plot::get_value_double(const std::vector<const char*>& names) {
    return core ? core->query_numbers(names) : std::vector<double>(names.size(), no_value_number);
}

double Plot::get_value_double(const char* name) { return get_value_double(std::vector<const char*>{name}).front(); }

}  // namespace KORVEL
