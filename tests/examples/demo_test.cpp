// The example program (examples/demo.cpp), built as an outside program links
// the library, run against real gnuplot under the test display in a folder
// of its own.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

using namespace korvel_test;

namespace {

// The text in single quotes for sh.
std::string sh_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TEST(Demo, DrawsBothPicturesAndLeavesItsWindowOpen) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the demo's window needs the test display";
    TempFolder work("-demo");
    const fs::path out = work.path() / "pictures";
    const fs::path output = work.path() / "stdout.txt";
    const fs::path errors = work.path() / "stderr.txt";
    // The window's gnuplot outlives the program; as the subreaper of what the
    // program leaves, this test finds it and ends it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    const std::string command = "cd " + sh_quoted(work.path().string()) + " && " + sh_quoted(KORVEL_DEMO_PROGRAM) +
                                " " + sh_quoted(out.string()) + " >" + sh_quoted(output.string()) + " 2>" +
                                sh_quoted(errors.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file(errors);
    EXPECT_EQ(read_file(output), "gnuplot works in " + out.string() + "/\n");
    EXPECT_EQ(read_file(errors), "");
    for (const char* picture : {"curve.png", "data.png"}) {
        EXPECT_EQ(read_file(out / picture).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << picture;
    }
    // Every 8th of the 201 points, with its error bar, in gnuplot's folder.
    const std::string rows = read_file(out / "damped.dat");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 26);
    EXPECT_EQ(rows.substr(0, 28), "0.000000 1.000000 0.050000 \n");

    // The window stays: its gnuplot lives on after the program has ended.
    std::vector<int> window = descendants_named("gnuplot");
    for (int i = 0; i < 100 && window.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window = descendants_named("gnuplot");
    }
    EXPECT_EQ(window.size(), 1u);
    end_processes(window);
    for (const int pid : window) ::waitpid(pid, nullptr, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}
