// A surface with splot from a grid: each row of the grid is one row of a
// matrix block, which gnuplot reads as z over the row and column indices.
#include <korvel/gnuplot.hpp>

#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string png = argc > 1 ? argv[1] : "surface.png";
    constexpr int n = 16;  // a block has up to 16 columns
    std::vector<std::array<double, n>> grid(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double u = (i - n / 2 + 0.5) * 0.7, v = (j - n / 2 + 0.5) * 0.7;
            const double r = std::sqrt(u * u + v * v);
            grid[i][j] = std::sin(r) / r;
        }
    }
    try {
        korvel::Options options;
        options.strict = true;
        korvel::Gnuplot gp(options);
        gp << "set terminal pngcairo size 640,480";
        gp << "set output '" + png + "'";
        gp << "set title 'sin(r)/r on a 16 x 16 grid'";
        gp << "set hidden3d";
        gp << "splot '-' matrix with lines title ''";
        gp.send_rows(grid);
        gp << "set output";
    } catch (const korvel::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
