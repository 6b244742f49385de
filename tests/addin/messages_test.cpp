// PlotMessages through the emulator under both interfaces, with real
// gnuplot: gnuplot's complaints reach the sheet, the version stays, an
// ended plot keeps its last words, and long messages are cut to the cell.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "tests/support/expected_registration.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

// Drives PlotMessages through a Workbook once per interface: a plot is created in a cell, commands
// make gnuplot write something, and the text is read back. A successful PlotCommand returns the
// handle with its version raised by one, which the tests carry into the next call. PlotMessages
// takes what it returns, so order matters: a second read with no command between comes back empty.
// Results are plain text, and failures arrive the same way as "#Err:" strings.
class Messages : public ::testing::TestWithParam<Mode> {};

TEST_P(Messages, ShowWhatGnuplotSaidSinceTheLastCall) {
    Workbook book(GetParam());
    book.from("B1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("set xrangee [0:1]")});
    const std::string complaint = book.call("PlotMessages", {t(handle)});
    EXPECT_NE(complaint.find("set xrangee [0:1]"), std::string::npos) << complaint;
    EXPECT_NE(complaint.find("line 0:"), std::string::npos) << complaint;
    // The call before took the complaint, so nothing is left to show.
    EXPECT_EQ(book.call("PlotMessages", {t(handle)}), "");
    handle = book.call("PlotCommand", {t(handle), t("set grid")});
    // An accepted command prints nothing, and the old complaint does not come back.
    EXPECT_EQ(book.call("PlotMessages", {t(handle)}), "");
    handle = book.call("PlotCommand", {t(handle), t("print 42")});
    EXPECT_EQ(book.call("PlotMessages", {t(handle)}), "42\n");
    // PlotMessages leaves the version where it was.
    EXPECT_EQ(handle, "Plot@B1_896@3");
    // Three commands took the version from 0 to 3 and the four reads added nothing. An empty
    // command still counts as one, hence 4.
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("")}), "Plot@B1_896@4");

    // Three distinct failures: no argument, text not shaped like a handle, and a well-formed
    // handle that names no plot.
    EXPECT_EQ(book.call("PlotMessages"), "#Err: no handle");
    EXPECT_EQ(book.call("PlotMessages", {t("nonsense")}), "#Err: not correct format: nonsense");
    EXPECT_EQ(book.call("PlotMessages", {t("Plot@Z9_896@0")}), "#Err: can't find Plot: Plot@Z9_896@0");
    book.host().check();
}

TEST_P(Messages, AnEndedPlotShowsItsLastWords) {
    Workbook book(GetParam());
    book.from("C1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("print 'bye'")});
    book.call("PlotCommand", {t(handle), t("exit status 4")});
    const std::string ended = "#Err: gnuplot has ended: exit status 4; bye";
    // gnuplot ends in its own time, so empty commands poll for up to 500 x 10 ms. The check after
    // the loop decides, whether or not the time ran out.
    for (int i = 0; i < 500 && book.call("PlotCommand", {t(handle), t("")}) != ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("")}), ended);
    // The error quoted "bye" without taking it: the message is still there, newline included.
    EXPECT_EQ(book.call("PlotMessages", {t(handle)}), "bye\n");
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
}

// More than a cell holds: whole lines go from the front, the newest stays.
TEST_P(Messages, CutToTheCellFromTheFront) {
    Workbook book(GetParam());
    book.from("D1");
    std::string handle = book.call("PlotCreate");
    const bool version12 = GetParam() == Mode::excel12;
    // A printed line is 11 bytes with its newline, so 4000 lines make 44000 and 40 make 440, both
    // over their interface's limit below.
    const int lines = version12 ? 4000 : 40;
    handle = book.call("PlotCommand",
                       {t(handle), t("do for [i=1:" + std::to_string(lines) + "] { print sprintf('line %05d', i) }")});
    const std::string shown = book.call("PlotMessages", {t(handle)});
    const std::size_t limit = version12 ? 32767 : 254;
    EXPECT_LE(shown.size(), limit);
    // With 11-byte lines, 23 fit in 254 (253 bytes) and 2978 in 32767 (32758 bytes). A result 12
    // or more short of the limit would have lost a line too many.
    EXPECT_GT(shown.size(), limit - 12);  // only whole lines went
    const std::string last =
        "line " + std::string(5 - std::to_string(lines).size(), '0') + std::to_string(lines) + "\n";
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
    EXPECT_EQ(shown.rfind("line ", 0), 0u) << "a line was cut at its start";
}

// The workbook runner reads a plot's messages without taking them.
TEST_P(Messages, TheRunnerPeeksWithoutTaking) {
    Workbook book(GetParam());
    book.from("E1");
    std::string handle = book.call("PlotCreate");
    handle = book.call("PlotCommand", {t(handle), t("print 'seen twice'")});
    using Peek = const char* (*)(const char*);
    // The lookup goes by name alone, so Peek has to match the export's real signature by hand;
    // nothing checks it.
    const auto peek = reinterpret_cast<Peek>(::dlsym(RTLD_DEFAULT, "korvel_peek_plot_messages"));
    ASSERT_NE(peek, nullptr);
    EXPECT_STREQ(peek(handle.c_str()), "seen twice\n");
    EXPECT_EQ(peek("Plot@Z9_896@0"), nullptr);
    EXPECT_EQ(book.call("PlotMessages", {t(handle)}), "seen twice\n");
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Messages, ::testing::Values(Mode::excel12, Mode::excel4), mode_name);
