// A line plot from two vectors.
#include <korvel/gnuplot.hpp>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string png = argc > 1 ? argv[1] : "line_plot.png";
    std::vector<double> x, y;
    // The inclusive bound gives 101 points, with x from 0 to 10.
    for (int i = 0; i <= 100; ++i) {
        x.push_back(i / 10.0);
        // With x = i / 10, exp(-i / 50) is the e^{-x/5} of the title: at i = 50, x is 5 and the
        // factor is 1/e.
        y.push_back(std::sin(i / 10.0) * std::exp(-i / 50.0));
    }
    try {
        korvel::Options options;
        options.strict = true;  // a typo in a command throws here, not later
        korvel::Gnuplot gp(options);
        gp << "set terminal pngcairo size 640,400";
        gp << "set output '" + png + "'";
        gp << "set title 'A damped sine'";
        gp << "plot '-' with lines linewidth 2 title 'sin(x) e^{-x/5}'";
        gp.send(x, y);
        // An empty set output makes gnuplot close the PNG.
        gp << "set output";
    } catch (const korvel::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
