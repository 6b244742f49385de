// korvel-demo: draws with real gnuplot through KORVEL::Plot.
//
//   korvel-demo [OUTPUT_FOLDER]     (default: out/demo)
//
// Writes curve.png (two curves handed over as inline columns) and data.png
// (a data file in gnuplot's working folder, with an arrow and a label at given
// coordinates) into OUTPUT_FOLDER, so it draws on a machine without a display
// too. With a display it also leaves an interactive gnuplot window open.

#include <korvel/korvel.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A folder text for a single-quoted gnuplot string.
std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

struct Curves {
    std::vector<double> x, sine, damped, error;
};

Curves make_curves() {
    Curves c;
    for (int i = 0; i <= 200; ++i) {
        const double x = i * 0.05;
        c.x.push_back(x);
        c.sine.push_back(std::sin(x));
        c.damped.push_back(std::exp(-x / 4) * std::cos(2 * x));
        c.error.push_back(0.05 + 0.02 * std::sin(3 * x));
    }
    return c;
}

void draw_pictures(KORVEL::Plot& plot, const Curves& c) {
    const std::vector<double> none;
    plot.command("set terminal pngcairo size 800,500 enhanced font 'Sans,10'");
    plot.command("set output 'curve.png'");
    plot.command("set title 'Two columns as inline data'");
    plot.command("plot '-' using 1:2 with lines lw 2 title 'sin(x)', '-' using 1:2 with lines lw 2 title 'damped'");
    plot.plot_Vectors(nullptr, c.x, c.sine, none, none, none, none);
    plot.plot_Vectors(nullptr, c.x, c.damped, none, none, none, none);
    plot.command("set output");

    // Every 8th point as a data file with error bars, next to gnuplot's own folder.
    Curves sparse;
    for (std::size_t i = 0; i < c.x.size(); i += 8) {
        sparse.x.push_back(c.x[i]);
        sparse.damped.push_back(c.damped[i]);
        sparse.error.push_back(c.error[i]);
    }
    plot.plot_Vectors("damped.dat", sparse.x, sparse.damped, sparse.error, none, none, none);

    // Arrows and labels redraw the last plot at once; that redraw is not
    // wanted as a picture, so it goes nowhere.
    plot.command("set output '/dev/null'");
    plot.command_arrow(1, "head filled lw 2 lc rgb 'red'", 3.0, 0.9, 1.6, 0.1);
    plot.command_label("first minimum", 1, "left tc rgb 'red'", 3.05, 0.95);
    plot.command("set output 'data.png'");
    plot.command("set title 'A data file in gnuplot''s working folder'");
    plot.command(
        "plot 'damped.dat' using 1:2:3 with yerrorbars pt 7 title 'damped.dat', "
        "exp(-x/4)*cos(2*x) with lines dt 2 title 'model'");
    plot.command("set output");
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argc > 1 ? argv[1] : "out/demo");
    fs::create_directories(out);
    const Curves curves = make_curves();
    try {
        KORVEL::Plot plot(false, 800, 500);
        plot.command_cd(("cd " + single_quoted(out.string())).c_str());
        std::cout << "gnuplot works in " << plot.get_current_dir() << "\n";
        draw_pictures(plot, curves);

        if (std::getenv("DISPLAY") != nullptr) {
            // keep: the window stays after this program ends.
            KORVEL::Plot window(true, 640, 400);
            window.command("set title 'Korvel demo: click, press 5, twice'");
            window.command("plot '-' using 1:2 with lines lw 2 title 'sin(x)'");
            window.plot_Vectors(nullptr, curves.x, curves.sine, {}, {}, {}, {});
            window.command_label("peak", 1, "center", 1.5708, 1.08);
        }
    } catch (const std::string& error) {
        std::cerr << error << "\n";
        return 1;
    } catch (const char* error) {
        std::cerr << error << "\n";
        return 1;
    }
    // The first Plot has closed its pipe, so gnuplot has finished the files.
    for (const char* name : {"curve.png", "data.png"}) {
        if (!fs::exists(out / name)) {
            std::cerr << "korvel-demo: gnuplot did not write " << (out / name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
