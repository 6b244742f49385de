// Worksheet ranges with holes: an empty cell or #N/A inside a Vec range is a
// "nan" field, which gnuplot leaves out as an undefined point; other error
// values still fail the call. Under both Excel interfaces, with the exact
// bytes through the stand-in and the points as real gnuplot reads them.
#include <gtest/gtest.h>

#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

const Value na = Value::error(42);
const Value div0 = Value::error(7);

// x = 1 .. 7 and a column with a hole at every other row. (gnuplot's table
// leaves out undefined points at the end of a curve, so the last is defined.)
const Value xs = Value::number_column({1, 2, 3, 4, 5, 6, 7});
const Value ys = Value::column({n(10), empty_cell(), t("30"), na, b(true), empty_cell(), n(-7.5)});

class Gaps : public ::testing::TestWithParam<Mode> {};

std::string mode_label(const ::testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::excel12 ? "Excel12" : "Excel4";
}

}  // namespace

TEST_P(Gaps, EmptyCellsAndNotAvailableAreNanOtherErrorsFail) {
    Workbook book(GetParam(), true);
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    struct Row {
        std::vector<Value> vecs;
        std::string shows;  // the handle's version on success, else the cell's text
        std::string sent;
    };
    // The first block fills the plot '-'; each later one draws it again.
    ASSERT_EQ(book.call("PlotCommand", {t("Plot@C5_896@0"), t("plot '-'")}), "Plot@C5_896@1");
    const std::vector<Row> rows = {
        {{xs, ys},
         "2",
         "plot '-'\n1.000000 10.000000 \n2.000000 nan \n3.000000 30.000000 \n4.000000 nan \n5.000000 1.000000 \n"
         "6.000000 nan \n7.000000 -7.500000 \ne\n"},
        // One #N/A alone is a column of one gap; one empty cell alone is absent.
        {{na, n(2)}, "3", "plot '-'\nnan 2.000000 \ne\n"},
        {{n(1), empty_cell(), n(3)}, "4", "plot '-'\n1.000000 \ne\n"},
        // Gaps keep the column's length, so the size checks count them.
        {{Value::column({n(1), empty_cell(), empty_cell()}), Value::number_column({1, 2})},
         "#Err: vec1 not the same size as vec2",
         ""},
        {{Value::row({empty_cell(), na}), Value::number_column({1e-7, 2})},
         "5",
         "plot '-'\nnan 1.000000e-07 \nnan 2.000000 \ne\n"},
        // Errors the user did not mean as "no value" still fail.
        {{xs, Value::column({n(1), div0, n(3), n(4), n(5), n(6), n(7)})}, "command failed", ""},
        {{Value::column({na, Value::error(15)})}, "command failed", ""},
        {{Value::error(36)}, "command failed", ""},
    };
    std::string sent;
    for (const Row& row : rows) {
        std::vector<Value> args{t("Plot@C5_896@0"), omitted()};
        args.insert(args.end(), row.vecs.begin(), row.vecs.end());
        const std::string want = row.shows.size() <= 2 ? "Plot@C5_896@" + row.shows : row.shows;
        std::string described;
        for (const Value& v : row.vecs) described += " " + v.describe();
        EXPECT_EQ(book.call("PlotVec", args), want) << described;
        EXPECT_EQ(book.host().outstanding(), 0u) << described;
        sent += row.sent;
    }
    ASSERT_EQ(book.call("PlotRemove", {t("Plot@C5_896@0")}), "Plot@C5_896@0 removed");
    const std::string log = book.log();
    ASSERT_GE(log.size(), sent.size()) << log;
    EXPECT_EQ(log.substr(log.size() - sent.size()), sent);
    book.host().check();
}

// Real gnuplot, reading the same two ranges inline and from a data file:
// its table marks the holes undefined ("u") and keeps the other points in place.
TEST_P(Gaps, GnuplotLeavesThePointsOut) {
    Workbook book(GetParam());
    const fs::path root = book.temp().path();
    book.from("C5");
    std::string h = book.call("PlotCreate");
    ASSERT_EQ(h, "Plot@C5_896@0");
    auto command = [&](const std::string& line) { h = book.call("PlotCommand", {t(h), t(line)}); };
    command("set terminal unknown");
    command("cd " + single_quoted(root.string()));
    h = book.call("PlotVec", {t(h), t("holes.dat"), xs, ys});
    command("set table " + single_quoted((root / "table.txt").string()));
    command("plot 'holes.dat' using 1:2 with points");
    command("plot '-' using 1:2 with points");
    h = book.call("PlotVec", {t(h), omitted(), xs, ys});
    command("unset table");
    command("set print " + single_quoted((root / "done.txt").string()));
    command("print 'done'");
    command("set print");
    ASSERT_EQ(wait_for_lines(root / "done.txt", 1), std::vector<std::string>{"done"}) << h;

    std::vector<std::string> points;
    std::istringstream table(read_file(root / "table.txt"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string x, y, type;
        if (line.empty() || line[0] == '#' || !(fields >> x >> y >> type)) continue;
        points.push_back(x + " " + (type == "u" ? "undefined" : y) + " " + type);
    }
    const std::vector<std::string> once = {"1 10 i", "2 undefined u", "3 30 i",  "4 undefined u",
                                           "5 1 i",  "6 undefined u", "7 -7.5 i"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(points, twice) << read_file(root / "table.txt");
    book.host().check();
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Gaps, ::testing::Values(Mode::excel12, Mode::excel4), mode_label);
