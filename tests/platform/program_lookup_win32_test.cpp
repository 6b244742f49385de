// Finding gnuplot as cmd.exe would, under Wine: missing_program's judgement
// of a command line, and locate_gnuplot's search beyond the default folder,
// in folders made for the test (named through PATH and the program-folder
// variables) so that nothing outside the test changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/default_gnuplot.h"
#include "tests/platform/child_support_win32.h"
#include "tests/support/windows_support.h"

namespace {

using KORVEL::platform::locate_gnuplot;
using KORVEL::platform::missing_program;
using korvel_win::EnvironmentVariable;
using korvel_win::TempFolder;
namespace fs = std::filesystem;

const std::string default_path = "C:\\Program Files\\gnuplot\\bin\\gnuplot.exe";

// A file of that name (its content does not matter to the search).
void make_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    korvel_win::write_file(path, "MZ");
}

struct Judged {
    std::string line;
    std::optional<std::string> reason;
};

TEST(MissingProgram, JudgesPlainProgramLinesByCmdsRules) {
    TempFolder scratch;
    const std::string root = scratch.path().string();
    make_file(scratch.path() / "prog dir" / "tool.exe");
    make_file(scratch.path() / "on path" / "gp.exe");
    make_file(scratch.path() / "on path" / "wrapper.bat");
    fs::create_directories(scratch.path() / "a folder");
    EnvironmentVariable path(
        "PATH", root + "\\empty;\"" + root + "\\on path\";" + EnvironmentVariable::get("PATH").value_or(""));
    EnvironmentVariable pathext("PATHEXT", std::nullopt);  // cmd's default list
    const std::vector<Judged> cases = {
        // a quoted path, with or without ".exe"
        {"\"" + root + "\\prog dir\\tool.exe\" -persist", std::nullopt},
        {"\"" + root + "\\prog dir\\tool\"", std::nullopt},
        {"\"" + root + "\\no dir\\gnuplot.exe\" -persist", root + "\\no dir\\gnuplot.exe not found"},
        {"\"" + root + "\\a folder\"", root + "\\a folder not found"},
        {"  C:\\no\\such\\gnuplot.exe -persist", "C:\\no\\such\\gnuplot.exe not found"},
        // an operator inside quotes is part of the name
        {"\"C:\\R&D\\gnuplot.exe\"", "C:\\R&D\\gnuplot.exe not found"},
        // a name: PATH, with cmd's extensions
        {"gp -persist", std::nullopt},
        {"GP.EXE", std::nullopt},
        {"wrapper", std::nullopt},
        {"\t\"gp\"", std::nullopt},
        {"gnuplot-nowhere -persist", "gnuplot-nowhere not found on PATH"},
        {"gnuplot-nowhere.exe", "gnuplot-nowhere.exe not found on PATH"},
        // left to cmd: its own commands, operators, variables, switches
        {"start gnuplot-nowhere", std::nullopt},
        {"call gnuplot-nowhere", std::nullopt},
        {"CD \\ && gnuplot-nowhere", std::nullopt},
        {"echo.", std::nullopt},
        {"cd\\windows", std::nullopt},
        {"gnuplot-nowhere | more", std::nullopt},
        {"gnuplot-nowhere > out.txt", std::nullopt},
        {"gnuplot-nowhere < in.txt", std::nullopt},
        {"gnuplot-nowhere & gp", std::nullopt},
        {"gnuplot^-nowhere", std::nullopt},
        {"(gnuplot-nowhere)", std::nullopt},
        {"\"" + root + "\\no dir\\gnuplot.exe\" & echo", std::nullopt},
        {"%GNUPLOT%\\gnuplot.exe", std::nullopt},
        {"@gnuplot-nowhere", std::nullopt},
        {"c:/no/such/gnuplot.exe", std::nullopt},
        {"\"unterminated", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Judged& c : cases) {
        EXPECT_EQ(missing_program(c.line), c.reason) << c.line;
    }
}

// The program folders and PATH of a test: every folder named lies inside
// the scratch folder, so the search sees only what the test put there.
class LocateGnuplot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(fs::exists(default_path)) << "these tests need a system without gnuplot in its default folder";
    }
    std::string folder(const std::string& name) const { return (scratch.path() / name).string(); }
    std::string installed(const std::string& name) const {
        make_file(scratch.path() / name / "gnuplot" / "bin" / "gnuplot.exe");
        return folder(name) + "\\gnuplot\\bin\\gnuplot.exe";
    }

    TempFolder scratch;
    EnvironmentVariable w6432{"ProgramW6432", folder("programs")};
    EnvironmentVariable files{"ProgramFiles", folder("programs")};
    EnvironmentVariable x86{"ProgramFiles(x86)", folder("programs x86")};
    EnvironmentVariable path{"PATH", folder("empty") + ";" + folder("on path")};
};

TEST_F(LocateGnuplot, LeavesACommandLineOtherThanTheDefaultAsItIs) {
    const std::string line = "\"" + folder("elsewhere") + "\\gnuplot.exe\" -d";
    const auto located = locate_gnuplot(line);
    EXPECT_EQ(located.line, line);
    EXPECT_EQ(located.missing, folder("elsewhere") + "\\gnuplot.exe not found");
    installed("programs");  // the default's folders play no part
    EXPECT_EQ(locate_gnuplot("start gnuplot").line, "start gnuplot");
    EXPECT_FALSE(locate_gnuplot("start gnuplot").missing.has_value());
}

// The 64-bit program folder, then the 32-bit one, then PATH: the first that
// holds gnuplot.exe wins, quoted for cmd.
TEST_F(LocateGnuplot, TakesTheFirstGnuplotFoundInTheProgramFoldersThenOnPath) {
    make_file(scratch.path() / "on path" / "gnuplot.exe");
    const auto on_path = locate_gnuplot(KORVEL::platform::default_gnuplot_command());
    EXPECT_EQ(on_path.line, "\"" + folder("on path") + "\\gnuplot.exe\"");
    EXPECT_FALSE(on_path.missing.has_value());

    const std::string x86_gnuplot = installed("programs x86");
    EXPECT_EQ(locate_gnuplot(KORVEL::platform::default_gnuplot_command()).line, "\"" + x86_gnuplot + "\"");

    const std::string gnuplot = installed("programs");
    EXPECT_EQ(locate_gnuplot(KORVEL::platform::default_gnuplot_command()).line, "\"" + gnuplot + "\"");
}

TEST_F(LocateGnuplot, ReportsEveryPlaceLookedAtWhenThereIsNone) {
    const auto none = locate_gnuplot(KORVEL::platform::default_gnuplot_command());
    EXPECT_EQ(none.line, KORVEL::platform::default_gnuplot_command());
    EXPECT_EQ(none.missing, "gnuplot.exe not found in C:\\Program Files\\gnuplot\\bin, " + folder("programs") +
                                "\\gnuplot\\bin, C:\\Program Files (x86)\\gnuplot\\bin, " + folder("programs x86") +
                                "\\gnuplot\\bin or on PATH");
    // On a system whose program folders are the standard ones: three places.
    EnvironmentVariable standard_w6432("ProgramW6432", "C:\\Program Files");
    EnvironmentVariable standard_files("ProgramFiles", "C:\\Program Files (x86)");
    EnvironmentVariable standard_x86("ProgramFiles(x86)", "c:\\program files (x86)");
    EXPECT_EQ(locate_gnuplot(KORVEL::platform::default_gnuplot_command()).missing,
              "gnuplot.exe not found in C:\\Program Files\\gnuplot\\bin, C:\\Program Files (x86)\\gnuplot\\bin or on "
              "PATH");
}

}  // namespace
