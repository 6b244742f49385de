// korvel::Gnuplot in a program linked against the XLL's import library. The
// header throws korvel::Error from its own inline code after the XLL's C
// entry points return a status, so a 32-bit program catches it too, where
// an exception thrown inside korvel32.xll could never reach it.
#include <gtest/gtest.h>

#include <korvel/gnuplot.hpp>
#include <korvel/korvel.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/windows_support.h"

using namespace korvel_win;

TEST(GnuplotHeader, AnswersComeBackTypedFromTheXll) {
    TempFolder scratch;
    StandinProgram standin(scratch, "answer=\"forty two\"\nx=2.5\nzeros=\"0000\"\n");
    KORVEL::set_path_exe(standin.command());
    KORVEL::set_path_temp(scratch.folder());
    {
        korvel::Gnuplot gp;
        gp << "plot x";
        EXPECT_EQ(gp.text("answer"), std::optional<std::string>("forty two"));
        EXPECT_EQ(gp.text("zeros"), std::optional<std::string>("0000"));
        EXPECT_EQ(gp.text("nothing"), std::nullopt);
        EXPECT_EQ(gp.number("x"), std::optional<double>(2.5));
        EXPECT_EQ(gp.number("answer"), std::nullopt);
        EXPECT_EQ(gp.folder(), fs::current_path().string() + "\\");
        EXPECT_EQ(gp.end_reason(), "");
    }
    EXPECT_NE(standin.log().find("plot x\r\n"), std::string::npos);
}

// Each failure of the XLL's side arrives as korvel::Error with its text,
// in the 32-bit build as in the 64-bit one.
TEST(GnuplotHeader, ErrorsOfTheXllAreCaughtAsKorvelError) {
    TempFolder scratch;
    KORVEL::set_path_temp(scratch.folder());
    struct Case {
        const char* name;
        std::string exe;
        void (*call)(korvel::Gnuplot&);
        std::string expected;
    };
    StandinProgram standin(scratch, "");
    const std::vector<Case> cases = {
        {"folder of a gnuplot that never started", "\"" + scratch.folder() + "no such folder\\gnuplot.exe\"",
         [](korvel::Gnuplot& gp) { gp.folder(); }, "#Err: can't syncronize current folder for gnuplot and DLL"},
        {"a file that cannot be opened", standin.command(),
         [](korvel::Gnuplot& gp) {
             gp.send_file("no such folder\\x.dat", std::deque<int>{1, 2});
         },
         "#Err: can't open file: no such folder\\x.dat"},
        {"columns of different sizes", standin.command(),
         [](korvel::Gnuplot& gp) {
             gp.send(std::vector<double>{1, 2}, std::vector<float>{3});
         },
         "#Err: column 2 has 1 values, column 1 has 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KORVEL::set_path_exe(c.exe);
        korvel::Gnuplot gp;
        try {
            c.call(gp);
            ADD_FAILURE() << "no korvel::Error";
        } catch (const korvel::Error& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}
