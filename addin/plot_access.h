#ifndef KORVEL_ADDIN_PLOT_ACCESS_H
#define KORVEL_ADDIN_PLOT_ACCESS_H

// How the functions that take a handle reach its plot.

#include <string>

#include <boost/shared_ptr.hpp>

#include "registry/plot_registry.h"

namespace KORVEL {

// The cell text for a plot whose gnuplot never started: returned, not thrown.
inline constexpr const char pipe_missing_text[] = "#Err: Plot proble NULL pointer";

// Resolves handle (throwing not_found + handle when it names no plot) and,
// if the plot has a pipe, returns act(plot, target); otherwise
// pipe_missing_text, without calling act. The plot is borrowed for the call.
template <class Act>
std::string with_plot(const std::string& handle, const std::string& not_found, Act&& act) {
    const ResolvedHandle target = plot_registry().resolve_handle(handle, not_found);
    const boost::shared_ptr<Plot> plot = target.entry->plot;
    if (plot->get_FILE() == nullptr) {
        return pipe_missing_text;
    }
    return act(*plot, target);
}

// The target's next handle, with the name and key its handle carried.
inline std::string next_handle_of(const ResolvedHandle& target) {
    return PlotRegistry::next_handle(*target.entry, target.name, target.key);
}

}  // namespace KORVEL

#endif
