// Drawing in real wxt windows: inline data, arrows and labels, and the mouse
// script that key 5 loads. Needs a display (run under xvfb-run); the mouse
// test also needs xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/paths.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The id of the visible window with this title, waiting for it to appear.
std::string find_window(const std::string& title, const fs::path& scratch) {
    const fs::path answer = scratch / "window-id.txt";
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (run("xdotool search --onlyvisible --name '" + title + "' > '" + answer.string() + "' 2>/dev/null")) {
            std::string id = read_file(answer);
            id = id.substr(0, id.find('\n'));
            if (!id.empty()) {
                return id;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

// Clicks at (x, y) inside the window and presses 5 there.
void mark_point(const std::string& window, int x, int y) {
    run("xdotool windowfocus --sync " + window + " mousemove --window " + window + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("xdotool windowfocus --sync " + window + " key 5");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace

// Key 5 loads the mouse script: after two clicks, each followed by 5, the a
// point holds the first click and the b point the second, and the arrow and
// label commands accept the mouse variables.
TEST(Window, ClicksAndKeyFiveRecordTwoPoints) {
    if (std::getenv("DISPLAY") == nullptr || !run("command -v xdotool >/dev/null")) {
        GTEST_SKIP() << "needs a display and xdotool (run under xvfb-run)";
    }
    PrivateTempFolder temp;
    write_mouse_script(mouse_script_path());
    const std::string title = "korvel-mouse-test-" + std::to_string(getpid());
    const double m = no_value_number;

    Plot plot(false, 500, 400);
    plot.command(("set terminal wxt 0 size 500,400 title '" + title + "'").c_str());
    plot.command("set xrange [0:10]").command("set yrange [0:10]").command("plot x notitle");
    const std::string window = find_window(title, temp.path());
    ASSERT_FALSE(window.empty()) << "no gnuplot window appeared";

    mark_point(window, 150, 120);
    mark_point(window, 350, 300);
    plot.command("reset errors");
    plot.command_arrow(-1, "", m, m, m, m).command_label("marked", -1, "", m, m);
    plot.command("mark_errors = GPVAL_ERRNO");

    const std::vector<double> v =
        plot.get_value_double({"mouse_x_a", "mouse_y_a", "mouse_x_b", "mouse_y_b", "mark_errors"});
    ASSERT_EQ(v.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(v[i], no_value_number) << "mouse variable " << i << " not set";
    }
    EXPECT_LT(v[0], v[2]);  // the first click is left of the second
    EXPECT_GT(v[1], v[3]);  // and above it
    EXPECT_EQ(v[4], 0);     // the arrow and label at the mouse variables were accepted
}

// Inline data, arrows and labels at numbers and at mouse variables, drawn in
// a wxt window; every line must be accepted without a gnuplot error.
TEST(Window, InlineDataArrowsAndLabels) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "the wxt terminal needs a display (run under xvfb-run)";
    }
    PrivateTempFolder temp;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double m = no_value_number;
    Plot plot(false, 400, 300);
    plot.command("reset errors");
    plot.command("stats '-' using 1:2 nooutput");
    plot.plot_Vectors(nullptr, {1, 2, 3, 4, 5}, {10, 20, 30, inf, nan}, none, none, none, none);
    plot.command("stats_errors = GPVAL_ERRNO");
    plot.command("plot '-' using 1:2 with lines title 'curve', '-' using 1:2:3 with yerrorbars title 'points'");
    plot.plot_Vectors(nullptr, {1, 2, 3}, {10, 20, 30}, none, none, none, none);
    plot.plot_Vectors(nullptr, {1, 2, 3}, {12, 18, 33}, {1, 2, 1}, none, none, none);
    plot.command_arrow(1, "", 1, 10, 3, 30).command_label("Peak\\nhere", 1, "", 2, 20);
    plot.command("mouse_x_a = 1.5; mouse_y_a = 15; mouse_x_b = 2.5; mouse_y_b = 25");
    plot.command_arrow(-1, "", m, m, m, m).command_label("marked", -1, "center", m, m);
    plot.command("draw_errors = GPVAL_ERRNO");

    EXPECT_EQ(plot.get_value_double({"STATS_records", "STATS_invalid", "stats_errors", "draw_errors"}),
              (std::vector<double>{4, 1, 0, 0}));
    EXPECT_EQ(plot.get_value_string("GPVAL_TERM", "s"), "wxt");
}

// During `pause mouse` gnuplot reads nothing: queries give their no-answer
// results at once instead of waiting, and answer again once a click has
// ended the pause.
TEST(Window, QueriesWaitForNoMousePause) {
    if (std::getenv("DISPLAY") == nullptr || !run("command -v xdotool >/dev/null")) {
        GTEST_SKIP() << "needs a display and xdotool (run under xvfb-run)";
    }
    PrivateTempFolder temp;
    const std::string title = "korvel-pause-test-" + std::to_string(getpid());
    Plot plot(false, 400, 300);
    plot.command(("set terminal wxt 0 size 400,300 title '" + title + "'").c_str());
    plot.command("plot x notitle");
    const std::string window = find_window(title, temp.path());
    ASSERT_FALSE(window.empty()) << "no gnuplot window appeared";
    plot.command("k = 1");
    ASSERT_EQ(plot.get_value_double("k"), 1);

    plot.command("pause mouse button1");
    plot.command("k = 2");
    EXPECT_EQ(plot.input_state(), "in pause mouse");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plot.get_value_double("k"), no_value_number);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    run("xdotool windowfocus --sync " + window + " mousemove --window " + window + " 200 150 click 1");
    double k = no_value_number;
    for (int i = 0; i < 100 && k != 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        k = plot.get_value_double("k");
    }
    EXPECT_EQ(k, 2);
    EXPECT_EQ(plot.input_state(), "");
}
