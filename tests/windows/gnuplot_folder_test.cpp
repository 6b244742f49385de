// gnuplot in a folder whose name cmd.exe reads specially, under Wine: the
// path_exe that a linking program sets, in its own quotes, starts the
// stand-in from each folder, for a plot and for a kept one.
#include <string>

#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
using xlhost::Value;
namespace fs = std::filesystem;

namespace {

// Where the 32-bit installer puts gnuplot on 64-bit Windows, and folders
// with cmd's operators, brackets and PATH's separator in their names.
const char* const special_folders[] = {
    "Program Files (x86)\\gnuplot\\bin", "R&D", "a^b", "x (1)", "semi;colon", "R&D (x86) a^b;c @d"};

bool log_gets(const korvel_win::StandinProgram& standin, const std::string& text) {
    for (int i = 0; i < 2000; ++i) {
        if (standin.log().find(text) != std::string::npos) return true;
        ::Sleep(10);
    }
    return false;
}

}  // namespace

TEST_P(AddinTest, GnuplotStartsFromAFolderWithCmdsSpecialCharacters) {
    for (const char* folder : special_folders) {
        const fs::path exe = scratch().path() / folder / "gnuplot.exe";
        fs::create_directories(exe.parent_path());
        fs::copy_file(KORVEL_STANDIN_PATH, exe, fs::copy_options::overwrite_existing);
        set_text(korvel_win::set_path_exe_symbol, "\"" + exe.string() + "\"");
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(folder) + (keep ? ", kept" : ""));
            const std::string h = call_text("PlotCreate", {Value::text("Plot"), Value::boolean(keep)});
            ASSERT_EQ(h.rfind("Plot@", 0), 0u) << h;
            const std::string marker = std::string("set title \"") + folder + (keep ? " kept" : "") + "\"";
            call_text("PlotCommand", {Value::text(h), Value::text(marker)});
            ASSERT_TRUE(log_gets(standin(), marker + "\r\n")) << standin().log();
            EXPECT_EQ(call_text("PlotRemove", {Value::text(h)}), h + " removed");
        }
    }
}
