// A scatter plot from a vector of pairs.
#include <korvel/gnuplot.hpp>

#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    const std::string png = argc > 1 ? argv[1] : "scatter.png";
    std::mt19937 pick(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 300; ++i) {
        // Drawn into its own variable first, because the same x is needed for both coordinates.
        const double x = noise(pick);
        // Since 0.6 squared plus 0.8 squared is 1, y keeps the unit variance of x, and their
        // correlation is 0.6.
        points.emplace_back(x, 0.6 * x + 0.8 * noise(pick));
    }
    try {
        korvel::Options options;
        options.strict = true;
        korvel::Gnuplot gp(options);
        gp << "set terminal pngcairo size 640,400";
        gp << "set output '" + png + "'";
        gp << "set title 'Correlated noise'";
        gp << "plot '-' with points pointtype 7 pointsize 0.6 title 'points'";
        // Each pair becomes one row of two columns, x then y.
        gp.send_rows(points);
        gp << "set output";
    } catch (const korvel::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
