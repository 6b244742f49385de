#ifndef KORVEL_BENCH_DRAWN_SIGNAL_H
#define KORVEL_BENCH_DRAWN_SIGNAL_H

// Tells a benchmark when gnuplot has carried out everything sent before: it
// is told to print a word into a named pipe, and it carries out commands in
// order, so the word arrives only after the drawing before it is finished.

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel_bench {

class DrawnSignal {
public:
    // Makes the named pipe at path.
    explicit DrawnSignal(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make the pipe " + path_);
        }
    }

    // The command lines that make gnuplot print into the pipe.
    std::vector<std::string> lines() const { return {"set print '" + path_ + "'", "print 'drawn'", "set print"}; }

    // Blocks until gnuplot has printed and closed the pipe.
    void wait() const {
        std::ifstream in(path_);
        const std::string word((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (word != "drawn\n") {
            throw std::runtime_error("gnuplot answered \"" + word + "\" through " + path_);
        }
    }

private:
    std::string path_;
};

}  // namespace korvel_bench

#endif
