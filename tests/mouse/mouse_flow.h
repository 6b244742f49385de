#ifndef KORVEL_TESTS_MOUSE_MOUSE_FLOW_H
#define KORVEL_TESTS_MOUSE_MOUSE_FLOW_H

// What a user does at a gnuplot window, whichever way the plot is driven:
// plot on known axes, click a first point and press 5, click a second point
// and press 5, then have an arrow and a label drawn at the marked points.

#include <functional>
#include <string>

namespace korvel_mouse {

struct MousePoints {
    bool defined = false;  // false until the first point has been marked
    double xa = 0, ya = 0, xb = 0, yb = 0;
};

// How one kind of caller drives its plot.
struct PlotDriver {
    std::function<void(const std::string& line)> command;  // one gnuplot command line
    std::function<MousePoints()> read_points;              // gnuplot's mouse_x_a .. mouse_y_b
    std::function<void()> draw_arrow_and_label;            // arrow between, label at the latest point
};

// Runs the whole session with GoogleTest assertions; screenshots go to `folder`.
void run_mouse_session(PlotDriver& plot, const std::string& folder);

}  // namespace korvel_mouse

#endif
