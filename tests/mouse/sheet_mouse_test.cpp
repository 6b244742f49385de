// The mouse session from a worksheet: the add-in in the Excel host emulator,
// PlotCreate / PlotCommand to plot, PlotCommand_arrow / PlotCommand_label to
// draw at the clicked points.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "mouse_flow.h"
#include "tests/support/text_file.h"
#include "x11_driver.h"

using namespace korvel_mouse;
using xlhost::Value;

TEST(SheetMouse, ArrowAndLabelFollowTheClickedPoints) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    char tmpl[] = "/tmp/korvel-mouse-sheet-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string folder = tmpl;
    // The library reads TMPDIR when it loads: its mouse script then lives in
    // this test's own folder.
    setenv("TMPDIR", folder.c_str(), 1);

    xlhost::Host host(KORVEL_LIBRARY, xlhost::Mode::excel12);
    ASSERT_EQ(host.auto_open(), 1);
    host.set_caller(xlhost::Caller::cell(0x12345678, 1, 1));
    std::string handle;
    auto take = [&](const Value& v) {
        ASSERT_EQ(v.kind(), Value::Kind::text) << v.describe();
        ASSERT_EQ(v.text_value().rfind("Mouse@B2_896@", 0), 0u) << v.describe();
        handle = v.text_value();
    };
    take(host.call("PlotCreate", {Value::text("Mouse"), Value::missing(), Value::number(600), Value::number(400)}));

    PlotDriver plot;
    plot.command = [&](const std::string& line) {
        take(host.call("PlotCommand", {Value::text(handle), Value::text(line)}));
    };
    // No value query reaches a worksheet plot from outside, so gnuplot prints
    // the variables into a file of the test's folder, as the queries do.
    plot.read_points = [&] {
        const std::string file = folder + "/mouse.txt";
        std::remove(file.c_str());
        plot.command("set print '" + file + "'");
        plot.command(
            "print exists(\"mouse_x_b\") ? sprintf(\"%.6f %.6f %.6f %.6f\", mouse_x_a, mouse_y_a, "
            "mouse_x_b, mouse_y_b) : \"none\"");
        plot.command("set print");
        std::string answer;
        EXPECT_TRUE(poll_until(20, [&] {
            answer = korvel_test::read_file(file);
            return answer.find('\n') != std::string::npos;
        })) << "gnuplot never answered";
        MousePoints m;
        m.defined = std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &m.xa, &m.ya, &m.xb, &m.yb) == 4;
        return m;
    };
    plot.draw_arrow_and_label = [&] {
        take(host.call("PlotCommand_arrow",
                       {Value::text(handle), Value::number(1), Value::text("head filled lw 2 lc rgb '#0000ff'")}));
        take(host.call("PlotCommand_label", {Value::text(handle), Value::number(1), Value::text("second")}));
    };

    run_mouse_session(plot, folder);
    host.check();
    if (!::testing::Test::HasFailure())
        std::system(("rm -rf '" + folder + "'").c_str());
    else
        std::fprintf(stderr, "kept %s (screenshots) for inspection\n", folder.c_str());
}
