// korvel-sheet --watch on .ods and .xlsx files that LibreOffice itself
// writes over the watched one: it saves into a new file and renames it over
// the old, so the watch must follow the folder, not the file.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/sheet/watch_process.h"

namespace {

using namespace korvel_test;

class WatchSpreadsheet : public SheetProgram {
protected:
    // LibreOffice converts folder/NAME/book.csv into folder/book.FORMAT,
    // with a profile of the test's own.
    void convert(const std::string& name, const std::string& format) {
        const std::string command = "'" KORVEL_SOFFICE "' -env:UserInstallation=file://" + folder_ +
                                    "/profile --headless --norestore "
                                    "'--infilter=CSV:44,34,76,1,,1033,false,true' --convert-to " +
                                    format + " --outdir '" + folder_ + "' '" + path(name + "/book.csv") +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(WatchSpreadsheet, FollowsTheFileLibreOfficeSavesOverIt) {
    const std::string plot = "plot '-' using 1:2 with points";
    ASSERT_EQ(mkdir(path("first").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("second").c_str(), 0700), 0);
    write_file(path("first/book.csv"), table_book(plot, "10", {{1, 10}, {2, 20}, {3, 15}, {4, 5}}));
    write_file(path("second/book.csv"), table_book(plot, "10", {{1, 10}, {2, 20}, {3, 35}, {4, 5}}));
    for (const std::string format : {"ods", "xlsx"}) {
        SCOPED_TRACE(format);
        convert("first", format);
        WatchProcess watch(folder_, {"--watch", "book." + format});
        ASSERT_GT(watch.pid(), 0);
        ASSERT_NE(watch.next_run_line().find("run 1: calculated 5 cells; all well"), std::string::npos) << watch.said();
        EXPECT_EQ(table_points(path("points.txt")), (Points{"1 10", "2 20", "3 15", "4 5"}));
        const std::set<pid_t> gnuplots = gnuplots_under(watch.pid());

        convert("second", format);
        EXPECT_NE(watch.next_run_line().find("run 2: 1 cell changed: B9; drawn again"), std::string::npos)
            << watch.said();
        EXPECT_EQ(table_points(path("points.txt")), (Points{"1 10", "2 20", "3 35", "4 5"}));
        EXPECT_EQ(gnuplots_under(watch.pid()), gnuplots);
        EXPECT_EQ(watch.interrupt(), 0) << watch.said();
    }
}

}  // namespace
