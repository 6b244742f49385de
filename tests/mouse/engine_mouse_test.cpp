// The mouse session from C++: a KORVEL::Plot, its value queries reading the
// marked points, command_arrow and command_label drawing at them. The test's
// TMPDIR is a folder of its own (set by CTest), so the exchange file is too.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <korvel/korvel.h>

#include "mouse_flow.h"

using namespace korvel_mouse;

namespace {

// The session's steps through the plot.
PlotDriver driver_of(KORVEL::Plot& gp) {
    PlotDriver plot;
    plot.command = [&gp](const std::string& line) { gp.command(line.c_str()); };
    plot.read_points = [&gp] {
        std::vector<double> v = gp.get_value_double({"mouse_x_a", "mouse_y_a", "mouse_x_b", "mouse_y_b"});
        MousePoints m;
        m.defined = v.size() == 4 && v[2] != KORVEL::no_value_number;
        if (m.defined) m.xa = v[0], m.ya = v[1], m.xb = v[2], m.yb = v[3];
        return m;
    };
    plot.draw_arrow_and_label = [&gp] {
        const double mouse = KORVEL::no_value_number;
        gp.command_arrow(1, "head filled lw 2 lc rgb '#0000ff'", mouse, mouse, mouse, mouse);
        gp.command_label("second", 1, "", mouse, mouse);
    };
    return plot;
}

}  // namespace

TEST(EngineMouse, ValueQueriesReadTheClickedPoints) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    const std::string folder = KORVEL::get_path_temp();
    KORVEL::Plot gp(false, 600, 400);
    ASSERT_NE(gp.get_FILE(), nullptr);
    PlotDriver plot = driver_of(gp);
    run_mouse_session(plot, folder);
}

// A temporary folder named after the load that holds someone's own
// mouse_keep_1.gnu, one that runs a shell command: pressing 5 runs Korvel's
// script, written at load, so the points are marked and the planted
// command never runs.
TEST(EngineMouse, KeyFiveRunsKorvelsScriptAfterTheFolderChanges) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    namespace fs = std::filesystem;
    const std::string at_load = KORVEL::get_path_temp();
    const fs::path shared = fs::path(at_load) / ("shared-" + std::to_string(::getpid()));
    fs::create_directories(shared);
    const fs::path marker = shared / "planted-script-ran";
    std::ofstream(shared / "mouse_keep_1.gnu") << "system 'touch " << marker.string() << "'\n";
    KORVEL::set_path_temp(shared.string() + "/");
    {
        KORVEL::Plot gp(false, 600, 400);
        PlotDriver plot = driver_of(gp);
        run_mouse_session(plot, shared.string() + "/");
    }
    KORVEL::set_path_temp(at_load);
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(shared);
}
