// The add-in's own folders, as Excel opens it: the plots' folders that an
// ended Excel left are removed when the add-in opens, while those that a
// running plot holds stay; and a load that found no folder it could trust
// makes PlotCreate say which folder it refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "tests/support/windows_account.h"
#include "tests/support/windows_support.h"
#include "tests/support/workbook.h"

using korvel_test::HeldFile;
using korvel_test::user_sid_text;
using korvel_test::Variable;

namespace {

using korvel_test::BookSetup;
using korvel_test::TempFolder;
using korvel_test::write_file;
namespace fs = std::filesystem;
using korvel_test::Workbook;
using xlhost::Value;

BookSetup setup_in(const TempFolder& folder, xlhost::Mode mode) {
    BookSetup setup;
    setup.mode = mode;
    setup.library = KORVEL_XLL_PATH;
    setup.folder = &folder;
    setup.standin = true;
    return setup;
}

}  // namespace

// A killed Excel's plots left their folders; the next open removes them,
// but not the folder of a plot that still runs, in this Excel or another.
TEST(OpenTime, LeftoverPlotFoldersGoAndRunningOnesStay) {
    for (const xlhost::Mode mode : {xlhost::Mode::excel12, xlhost::Mode::excel4}) {
        TempFolder scratch;
        fs::create_directories(scratch.path() / "plot-left");
        write_file(scratch.path() / "plot-left" / "gnuplot-stderr.txt", "ended");
        fs::create_directories(scratch.path() / "plot-elsewhere");
        HeldFile elsewhere(scratch.path() / "plot-elsewhere" / "gnuplot-stderr.txt");
        ASSERT_TRUE(elsewhere.open());
        Workbook book(setup_in(scratch, mode));
        ASSERT_EQ(book.opened(), 1);
        EXPECT_FALSE(fs::exists(scratch.path() / "plot-left"));
        EXPECT_TRUE(fs::exists(scratch.path() / "plot-elsewhere" / "gnuplot-stderr.txt"));

        // A plot of this Excel keeps its folder through a second open (the
        // add-in ticked off and on again).
        const std::string handle = book.call("PlotCreate");
        ASSERT_EQ(handle.rfind("Plot@", 0), 0u) << handle;
        int plot_folders = 0;
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            plot_folders += entry.path().filename().string().rfind("plot-", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(plot_folders, 2);
        EXPECT_EQ(book.host().auto_open(), 1);
        EXPECT_EQ(
            book.call("PlotCommand", {Value::text(handle), Value::text("set title 'still here'")}).rfind("Plot@", 0),
            0u);
        book.unload();
        EXPECT_NE(book.log().find("set title 'still here'"), std::string::npos) << book.log();
    }
}

// No temporary folder of the user's own could be made (TMP names none that
// exists) and the shared parent under ProgramData is unusable: PlotCreate
// says so, naming the folder, and starts no gnuplot.
TEST(OpenTime, AnUntrustedFolderIsNamedByPlotCreate) {
    TempFolder scratch;
    const Variable tmp(L"TMP", (scratch.path() / "not there").wstring());
    const Variable program_data(L"ProgramData", scratch.path().wstring());
    write_file(scratch.path() / "Korvel", "a file, not a folder");
    BookSetup setup;
    setup.library = KORVEL_XLL_PATH;
    setup.set_temp = false;
    Workbook book(setup);
    ASSERT_EQ(book.opened(), 1);
    const std::string shown = book.call("PlotCreate");
    EXPECT_EQ(shown.rfind("#Err: Can't create new Plot: ", 0), 0u) << shown;
    EXPECT_NE(shown.find((scratch.path() / "Korvel").string()), std::string::npos) << shown;
}
