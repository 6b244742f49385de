// PlotCurrentDir and folder-changing commands against real gnuplot.
#include <gtest/gtest.h>

#include "tests/support/addin_support.h"

using namespace korvel_test;

TEST(Folders, CdCommandsAreFollowedOthersAreNot) {
    Workbook book(Mode::excel12, false, " R&D $(x) 'q'");
    const fs::path root = book.temp().path();
    const std::string start = fs::current_path().string() + "/";
    for (const char* sub : {"first", "second", "third", "fourth", "fifth"}) fs::create_directory(root / sub);
    auto quoted = [&](const std::string& sub) { return single_quoted((root / sub).string()); };
    auto folder = [&](const std::string& sub) { return (root / sub).string() + "/"; };

    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@0")}), start);
    // The folder is cached, and reading it never raises the version.
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@0")}), start);

    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@0"), t("cd " + quoted("first"))}), "Plot@C5_896@1");
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@1")}), folder("first"));

    // " cd " anywhere in the line counts, even inside a title.
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@1"), t("set title 'x'; cd " + quoted("second"))}),
              "Plot@C5_896@2");
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@0")}), folder("second"));
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@2"), t("set title 'a cd b'")}), "Plot@C5_896@3");

    // Every cd statement that gnuplot runs moves the cached folder, a tab
    // after cd and a `;` before it too; capitals are no command of gnuplot's.
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@3"), t("cd\t" + quoted("third"))}), "Plot@C5_896@4");
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@4")}), folder("third"));
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@4"), t("set grid;cd " + quoted("fourth"))}), "Plot@C5_896@5");
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@5")}), folder("fourth"));
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@5"), t("CD " + quoted("third"))}), "Plot@C5_896@6");
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@C5_896@6")}), folder("fourth"));
    std::string handle = "Plot@C5_896@6";
    EXPECT_EQ(gnuplot_prints(book, handle, {"GPVAL_PWD"}), std::vector<std::string>{(root / "fourth").string()});

    // A data file goes into the folder gnuplot is known to be in.
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("cd " + quoted("fifth"))}), "Plot@C5_896@10");
    EXPECT_EQ(book.call("PlotVec", {t("Plot@C5_896@10"), t("data.txt"), Value::number_column({1.5, 2}),
                                    Value::row({n(3), n(-4)})}),
              "Plot@C5_896@11");
    EXPECT_EQ(read_file(root / "fifth" / "data.txt"), "1.500000 3.000000 \n2.000000 -4.000000 \n");
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@11"), t("")}), "Plot@C5_896@12");
    book.host().check();
}
