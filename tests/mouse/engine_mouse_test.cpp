// The mouse session from C++: a KORVEL::Plot, its value queries reading the
// marked points, command_arrow and command_label drawing at them. The test's
// TMPDIR is a folder of its own (set by CTest), so the exchange file is too.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <korvel/korvel.h>

#include "mouse_flow.h"

using namespace korvel_mouse;

TEST(EngineMouse, ValueQueriesReadTheClickedPoints) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    const std::string folder = KORVEL::get_path_temp();
    KORVEL::Plot gp(false, 600, 400);
    ASSERT_NE(gp.get_FILE(), nullptr);

    PlotDriver plot;
    plot.command = [&](const std::string& line) { gp.command(line.c_str()); };
    plot.read_points = [&] {
        std::vector<double> v = gp.get_value_double({"mouse_x_a", "mouse_y_a", "mouse_x_b", "mouse_y_b"});
        MousePoints m;
        m.defined = v.size() == 4 && v[2] != KORVEL::no_value_number;
        if (m.defined) m.xa = v[0], m.ya = v[1], m.xb = v[2], m.yb = v[3];
        return m;
    };
    plot.draw_arrow_and_label = [&] {
        const double mouse = KORVEL::no_value_number;
        gp.command_arrow(1, "head filled lw 2 lc rgb '#0000ff'", mouse, mouse, mouse, mouse);
        gp.command_label("second", 1, "", mouse, mouse);
    };
    run_mouse_session(plot, folder);
}
