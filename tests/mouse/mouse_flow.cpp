#include "mouse_flow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "x11_driver.h"

namespace korvel_mouse {

namespace {
// The plot's axes run from 0 to 10 both ways.
constexpr double axis_max = 10;
}  // namespace

void run_mouse_session(PlotDriver& plot, const std::string& folder) {
    // A known frame: axes 0..10 inside margins fixed on the screen, a red
    // border to find in screenshots, and a title no other window has.
    const std::string title = "korvel-mouse-" + std::to_string(getpid());
    plot.command("set terminal wxt 0 size 600,400 position 640,520 title '" + title + "'");
    plot.command(
        "set lmargin at screen 0.1; set rmargin at screen 0.9; set tmargin at screen 0.9; set bmargin at screen 0.1");
    plot.command("set xrange [0:10]; set yrange [0:10]; unset key");
    plot.command("set border lw 1 lc rgb '#ff0000'");
    plot.command("plot x lc rgb '#00a000'");

    const std::string window = find_window(title, 30);
    ASSERT_FALSE(window.empty()) << "no gnuplot window titled " << title;
    Frame frame;
    Picture shot;
    ASSERT_TRUE(poll_until(30, [&] {
        shot = screenshot(window, folder + "/shot.ppm");
        return find_red_frame(shot, frame);
    })) << "the plot never showed its border";
    // The margins put the border at 10% and 90% of the 600 x 400 canvas.
    ASSERT_NEAR(frame.right - frame.left, 480, 3);
    ASSERT_NEAR(frame.bottom - frame.top, 320, 3);
    const double px_per_x = (frame.right - frame.left) / axis_max;
    const double px_per_y = (frame.bottom - frame.top) / axis_max;

    struct Point {
        double x, y;
        int px, py;
    };
    // The pixel nearest to (x, y), and the plot point that pixel stands for.
    auto at = [&](double x, double y) {
        const int px = int(std::lround(frame.left + x * px_per_x)), py = int(std::lround(frame.bottom - y * px_per_y));
        return Point{(px - frame.left) / px_per_x, (frame.bottom - py) / px_per_y, px, py};
    };
    const Point first = at(2.5, 3), second = at(7.5, 7);

    click_and_press(window, first.px, first.py, "5");
    MousePoints m;
    ASSERT_TRUE(poll_until(20, [&] {
        m = plot.read_points();
        return m.defined;
    })) << "pressing 5 never marked the first point";
    const double first_xb = m.xb;

    click_and_press(window, second.px, second.py, "5");
    ASSERT_TRUE(poll_until(20, [&] {
        m = plot.read_points();
        return m.defined && m.xb != first_xb;
    })) << "pressing 5 never marked the second point";

    // A pixel and a half: wxt's mouse y = 0 lies about 1.1 pixels below the
    // row it draws the bottom border on (checked here), so one pixel alone
    // would fail on gnuplot's own offset.
    const double tol_x = 1.5 / px_per_x, tol_y = 1.5 / px_per_y;
    EXPECT_NEAR(m.xa, first.x, tol_x);
    EXPECT_NEAR(m.ya, first.y, tol_y);
    EXPECT_NEAR(m.xb, second.x, tol_x);
    EXPECT_NEAR(m.yb, second.y, tol_y);

    const Picture before = screenshot(window, folder + "/before.ppm");
    plot.draw_arrow_and_label();

    // Between the points, away from their ends, the arrow's shaft must show.
    const int x0 = first.px + 20, x1 = second.px - 20, y0 = second.py + 15, y1 = first.py - 15;
    int changed = 0;
    Picture after;
    EXPECT_TRUE(poll_until(20,
                           [&] {
                               after = screenshot(window, folder + "/after.ppm");
                               changed = count_changed(before, after, x0, y0, x1, y1);
                               return changed > 100;
                           }))
        << "the region between the points changed in " << changed << " pixels";
    // The label starts at the latest point and runs to its right.
    EXPECT_TRUE(poll_until(10, [&] {
        after = screenshot(window, folder + "/after.ppm");
        return count_changed(before, after, second.px, second.py - 12, second.px + 80, second.py + 12) > 20;
    })) << "no label at the second point";
}

}  // namespace korvel_mouse
