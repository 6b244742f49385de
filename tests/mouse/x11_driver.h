#ifndef KORVEL_TESTS_MOUSE_X11_DRIVER_H
#define KORVEL_TESTS_MOUSE_X11_DRIVER_H

// Plays a user at a gnuplot window on the test display: finds the window,
// clicks and types into it with xdotool, and takes screenshots with
// ImageMagick's import.

#include <functional>
#include <string>
#include <vector>

namespace korvel_mouse {

// An RGB picture of one window, row-major, 3 bytes a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The plot border's lines, in window pixels (line centres).
struct Frame {
    double left = 0, right = 0, top = 0, bottom = 0;
};

// Runs a shell command and returns its standard output.
std::string run_capture(const std::string& command);

// Calls `ready` every 100 ms until it returns true or `seconds` pass;
// returns whether it did.
bool poll_until(double seconds, const std::function<bool()>& ready);

// The id of the visible window whose title is exactly `title`, or "" when none
// appears within `seconds`.
std::string find_window(const std::string& title, double seconds);

// A screenshot of the window; empty (width 0) when it could not be taken.
Picture screenshot(const std::string& window, const std::string& scratch_file);

// Reads a binary PPM file (8 or 16 bits a sample); empty when it is not one.
Picture read_ppm(const std::string& file);

// Finds the rectangle of pure red lines that the test draws as the plot
// border; false when the picture holds none.
bool find_red_frame(const Picture& p, Frame& frame);

// Points the mouse at window pixel (x, y), clicks button 1, then presses the key.
void click_and_press(const std::string& window, int x, int y, const std::string& key);

// How many pixels of the rectangle [x0,x1] x [y0,y1] differ between two pictures.
int count_changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1);

}  // namespace korvel_mouse

#endif
