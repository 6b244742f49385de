// A typical road through a workbook, end to end, with real gnuplot: a plot
// created in C5, a plot command reading inline data, two columns of numbers,
// then an arrow between the two marked points.
#include <gtest/gtest.h>

#include "tests/support/addin_support.h"

using namespace korvel_test;

TEST(Road, CreateCommandVectorsArrowWithGnuplot) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the wxt terminal needs an X display: run under xvfb-run";
    Workbook book;
    ASSERT_EQ(book.opened(), 1);
    book.from("C5");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@0"), t("plot '-' using 1:2 with linespoints")}),
              "Plot@C5_896@1");
    const Value xs = Value::number_column({1, 2, 3, 4});
    const Value ys = Value::number_column({10, 20.5, 15, -2});
    EXPECT_EQ(book.call("PlotVec", {t("Plot@C5_896@1"), omitted(), xs, ys}), "Plot@C5_896@2");

    // Two marked points, as the mouse script leaves them after two clicks and 5.
    EXPECT_EQ(book.call("PlotCommand",
                        {t("Plot@C5_896@2"), t("mouse_x_a = 1.5; mouse_y_a = 2; mouse_x_b = 3.5; mouse_y_b = 4")}),
              "Plot@C5_896@3");
    EXPECT_EQ(book.call("PlotCommand_arrow", {t("Plot@C5_896@3"), n(1)}), "Plot@C5_896@4");
    EXPECT_EQ(book.call("PlotCommand_label", {t("Plot@C5_896@4"), n(2), t("Peak")}), "Plot@C5_896@5");

    // gnuplot drew the data and holds the arrow and the label at the marked points.
    const fs::path saved = book.temp().path() / "saved.gp";
    std::string handle = "Plot@C5_896@5";
    const std::vector<std::string> printed =
        gnuplot_prints(book, handle, {"GPVAL_DATA_X_MIN", "GPVAL_DATA_X_MAX", "GPVAL_DATA_Y_MIN", "GPVAL_DATA_Y_MAX"});
    EXPECT_EQ(printed, (std::vector<std::string>{"1.0", "4.0", "-2.0", "20.5"}));
    EXPECT_EQ(handle, "Plot@C5_896@11");
    book.call("PlotCommand", {t(handle), t("save set " + single_quoted(saved.string()))});
    std::string settings;
    for (int i = 0; i < 200 && settings.find("set label 2") == std::string::npos; ++i) {
        settings = read_file(saved);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_NE(settings.find("set arrow 1 from 1.50000, 2.00000, 0.00000 to 3.50000, 4.00000, 0.00000 head"),
              std::string::npos)
        << settings;
    EXPECT_NE(settings.find("set label 2 \"Peak\" at 3.50000, 4.00000, 0.00000"), std::string::npos) << settings;
    book.host().check();
}

TEST(Road, ExactBytesThroughTheStandin) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    book.call("PlotCommand", {t("Plot@C5_896@0"), t("plot '-' using 1:2")});
    book.call("PlotVec",
              {t("Plot@C5_896@1"), omitted(), Value::number_column({1, 2}), Value::number_column({10, 20.5})});
    EXPECT_EQ(book.call("PlotCommand_arrow", {t("Plot@C5_896@2")}), "Plot@C5_896@3");
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@C5_896@3")}), "Plot@C5_896@3 removed");  // the stand-in reads to the end
    const std::string log = book.log();
    const std::string expected_tail =
        "plot '-' using 1:2\n"
        "1.000000 10.000000 \n"
        "2.000000 20.500000 \n"
        "e\n"
        "set arrow  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b  head filled \n"
        "refresh\n";
    ASSERT_GE(log.size(), expected_tail.size());
    EXPECT_EQ(log.substr(log.size() - expected_tail.size()), expected_tail) << log;
    EXPECT_EQ(log.find("set terminal wxt 0 size 300,200\n"), log.find("set terminal")) << log;
}
