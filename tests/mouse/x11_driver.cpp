#include "x11_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvel_mouse {

std::string run_capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool poll_until(double seconds, const std::function<bool()>& ready) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string find_window(const std::string& title, double seconds) {
    std::string id;
    poll_until(seconds, [&] {
        std::istringstream ids(run_capture("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
        std::string line;
        while (std::getline(ids, line))
            if (!line.empty()) id = line;
        return !id.empty();
    });
    return id;
}

namespace {

// Reads one header number of a binary PPM, skipping blanks and comments.
bool read_ppm_number(std::istream& in, int& n) {
    for (;;) {
        int c = in.peek();
        if (c == '#') {
            std::string skip;
            std::getline(in, skip);
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            in.get();
        } else {
            break;
        }
    }
    return bool(in >> n);
}

}  // namespace

Picture screenshot(const std::string& window, const std::string& scratch_file) {
    std::remove(scratch_file.c_str());
    run_capture("import -window " + window + " 'ppm:" + scratch_file + "' 2>/dev/null");
    return read_ppm(scratch_file);
}

Picture read_ppm(const std::string& file) {
    Picture p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    if (!(in >> magic) || magic != "P6" || !read_ppm_number(in, w) || !read_ppm_number(in, h) ||
        !read_ppm_number(in, max) || (max != 255 && max != 65535) || w <= 0 || h <= 0)
        return p;
    in.get();  // the one blank after the header
    // import writes 16-bit samples (big-endian) for some displays; keep the high byte.
    const size_t bytes_per_sample = max == 255 ? 1 : 2;
    std::vector<unsigned char> raw(size_t(w) * size_t(h) * 3 * bytes_per_sample);
    if (!in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) return p;
    p.rgb.resize(raw.size() / bytes_per_sample);
    for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = raw[i * bytes_per_sample];
    p.width = w;
    p.height = h;
    return p;
}

namespace {

bool is_red(const unsigned char* px) { return px[0] > 150 && px[1] < 120 && px[2] < 120; }

// The centres of the first and last runs of indices whose count is at least
// `min_count`, weighted by count; false unless there are two separate runs.
bool two_lines(const std::vector<int>& counts, int min_count, double& first, double& last) {
    std::vector<std::pair<double, double>> runs;  // (sum of index*count, sum of count)
    bool in_run = false;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] >= min_count) {
            if (!in_run) runs.push_back({0, 0});
            runs.back().first += double(i) * counts[i];
            runs.back().second += counts[i];
            in_run = true;
        } else {
            in_run = false;
        }
    }
    if (runs.size() < 2) return false;
    first = runs.front().first / runs.front().second;
    last = runs.back().first / runs.back().second;
    return true;
}

}  // namespace

bool find_red_frame(const Picture& p, Frame& frame) {
    if (p.width == 0) return false;
    std::vector<int> per_row(size_t(p.height), 0), per_column(size_t(p.width), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (is_red(p.at(x, y))) ++per_row[size_t(y)], ++per_column[size_t(x)];
    // A border line spans far more than a third of the picture; tic marks do not.
    return two_lines(per_row, p.width / 3, frame.top, frame.bottom) &&
           two_lines(per_column, p.height / 3, frame.left, frame.right);
}

void click_and_press(const std::string& window, int x, int y, const std::string& key) {
    auto move = [&](int to_x, int to_y) {
        run_capture("xdotool mousemove --window " + window + " " + std::to_string(to_x) + " " + std::to_string(to_y));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    run_capture("xdotool windowraise " + window + " windowfocus " + window);
    // gnuplot takes a click's position from the last motion inside its
    // canvas; the move that brings the pointer in from outside does not
    // count, so the pointer enters beside the target and then moves onto it.
    move(x + 7, y + 7);
    move(x, y);
    run_capture("xdotool click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run_capture("xdotool windowfocus " + window + " key " + key);
}

int count_changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return -1;
    int changed = 0;
    for (int y = std::max(0, y0); y <= std::min(a.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(a.width - 1, x1); ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++changed;
        }
    return changed;
}

}  // namespace korvel_mouse
