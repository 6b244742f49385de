#ifndef KORVEL_ENGINE_PLOT_INTERNALS_H
#define KORVEL_ENGINE_PLOT_INTERNALS_H

// What the library's own layers (registry, add-in) see of a Plot beyond its
// exported interface.

#include "engine/gnuplot_process.h"
#include "engine/korvel.h"

namespace KORVEL {

struct PlotInternals {
    // The plot's gnuplot; null only for a moved-from or never-built object.
    static GnuplotProcess* process(Plot& plot) { return plot.process.get(); }
};

}  // namespace KORVEL

#endif
