// The add-in and a gnuplot that is missing, ends or never reads, under Wine:
// the XLL loaded by the host emulator, the stand-in started through cmd.exe.
#include <string>
#include <vector>

#include "tests/windows/addin_fixture.h"
#include "tests/platform/child_support_win32.h"

using korvel_win::AddinTest;
using korvel_win::EnvironmentVariable;
using xlhost::Value;
namespace fs = std::filesystem;

namespace {

const std::string default_gnuplot = "\"C:\\Program Files\\gnuplot\\bin\\gnuplot.exe\"";

// Waits until every cmd.exe this process started has ended (so have the
// programs they ran); true unless one is still running after 20 s.
bool children_have_ended() {
    for (const DWORD id : korvel_win::children_of(::GetCurrentProcessId(), L"cmd.exe")) {
        const HANDLE cmd = ::OpenProcess(SYNCHRONIZE, FALSE, id);
        if (cmd == nullptr) continue;  // gone already
        const bool ended = korvel_win::ends_within(cmd, 20000);
        ::CloseHandle(cmd);
        if (!ended) return false;
    }
    return true;
}

}  // namespace

// A program that does not exist is refused by the PlotCreate that would
// start it; the same cell works once the path is right.
TEST_P(AddinTest, MissingGnuplotIsRefusedByPlotCreate) {
    const std::string missing = scratch().folder() + "no such folder\\gnuplot.exe";
    set_text(korvel_win::set_path_exe_symbol, "\"" + missing + "\"");
    EXPECT_EQ(call_text("PlotCreate"), "#Err: Can't create new Plot: " + missing + " not found");
    EXPECT_FALSE(standin().started());
    set_text(korvel_win::set_path_exe_symbol, standin().command());
    const std::string h = call_text("PlotCreate");
    EXPECT_EQ(h.rfind("Plot@", 0), 0u) << h;
    EXPECT_EQ(call_text("PlotRemove", {Value::text(h)}), h + " removed");
}

// The default path_exe with no gnuplot.exe in the program folders: the one
// on PATH is started, or, with none there either, every place is named.
TEST_P(AddinTest, TheDefaultGnuplotIsLookedForInTheProgramFoldersAndOnPath) {
    ASSERT_FALSE(fs::exists("C:\\Program Files\\gnuplot\\bin\\gnuplot.exe"));
    EnvironmentVariable w6432("ProgramW6432", "C:\\Program Files");
    EnvironmentVariable files("ProgramFiles", "C:\\Program Files");
    EnvironmentVariable x86("ProgramFiles(x86)", "C:\\Program Files (x86)");
    set_text(korvel_win::set_path_exe_symbol, default_gnuplot);
    {
        EnvironmentVariable path("PATH", scratch().folder() + "empty");
        EXPECT_EQ(call_text("PlotCreate"),
                  "#Err: Can't create new Plot: gnuplot.exe not found in C:\\Program Files\\gnuplot\\bin, "
                  "C:\\Program Files (x86)\\gnuplot\\bin or on PATH");
    }
    EnvironmentVariable path(
        "PATH", (scratch().path() / "stand in").string() + ";" + EnvironmentVariable::get("PATH").value_or(""));
    const std::string h = call_text("PlotCreate");
    ASSERT_EQ(h.rfind("Plot@", 0), 0u) << h;
    call_text("PlotCommand", {Value::text(h), Value::text("plot x")});
    unload();
    EXPECT_NE(standin().log().find("set terminal wxt 0 size 300,200\r\n"), std::string::npos) << standin().log();
    EXPECT_NE(standin().log().find("plot x\r\n"), std::string::npos) << standin().log();
}

// A gnuplot that exits with a message: every call that writes to it says so,
// PlotCreate from its cell starts a fresh gnuplot (under the same handle
// text, the cell's key at version 0), and PlotRemove removes that.
TEST_P(AddinTest, AnEndedGnuplotIsReportedAndItsCellStartsAFreshOne) {
    std::string h;
    {
        EnvironmentVariable message("KORVEL_STANDIN_STDERR", "gnuplot: cannot open display");
        EnvironmentVariable exit("KORVEL_STANDIN_EXIT", "3");
        h = call_text("PlotCreate");
        ASSERT_EQ(h.rfind("Plot@", 0), 0u) << h;
        ASSERT_TRUE(children_have_ended());
    }
    const std::string ended = "#Err: gnuplot has ended: exit status 3; gnuplot: cannot open display";
    EXPECT_EQ(call_text("PlotCommand", {Value::text(h), Value::text("plot x")}), ended);
    EXPECT_EQ(call_text("PlotVec",
                        {Value::text(h), Value::missing(), Value::number_column({1, 2}), Value::number_column({3, 4})}),
              ended);
    EXPECT_EQ(call_text("PlotCurrentDir", {Value::text(h)}), ended);
    EXPECT_EQ(call_text("PlotCommand_arrow", {Value::text(h)}), ended);

    const std::string fresh = call_text("PlotCreate");
    ASSERT_EQ(fresh.rfind("Plot@", 0), 0u) << fresh;
    const std::string next = call_text("PlotCommand", {Value::text(fresh), Value::text("plot 2")});
    EXPECT_EQ(next.rfind("Plot@", 0), 0u) << next;
    EXPECT_EQ(call_text("PlotRemove", {Value::text(next)}), next + " removed");
    EXPECT_NE(standin().log().find("plot 2\r\n"), std::string::npos);
}

// A program that never reads: the write that fills the pipe gives up after
// the write bound, the next one after a short look, and the host lives on;
// unloading ends the stuck program after the close bound.
TEST_P(AddinTest, AGnuplotThatNeverReadsMakesTheWritesGiveUp) {
    EnvironmentVariable never("KORVEL_STANDIN_READ_LIMIT", "0");
    auto set_limits = reinterpret_cast<korvel_win::SetTimeLimits>(host().symbol(korvel_win::set_time_limits_symbol));
    ASSERT_NE(set_limits, nullptr);
    set_limits(1, 0.5, 1);
    const std::string h = call_text("PlotCreate");
    ASSERT_EQ(h.rfind("Plot@", 0), 0u) << h;
    // A plot '-' of two blocks holds the first; the line after it sends the
    // command and that block down the pipe, far more than the pipe holds.
    std::vector<double> xs(60000);  // within version 4's 65535 rows
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = 0.5 + static_cast<double>(i);
    std::string next = call_text("PlotCommand", {Value::text(h), Value::text("plot '-', '-'")});
    next =
        call_text("PlotVec", {Value::text(next), Value::missing(), Value::number_column(xs), Value::number_column(xs)});
    EXPECT_EQ(next.rfind("Plot@", 0), 0u) << next;
    EXPECT_EQ(call_text("PlotCommand", {Value::text(h), Value::text("set grid")}),
              "#Err: gnuplot does not read its input");
    EXPECT_EQ(call_text("PlotCommand", {Value::text(h), Value::text("set grid")}),
              "#Err: gnuplot does not read its input");
    unload();
    EXPECT_TRUE(children_have_ended());
}
