// What the arrow, label, command and vector functions send, byte for byte,
// with the recording stand-in as gnuplot.
#include <gtest/gtest.h>

#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

struct BytesRow {
    const char* function;
    std::vector<Value> args;  // after the handle
    // Empty for a plot that is held back: the call sends nothing yet, but still has to succeed.
    std::string sent;         // every line the call sends
};

// The rows run in order on one plot, so moving one changes what others send: a PlotVec row
// releases the command held by the row before it, and the last row repeats the plot '-' of the
// pair before it. Arrow and label numbers lose their fraction, 2.9 giving 2, and a result below 1
// is left out, as for 0.5 and -3. Vectors count up to the first omitted one, so the 7 and 8 after
// a gap are not sent.
const std::vector<BytesRow>& rows() {
    static const std::vector<BytesRow> all = {
        {"PlotCommand_arrow",
         {},
         "set arrow  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b  head filled \nrefresh\n"},
        {"PlotCommand_arrow",
         {n(2.9)},
         "set arrow 2  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b  head filled \nrefresh\n"},
        {"PlotCommand_arrow",
         {n(0.5)},
         "set arrow  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b  head filled \nrefresh\n"},
        {"PlotCommand_arrow",
         {n(-3), t("nohead")},
         "set arrow  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b nohead\nrefresh\n"},
        {"PlotCommand_arrow",
         {t("1"), empty_cell()},
         "set arrow 1  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b  head filled \nrefresh\n"},
        {"PlotCommand_label", {omitted(), t("Peak")}, "set label \"Peak\"  at mouse_x_b,mouse_y_b  \nrefresh\n"},
        {"PlotCommand_label",
         {n(-2.9), n(5), t("center")},
         "set label \"5\"  at mouse_x_b,mouse_y_b center\nrefresh\n"},
        {"PlotCommand_label", {n(2), t("")}, "set label 2 \"\"  at mouse_x_b,mouse_y_b  \nrefresh\n"},
        {"PlotCommand", {t("set grid")}, "set grid\n"},
        {"PlotCommand", {t("")}, "\n"},
        {"PlotCommand", {n(1.5)}, "1.5\n"},
        // A plot '-' is held until its PlotVec brings the block; then both go.
        {"PlotCommand", {t("plot '-'")}, ""},
        {"PlotVec", {omitted(), Value::number_column({1, 2, 3})}, "plot '-'\n1.000000 \n2.000000 \n3.000000 \ne\n"},
        {"PlotCommand", {t("plot '-' using 1:2")}, ""},
        {"PlotVec",
         {empty_cell(), Value::row({n(1), n(2)}), Value::column({n(10), n(20.5)}), omitted(),
          Value::number_column({7, 8})},
         "plot '-' using 1:2\n1.000000 10.000000 \n2.000000 20.500000 \ne\n"},
        {"PlotCommand", {t("splot '-'")}, ""},
        {"PlotVec", {omitted(), n(2.5), t("-1.5"), b(true)}, "splot '-'\n2.500000 -1.500000 1.000000 \ne\n"},
        {"PlotCommand", {t("plot '-'")}, ""},
        {"PlotVec", {}, "plot '-'\ne\n"},
        // No command waits: the cell's last inline plot again, with this block.
        {"PlotVec", {omitted(), Value::number_column({4})}, "plot '-'\n4.000000 \ne\n"},
    };
    return all;
}

}  // namespace

TEST(CommandBytes, EachCallSendsItsLines) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    int version = 0;
    std::string expected_tail;
    for (const BytesRow& row : rows()) {
        // The version 0 handle serves for every row: the registry finds the plot by its key, and
        // the version only has to be an integer.
        std::vector<Value> args{t("Plot@C5_896@0")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        // The version rises by one for each row, including those that send nothing.
        EXPECT_EQ(book.call(row.function, args), "Plot@C5_896@" + std::to_string(++version)) << row.sent;
        expected_tail += row.sent;
    }
    ASSERT_EQ(book.call("PlotRemove", {t("Plot@C5_896@0")}), "Plot@C5_896@0 removed");
    const std::string log = book.log();
    // With a shorter log the unsigned subtraction below would wrap round and substr would throw
    // instead of showing the log.
    ASSERT_GE(log.size(), expected_tail.size()) << log;
    // Only the end of the log is compared, which leaves out whatever was sent before the first
    // row.
    EXPECT_EQ(log.substr(log.size() - expected_tail.size()), expected_tail);
}
