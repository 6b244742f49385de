// A fit whose parameters are read back with number().
#include <korvel/gnuplot.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// The samples follow 2 exp(-0.7 t) plus noise, so a should land near 2 and k near 0.7.
int main(int argc, char** argv) {
    const std::string png = argc > 1 ? argv[1] : "fit.png";
    std::mt19937 pick(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> t, v;
    for (int i = 0; i < 60; ++i) {
        t.push_back(i * 0.1);
        v.push_back(2.0 * std::exp(-0.7 * i * 0.1) + noise(pick));
    }
    try {
        korvel::Options options;
        options.strict = true;
        korvel::Gnuplot gp(options);
        gp << "set fit quiet nolog";
        gp << "a = 1; k = 1; f(x) = a * exp(-k * x)";
        gp << "fit f(x) '-' using 1:2 via a, k";
        // The fit command above reads '-', so it waits for this block; a and k can be asked for
        // only after it.
        gp.send(t, v);
        // A missing answer becomes NaN, which would show up as such in the printed line and the
        // title.
        const double a = gp.number("a").value_or(NAN);
        const double k = gp.number("k").value_or(NAN);
        std::printf("a = %.4f, k = %.4f\n", a, k);

        gp << "set terminal pngcairo size 640,400";
        gp << "set output '" + png + "'";
        char title[80];
        std::snprintf(title, sizeof title, "set title 'fit: %.3f exp(-%.3f t)'", a, k);
        gp << title;
        gp << "plot '-' with points pointtype 7 title 'measured', f(x) with lines linewidth 2 title 'fitted'";
        // Inline data is used up by the command that reads it, so plot needs the same block again;
        // f(x) needs none.
        gp.send(t, v);
        gp << "set output";
    } catch (const korvel::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
