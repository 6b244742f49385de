// The exact bytes a Plot sends, recorded by the gnuplot stand-in and compared
// with the golden files in tests/golden.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/value_query.h"
#include "tests/support/engine_support.h"
#include "tests/support/row_reference.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;

struct StreamCase {
    const char* name;
    int width;
    int height;
    const char* startup;
    const char* body;
    std::function<void(Plot&)> act;
};

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf_ = std::numeric_limits<double>::infinity();

const StreamCase stream_cases[] = {
    {"start-up, default size", 300, 200, "startup_300x200.txt", "empty.txt", [](Plot&) {}},
    {"start-up, 640 by 480", 640, 480, "startup_640x480.txt", "empty.txt", [](Plot&) {}},
    {"start-up, sizes sent as they come", -1, 0, "startup_nonpositive.txt", "empty.txt", [](Plot&) {}},
    {"commands, one empty", 300, 200, "startup_300x200.txt", "commands.txt",
     [](Plot& p) { p.command("set xrange [0:10]").command("").command("plot sin(x) title \"a\\\"b\""); }},
    {"arrows and labels", 300, 200, "startup_300x200.txt", "arrows_labels.txt",
     [](Plot& p) {
         const double m = no_value_number;
         p.command_arrow(-1, "", m, m, m, m)
             .command_arrow(3, "nohead", 1, 2.5, 3, 4)
             .command_label("Peak", -1, "", m, m)
             .command_label("Peak", 2, "center", 0.1, m)
             .command_arrow(0, "", 2, m, m, 5)
             .command_arrow(1, "lw 2", 1e-97, 0, -0.5, 1.0 / 3)
             .command_label("", 0, "", 1e-97, m)
             .command_label("a\\nb \"q", 1, "font ',8'", m, 2);
     }},
    {"inline data", 300, 200, "startup_300x200.txt", "vectors.txt",
     [](Plot& p) {
         p.plot_Vectors(nullptr, {1, 2}, {10, 20.5}, none, none, none, none)
             .plot_Vectors("", none, none, none, none, none, none)
             .plot_Vectors(nullptr, {1, 2, 3}, {4, 5, 6}, none, {7, 8, 9}, none, none)
             .plot_Vectors(nullptr, {2.5, -1.5}, {1e-7, -1e-7}, {1e20, 0}, {0.5, 1}, {-0.0, 123456.789}, {1e-6, 3})
             .plot_Vectors(nullptr, {inf_, -inf_, nan_, -nan_}, {1, 2, 3, 4}, none, none, none, none);
     }},
    {"data rows, small values and gaps", 300, 200, "startup_300x200.txt", "data_rows.txt",
     [](Plot& p) {
         const std::vector<std::vector<double>> c = data_rows_columns();
         p.plot_Vectors(nullptr, c[0], c[1], c[2], none, none, none);
     }},
    {"held inline plots and a redraw", 300, 200, "startup_300x200.txt", "held_inline.txt",
     [](Plot& p) {
         // Held until its blocks have come, then loaded: the stand-in logs
         // the loaded lines in place of the load.
         p.command("plot '-' using 1:2 with lines, '-' using 1:2");
         p.plot_Vectors(nullptr, {1, 2}, {3, 4}, none, none, none, none);
         p.plot_Vectors(nullptr, {5}, {6}, none, none, none, none);
         p.command("plot '-' title 'one'");
         p.plot_Vectors(nullptr, {1}, none, none, none, none, none);
         // No command waits: the last plot, which read one block, again.
         p.plot_Vectors(nullptr, {2}, none, none, none, none, none);
         // A line before the last block: the command goes down the pipe, then the line.
         p.command("plot '-', '-'");
         p.plot_Vectors(nullptr, {7}, none, none, none, none, none);
         p.command("e");
     }},
    {"value queries", 300, 200, "startup_300x200.txt", "query.txt",
     [](Plot& p) {
         p.get_value_string({"a", "we\"ird\\`name`", ""}, "s");
         p.get_value_double(std::vector<const char*>{"x"});
         EXPECT_TRUE(p.get_value_string(std::vector<const char*>{}, "s").empty());
     }},
};

}  // namespace

// The log with what differs from run to run written as the golden files
// write it: the temp folder's own location, the plot folder's fresh name and
// the query markers.
std::string as_in_golden(std::string log, const std::string& root) {
    for (std::size_t at = log.find(root); at != std::string::npos; at = log.find(root, at)) {
        log.replace(at, root.size(), "/korvel-golden/");
    }
    log = std::regex_replace(log, std::regex("plot-[A-Za-z0-9]{6}/"), "plot-XXXXXX/");
    return std::regex_replace(log, std::regex(query_marker_stem() + "-[0-9]+"), "MARKER");
}

TEST(GoldenStreams, ExactBytes) {
    const std::string loaded_script = bound_mouse_script_path();
    for (const StreamCase& c : stream_cases) {
        PrivateTempFolder temp;
        Standin standin(temp);
        // Folder texts with every character that needs care in gnuplot
        // quoting: one where the load put the mouse script, and the one
        // set_path_temp names afterwards, which the plot's folder follows
        // but key 5's binding does not.
        const std::string hostile = "O'Brien \"q\"\\";
        fs::create_directory(temp.path() / ("at load " + hostile));
        place_mouse_script(temp.folder() + "at load " + hostile + "/mouse_keep_1.gnu");
        fs::create_directory(temp.path() / hostile);
        set_path_temp(temp.folder() + hostile + "/");
        {
            Plot plot(false, c.width, c.height);
            c.act(plot);
        }  // closing the pipe waits for the stand-in to finish reading
        EXPECT_EQ(as_in_golden(standin.log(), temp.folder()), golden(c.startup) + golden(c.body)) << c.name;
    }
    place_mouse_script(loaded_script);
}
