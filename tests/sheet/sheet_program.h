#ifndef KORVEL_TESTS_SHEET_PROGRAM_H
#define KORVEL_TESTS_SHEET_PROGRAM_H

// korvel-sheet as a user runs it: the real program in a private folder (its
// own TMPDIR, so value queries of parallel tests never share an exchange
// file), and checks of the pictures its workbooks draw.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/text_file.h"

namespace korvel_test {

inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct RunResult {
    int exit_code = -1;  // -1: ended by a signal
    std::string out, err;
};

class SheetProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel-sheet-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        folder_ = tmpl;
        ASSERT_EQ(mkdir((folder_ + "/tmp").c_str(), 0700), 0);
    }
    void TearDown() override {
        if (!HasFailure())
            std::system(("rm -rf '" + folder_ + "'").c_str());
        else
            std::fprintf(stderr, "kept %s for inspection\n", folder_.c_str());
    }

    // Runs the program in the private folder with the given arguments, and
    // the environment settings before it, if any.
    RunResult run(const std::string& args, const std::string& program = KORVEL_SHEET_PROGRAM,
                  const std::string& environment = "") {
        std::string command = "cd '" + folder_ + "' && TMPDIR='" + folder_ + "/tmp' " + environment + " '" + program +
                              "' " + args + " >out.csv 2>err.txt";
        int status = std::system(command.c_str());
        RunResult r;
        if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
        r.out = read_file(folder_ + "/out.csv");
        r.err = read_file(folder_ + "/err.txt");
        return r;
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

// A real picture: a PNG that ImageMagick decodes whole, of the size the
// workbook asked for, with more than a handful of colours (an empty canvas
// has one or two).
inline void expect_plot_png(const std::string& file, int width, int height) {
    std::string bytes = read_file(file);
    ASSERT_GT(bytes.size(), 8u) << file << " is missing or empty";
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << file;
    std::string command = "identify -format '%w %h %k' '" + file + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    int w = 0, h = 0, colours = 0;
    ASSERT_EQ(std::sscanf(std::string(buf, n).c_str(), "%d %d %d", &w, &h, &colours), 3) << buf;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_GT(colours, 16) << file << " looks blank";
}

// The number of pixels in which two pictures differ (ImageMagick's absolute
// error count), or -1 when they cannot be compared.
inline long differing_pixels(const std::string& a, const std::string& b) {
    std::string command = "compare -metric AE '" + a + "' '" + b + "' null: 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    long count = -1;
    return std::sscanf(std::string(buf, n).c_str(), "%ld", &count) == 1 ? count : -1;
}

}  // namespace korvel_test

#endif
