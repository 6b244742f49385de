// A live loop that redraws ten times: each block sent while no command
// waits for one draws the last inline plot again with the new data.
#include <korvel/gnuplot.hpp>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Each frame goes to its own PNG; the last one is kept under this name.
    const std::string png = argc > 1 ? argv[1] : "live.png";
    std::vector<double> x(200), y(200);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = i * 0.05;
    }
    try {
        korvel::Options options;
        options.strict = true;
        korvel::Gnuplot gp(options);
        gp << "set terminal pngcairo size 640,400";
        gp << "set yrange [-1.2:1.2]";
        for (int frame = 0; frame < 10; ++frame) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                y[i] = std::sin(x[i] - frame * 0.3);
            }
            gp << "set output '" + png + "'";
            gp << "set title 'frame " + std::to_string(frame + 1) + " of 10'";
            if (frame == 0) {
                gp << "plot '-' with lines linewidth 2 title 'a travelling wave'";
            }
            gp.send(x, y);
        }
        gp << "set output";
    } catch (const korvel::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
