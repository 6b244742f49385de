#ifndef KORVEL_REGISTRY_PLOT_ACCESS_H
#define KORVEL_REGISTRY_PLOT_ACCESS_H

// How the functions that take a handle reach its plot.

#include <string>

#include <boost/shared_ptr.hpp>

#include "registry/plot_registry.h"
#include "registry/registry_texts.h"

namespace KORVEL {

// Throws the not-reading error if a write of the current call gave up.
inline void check_gnuplot_reads(const PlotCore& core) {
    if (core.stalled_in_call()) {
        throw std::string(not_reading_error);
    }
}

// Resolves handle (throwing not_found + handle when it names no plot); if
// the plot's gnuplot never started, throws pipe_missing_text; if it has
// ended, throws "#Err: gnuplot has ended: " and the reason; otherwise
// returns act(core, target). A write of act's that gave up makes the call
// throw not_reading_error instead. The plot is borrowed for the call.
template <class Act>
std::string with_plot(const std::string& handle, const std::string& not_found, Act&& act) {
    const ResolvedHandle target = plot_registry().resolve_handle(handle, not_found);
    const std::shared_ptr<PlotCore> core = target.entry->core;
    if (!core->started()) {
        throw std::string(pipe_missing_text);
    }
    const std::string ended = core->end_reason();
    if (!ended.empty()) {
        throw gnuplot_ended_error + ended;
    }
    core->begin_call();
    try {
        std::string result = act(*core, target);
        check_gnuplot_reads(*core);
        return result;
    } catch (...) {
        check_gnuplot_reads(*core);
        throw;
    }
}

// The target's next handle, with the name and key its handle carried; the
// version stays where it was when a write of this call gave up.
inline std::string next_handle_of(const ResolvedHandle& target) {
    check_gnuplot_reads(*target.entry->core);
    return PlotRegistry::next_handle(*target.entry, target.name, target.key);
}

}  // namespace KORVEL

#endif
