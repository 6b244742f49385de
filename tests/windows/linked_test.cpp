// A C++ program linked against the XLL's import library, as a program that
// uses KORVEL::Plot on Windows is: the loader maps the XLL at start-up and
// the program calls the exported interface directly.
#include <gtest/gtest.h>

#include "engine/korvel.h"
#include "tests/support/windows_support.h"

using namespace korvel_win;

TEST(LinkedProgram, DrivesTheStandinThroughTheExportedInterface) {
    EXPECT_EQ(KORVEL::get_version(), 1);
    TempFolder scratch;
    StandinProgram standin(scratch, "answer=\"forty two\"\nx=2.5\n");
    KORVEL::set_path_exe(standin.command());
    KORVEL::set_path_temp(scratch.folder());
    {
        KORVEL::Plot plot;
        ASSERT_NE(plot.get_FILE(), nullptr);
        plot.command("plot x");
        const std::vector<std::string> texts = plot.get_value_string({"answer", "nothing"}, "s");
        EXPECT_EQ(texts, (std::vector<std::string>{"forty two", "0000"}));
        EXPECT_EQ(plot.get_value_double("x"), 2.5);
        EXPECT_EQ(plot.get_current_dir(), fs::current_path().string() + "\\");
    }
    EXPECT_NE(standin.log().find("plot x\r\n"), std::string::npos);
}

// With one unwinder per module (the run-time is linked statically), a
// 32-bit exception cannot leave the XLL for another module; 64-bit Windows
// unwinds through the system's tables and the error text arrives.
TEST(LinkedProgram, ErrorTextsReachTheProgram) {
    if (sizeof(void*) == 4) {
        GTEST_SKIP() << "32-bit: exceptions thrown inside korvel32.xll cannot be caught by another module";
    }
    TempFolder scratch;
    KORVEL::set_path_exe("\"" + scratch.folder() + "no such folder\\gnuplot.exe\"");
    KORVEL::set_path_temp(scratch.folder());
    KORVEL::Plot plot;
    try {
        plot.get_current_dir();
        FAIL() << "no error text";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "#Err: can't syncronize current folder for gnuplot and DLL");
    }
}
