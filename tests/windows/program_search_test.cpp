// Finding gnuplot as cmd.exe would, under Wine: missing_program's judgement
// of a command line, and locate_gnuplot's search beyond the default folder,
// in folders made for the test (named through PATH and the program-folder
// variables) so that nothing outside the test changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "tests/windows/child_support.h"
#include "tests/windows/windows_support.h"

namespace {

using KORVEL::platform::missing_program;
using korvel_win::EnvironmentVariable;
using korvel_win::Scratch;
namespace fs = std::filesystem;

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
    Scratch scratch;
    const std::string root = scratch.path().string();
    make_file(scratch.path() / "prog dir" / "tool.exe");
    make_file(scratch.path() / "on path" / "gp.exe");
    make_file(scratch.path() / "on path" / "wrapper.bat");
    fs::create_directories(scratch.path() / "a folder");
    EnvironmentVariable path("PATH", root + "\\empty;\"" + root + "\\on path\";" +
                                         EnvironmentVariable::get("PATH").value_or(""));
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

}  // namespace
