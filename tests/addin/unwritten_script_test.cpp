// The add-in loaded where the mouse script cannot be written: PlotCreate
// starts no gnuplot and shows why, and once the folder takes writes again
// the next PlotCreate writes the script and starts its plot. The program
// links no Korvel code, so that the library's load, which writes the
// script, happens in the emulator under the fault.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/child_report.h"
#include "tests/support/text_file.h"
#include "tests/support/workbook.h"

using namespace korvel_test;

namespace {

void set_file_size_limit(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct LimitCase {
    const char* name;
    rlim_t bytes;  // what a file may hold while the library loads
};

const LimitCase limit_cases[] = {
    {"nothing fits", 0},
    {"a part fits", 300},
};

}  // namespace

TEST(UnwrittenScript, PlotCreateShowsWhyAndTheNextOneWritesIt) {
    for (const LimitCase& c : limit_cases) {
        TempFolder tmpdir;
        const std::string report = report_from_child([&] {
            ::setenv("TMPDIR", tmpdir.path().c_str(), 1);
            const fs::path script = tmpdir.path() / ("korvel-" + std::to_string(::getuid())) / "mouse_keep_1.gnu";
            std::string found;
            set_file_size_limit(c.bytes);
            {
                BookSetup setup;
                setup.set_temp = false;
                Workbook book(setup);  // loads the library: its load writes the script
                if (fs::exists(script)) found += "a script was left at load\n";
                book.from("C5");
                expect_same(found, "PlotCreate", book.call("PlotCreate"),
                            "#Err: Can't create new Plot: cannot write the mouse script " + script.string() +
                                ": File too large");
                if (fs::exists(script)) found += "a script was left by PlotCreate\n";
                set_file_size_limit(RLIM_INFINITY);
                expect_same(found, "PlotCreate once writable", book.call("PlotCreate"), "Plot@C5_896@0");
                expect_same(found, "the script", read_file(script), golden("mouse_keep_1.gnu"));
                expect_same(found, "a query", book.call("PlotCurrentDir", {Value::text("Plot@C5_896@0")}),
                            fs::current_path().string() + "/");
            }  // unloaded: its plot closes
            return found;
        });
        EXPECT_EQ(report, "") << c.name;
    }
}
