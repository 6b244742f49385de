// B4, the waits: every value query costs one wait of a second, however many
// names it asks for; the working folder is read once and then cached until it
// changes; a PlotVec into a file waits only while the folder is unknown; no
// other operation sleeps. Each operation runs against real gnuplot, and the
// benchmark counts the sleeps it asks of the C library (sleep_counter.cpp)
// and times it.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <korvel/korvel.h>

#include "harness.h"
#include "sleep_counter.h"
#include "temp_dir.h"
#include "workbook.h"

using namespace korvel_bench;

namespace {

constexpr double one_wait = 1.0;  // seconds: the fixed wait of a value query

bool all_met = true;

// Runs one operation, counts its sleeps, and prints its row.
void expect_waits(const std::string& what, long expected, const std::function<bool()>& operation) {
    const SleepCount before = sleeps_so_far();
    const auto start = Clock::now();
    const bool answered = operation();
    const double seconds = seconds_since(start);
    const SleepCount after = sleeps_so_far();
    const long waits = after.calls - before.calls;
    // A wait is a second; anything else must be quick, or it sleeps some
    // other way than the counted ones.
    const bool in_time = expected == 0 ? seconds < 0.2 : std::fabs(seconds / (one_wait * expected) - 1.0) < 0.15;
    const bool met = answered && waits == expected && in_time;
    all_met = all_met && met;
    print_row({what, std::to_string(waits) + " (" + fixed(after.seconds - before.seconds, 2) + " s asked)",
               std::to_string(expected), fixed(seconds / one_wait, 3),
               verdict(met) + (answered ? "" : ", wrong answer")});
}

std::vector<std::string> variable_names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("v" + std::to_string(i));
    }
    return names;
}

// v_i = i * 0.5 for every name, as one command line.
std::string define_all(const std::vector<std::string>& names) {
    std::string line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        line += names[i] + " = " + std::to_string(i + 1) + " * 0.5; ";
    }
    return line;
}

bool query_answers(KORVEL::Plot& plot, const std::vector<std::string>& names) {
    std::vector<const char*> raw;
    for (const std::string& n : names) {
        raw.push_back(n.c_str());
    }
    const std::vector<double> values = plot.get_value_double(raw);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != static_cast<double>(i + 1) * 0.5) {
            return false;
        }
    }
    return values.size() == names.size();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    TempDir dir;
    // gnuplot starts in this folder; the exchange file is private to the run.
    if (::chdir(dir.path().c_str()) != 0) {
        return 1;
    }
    KORVEL::set_path_temp(dir.folder());
    const std::string sub = dir.folder() + "moved/";
    std::filesystem::create_directory(sub);

    print_header("B4 waits: value queries wait once, the folder is cached, nothing else sleeps",
                 {"operation", "sleeps counted", "expected", "time / 1.0 s", "verdict"});
    const std::vector<double> none;
    const std::vector<double> three = {1, 2, 3};
    {
        KORVEL::Plot* made = nullptr;
        expect_waits("Plot() starts gnuplot", 0, [&] { return (made = new KORVEL::Plot())->get_FILE() != nullptr; });
        KORVEL::Plot& plot = *made;
        const std::vector<std::string> hundred = variable_names(100);
        expect_waits("command (100 assignments)", 0, [&] {
            plot.command("set terminal pngcairo").command("set output '/dev/null'").command(define_all(hundred).c_str());
            return true;
        });
        for (const int count : {1, 10, 100}) {
            if (options.quick && count > 1) {
                break;
            }
            const std::vector<std::string> names(hundred.begin(), hundred.begin() + count);
            expect_waits("get_value_double, " + std::to_string(count) + " name" + (count > 1 ? "s" : ""), 1,
                         [&] { return query_answers(plot, names); });
        }
        expect_waits("get_current_dir, first call", 1, [&] { return plot.get_current_dir() == dir.folder(); });
        expect_waits("get_current_dir, again", 0, [&] { return plot.get_current_dir() == dir.folder(); });
        if (!options.quick) {
            expect_waits("command_cd into another folder", 1, [&] {
                plot.command_cd(("cd '" + sub + "'").c_str());
                return true;
            });
            expect_waits("get_current_dir after the folder changed", 0, [&] { return plot.get_current_dir() == sub; });
            expect_waits("plot_Vectors inline (after plot '-')", 0, [&] {
                plot.command("plot '-' with dots").plot_Vectors(nullptr, three, three, none, none, none, none);
                return true;
            });
            expect_waits("command_arrow, command_label", 0, [&] {
                plot.command_arrow(1, "", 0, 0, 1, 1).command_label("x", 1, "", 0.5, 0.5);
                return true;
            });
        }
        expect_waits("~Plot() closes gnuplot", 0, [&] {
            delete made;
            return true;
        });
    }
    {
        Workbook book;
        std::string handle;
        auto call = [&](const std::string& function, std::vector<xlhost::Value> args) {
            args.insert(args.begin(), text(handle));
            handle = book.call(function, args);
            return handle.rfind("Plot@", 0) == 0;
        };
        const xlhost::Value column = xlhost::Value::number_column(three);
        expect_waits("PlotCreate", 0, [&] { return (handle = book.call("PlotCreate")).rfind("Plot@", 0) == 0; });
        call("PlotCommand", {text("set terminal pngcairo")});
        call("PlotCommand", {text("set output '/dev/null'")});
        expect_waits("PlotVec into a file, folder unknown", 1,
                     [&] { return call("PlotVec", {text("b4.dat"), column}); });
        expect_waits("PlotVec into a file, folder known", 0, [&] { return call("PlotVec", {text("b4.dat"), column}); });
        if (!options.quick) {
            expect_waits("PlotCurrentDir, folder known", 0,
                         [&] { return book.call("PlotCurrentDir", {text(handle)}) == dir.folder(); });
            expect_waits("PlotCommand with a cd (the folder changes)", 1,
                         [&] { return call("PlotCommand", {text("cd '" + sub + "'")}); });
            expect_waits("PlotVec into a file after the cd", 0, [&] {
                return call("PlotVec", {text("b4.dat"), column}) && std::filesystem::exists(sub + "b4.dat");
            });
            call("PlotCommand", {text("mouse_x_a = 1; mouse_y_a = 1; mouse_x_b = 2; mouse_y_b = 2")});
            expect_waits("PlotCommand, PlotVec inline, PlotCommand_arrow, PlotCommand_label", 0, [&] {
                return call("PlotCommand", {text("plot '-' with dots")}) && call("PlotVec", {xlhost::Value::missing(), column}) &&
                       call("PlotCommand_arrow", {}) && call("PlotCommand_label", {xlhost::Value::number(1), text("x")});
            });
            expect_waits("PlotRemove", 0, [&] { return book.call("PlotRemove", {text(handle)}).find("removed") != std::string::npos; });
        }
        book.host().check();
    }
    print_row({"all of the above", "", "", "", verdict(all_met)});
    return 0;
}
