// Every way a call can fail shows its text in the cell and leaves the plot's
// version where it was.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

// A handle reads name@key@version, and the key ends in the digits of the sheet identifier after
// its first six, so 305419896 gives 896. The rows go on using version 0 while the plot moves
// ahead, because an old version still reaches its plot.
const std::string live = "Plot@C5_896@0";
// There is no second @, so the version part is missing. Most functions call this a wrong format,
// but PlotPermanent says the plot does not exist.
const std::string bad_shape = "Plot@C5_896";
const std::string bad_version = "Plot@C5_896@x";
// Well formed, but no plot has this key, so a call gets past the format and version checks and
// fails at the lookup.
const std::string no_key = "Plot@nokey@0";
// Excel's #N/A. The rows put it only where text or a number is read; inside PlotVec's data columns
// it would count as a gap and not fail.
const Value na = Value::error(42);
const Value col3 = Value::number_column({1, 2, 3});
const Value col4 = Value::number_column({1, 2, 3, 4});
const Value col2 = Value::number_column({1, 2});
// Two rows by two columns is neither a row nor a column, so PlotVec refuses it as a vector.
const Value block = Value::numbers_array(2, 2, {1, 2, 3, 4});
const Value row_with_text = Value::row({n(1), t("x"), n(3)});

struct Failure {
    int xlfn;  // a callback that fails next (0: none)
    int code;
};

struct FailureRow {
    const char* function;
    std::vector<Value> args;
    // The exact cell text, or "<null>" when the call gives no value back.
    std::string shows;
    // The default arms no failure, so only the rows at the end of the table name one.
    Failure failure = {0, 0};
};

// Callback codes and function numbers, as Excel defines them.
constexpr int xl_coerce = 0x4002;
constexpr int xlf_caller = 89;
// In the rows below ret_failed ends in "command failed", while the other four codes give no value.
constexpr int ret_abort = 1, ret_inv_xloper = 8, ret_stack = 16, ret_failed = 32, ret_uncalced = 64;

// Rows with two faults at once fix the order of the checks: an unknown key with a bad vector shows
// "command failed", so PlotVec reads its arguments before the lookup. Its vectors start at the
// third argument. Sizes are compared with vec1 from left to right, passing over omitted ones, and
// the first mismatch is named: three values against col2 in vec3, vec4 and vec5 reports vec3.
std::vector<FailureRow> failure_rows() {
    const std::string not_format = "#Err: not correct format: ";
    const std::string version = "#Err: can't find version in handle: ";
    // An unknown key is worded in two ways: PlotRemove, PlotCurrentDir and PlotCommand use this
    // text, the arrow, label and vector functions the next one.
    const std::string no_plot = "#Err: can't find Plot: ";
    const std::string no_handle_found = "#Err: can't find handle: ";
    const std::string not_exist = "#Err: Plot does not exist for handle: ";
    return {
        // PlotPermanent
        {"PlotPermanent", {}, "#Err: enter handle"},
        {"PlotPermanent", {empty_cell(), t("New")}, "#Err: enter handle"},
        {"PlotPermanent", {t(bad_shape)}, not_exist + bad_shape},
        {"PlotPermanent", {t(no_key), t("New")}, not_exist + no_key},
        {"PlotPermanent", {t(bad_version)}, version + bad_version},
        {"PlotPermanent", {na}, "command failed"},
        {"PlotPermanent", {t(live), na}, "command failed"},
        // PlotRemove
        {"PlotRemove", {}, "#Err: enter handle"},
        {"PlotRemove", {empty_cell()}, "#Err: enter handle"},
        {"PlotRemove", {t(bad_shape)}, not_format + bad_shape},
        {"PlotRemove", {t(no_key)}, no_plot + no_key},
        {"PlotRemove", {t(bad_version)}, version + bad_version},
        {"PlotRemove", {n(5)}, not_format + "5"},
        // PlotCurrentDir
        {"PlotCurrentDir", {}, "#Err: no handle"},
        {"PlotCurrentDir", {empty_cell()}, "#Err: no handle"},
        {"PlotCurrentDir", {t(bad_shape)}, not_format + bad_shape},
        {"PlotCurrentDir", {t(bad_version)}, version + bad_version},
        {"PlotCurrentDir", {t(no_key)}, no_plot + no_key},
        // PlotCommand: the handle is judged before the command is read
        {"PlotCommand", {omitted(), t("set grid")}, "#Err: no handle"},
        {"PlotCommand", {empty_cell(), na}, "#Err: no handle"},
        {"PlotCommand", {t(bad_shape), na}, not_format + bad_shape},
        {"PlotCommand", {t(bad_version), t("set grid")}, version + bad_version},
        {"PlotCommand", {t(no_key), na}, no_plot + no_key},
        {"PlotCommand", {t(live), na}, "command failed"},
        // PlotCommand_arrow: all arguments are read before the handle is looked up
        {"PlotCommand_arrow", {omitted(), t("abc")}, "#Err: no handle"},
        {"PlotCommand_arrow", {t(live), t("abc")}, "command failed"},
        {"PlotCommand_arrow", {t(no_key), t("abc")}, "command failed"},
        {"PlotCommand_arrow", {t(no_key), n(1), na}, "command failed"},
        {"PlotCommand_arrow", {t(bad_shape)}, not_format + bad_shape},
        {"PlotCommand_arrow", {t(bad_version)}, version + bad_version},
        {"PlotCommand_arrow", {t(no_key)}, no_handle_found + no_key},
        // PlotCommand_label
        {"PlotCommand_label", {t(live)}, "#Err: no label"},
        {"PlotCommand_label", {t(live), n(1), empty_cell(), t("center")}, "#Err: no label"},
        {"PlotCommand_label", {}, "#Err: no handle"},
        {"PlotCommand_label", {t(no_key), t("abc")}, "command failed"},
        {"PlotCommand_label", {t(no_key), n(1), t("x"), na}, "command failed"},
        {"PlotCommand_label", {t(bad_shape), omitted(), t("x")}, not_format + bad_shape},
        {"PlotCommand_label", {t(bad_version), omitted(), t("x")}, version + bad_version},
        {"PlotCommand_label", {t(no_key), omitted(), t("x")}, no_handle_found + no_key},
        // PlotVec
        {"PlotVec", {}, "#Err: no handle"},
        {"PlotVec", {t(no_key), omitted(), block}, "command failed"},
        {"PlotVec", {t(no_key), omitted(), col3, row_with_text}, "command failed"},
        {"PlotVec", {t(no_key), na, col3}, "command failed"},
        {"PlotVec", {t(bad_shape), omitted(), col3}, not_format + bad_shape},
        {"PlotVec", {t(bad_version), omitted(), col3}, version + bad_version},
        {"PlotVec", {t(no_key), omitted(), col3}, no_handle_found + no_key},
        {"PlotVec", {t(live), omitted(), col3, col4}, "#Err: vec1 not the same size as vec2"},
        {"PlotVec", {t(live), omitted(), empty_cell(), col3}, "#Err: vec1 not the same size as vec2"},
        {"PlotVec", {t(live), omitted(), col3, col3, omitted(), col2}, "#Err: vec1 not the same size as vec4"},
        {"PlotVec", {t(live), omitted(), col3, col3, col2, col2, col2, n(1)}, "#Err: vec1 not the same size as vec3"},
        {"PlotVec",
         {t(live), omitted(), col3, omitted(), omitted(), omitted(), omitted(), col4},
         "#Err: vec1 not the same size as vec6"},
        {"PlotVec", {t(live), t("no-such-folder/data.txt"), col3}, "#Err: can't open file: no-such-folder/data.txt"},
        // Excel's own failures: kit exceptions give no value, others their message
        {"PlotCommand", {n(5), t("set grid")}, "<null>", {xl_coerce, ret_uncalced}},
        {"PlotCommand", {t(live), n(7)}, "<null>", {xl_coerce, ret_abort}},
        {"PlotCommand", {t(live), b(true)}, "<null>", {xl_coerce, ret_inv_xloper}},
        {"PlotCommand", {t(live), n(7)}, "<null>", {xl_coerce, ret_stack}},
        {"PlotCommand", {t(live), n(7)}, "command failed", {xl_coerce, ret_failed}},
        {"PlotCreate", {}, "<null>", {xlf_caller, ret_abort}},
        {"PlotCreate", {}, "command failed", {xlf_caller, ret_failed}},
        {"PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(true)}, "<null>", {xlf_caller, ret_uncalced}},
    };
}

std::string describe(const FailureRow& row) {
    std::string text = row.function;
    for (const Value& v : row.args) text += " " + v.describe();
    return text;
}

}  // namespace

// One plot lives through the whole table, so the rows are not independent: a row that moved,
// removed or replaced it would also break the version checks after it.
TEST(Failures, EveryRowShowsItsTextAndCountsStay) {
    Workbook book(Mode::excel12, true);
    // gnuplot's folder is this test's own, for the data-file row.
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), live);
    ASSERT_EQ(book.call("PlotCommand", {t(live), t("cd '" + book.temp().path().string() + "'")}), "Plot@C5_896@1");
    // The cd command above has already raised the plot from 0 to 1.
    int version = 1;
    for (const FailureRow& row : failure_rows()) {
        // Armed just before the call, so that the failure falls on this row's own callback.
        if (row.failure.xlfn != 0) book.host().fail_next(row.failure.xlfn, row.failure.code);
        EXPECT_EQ(book.call(row.function, row.args), row.shows) << describe(row);
        // What Excel handed out during the call must be given back on the failing paths too.
        EXPECT_EQ(book.host().outstanding(), 0u) << describe(row);
        // The live plot's version is where it was: its next one is one more.
        ++version;
        // An empty command still counts as one step, so the first row expects version 2. A forced
        // create that failed halfway must not have replaced the plot, or the count would start
        // again from 0.
        EXPECT_EQ(book.call("PlotCommand", {t(live), t("")}), "Plot@C5_896@" + std::to_string(version))
            << describe(row);
    }
    // The failed data file was never made; the failed create made nothing.
    EXPECT_FALSE(fs::exists(book.temp().path() / "no-such-folder"));
    EXPECT_EQ(count_lines(book.log(), "set output"), 1);
    book.host().check();
}

TEST(Failures, GnuplotWhoseFolderCannotBeRead) {
    Workbook book(Mode::excel12, true);
    book.from("D1");
    KORVEL::set_path_exe("cat > /dev/null");  // runs, and never answers
    // Only the third limit differs from the call that ends this test; at 0.2 the wait for an
    // answer that never comes stays short.
    KORVEL::set_time_limits(10, 30, 0.2);
    ASSERT_EQ(book.call("PlotCreate"), "Plot@D1_896@0");
    // Compared letter for letter, so the spelling here has to match the add-in's own text.
    const std::string folder_error = "#Err: can't syncronize current folder for gnuplot and DLL";
    EXPECT_EQ(book.call("PlotCurrentDir", {t("Plot@D1_896@0")}), folder_error);
    // A relative file name is placed in gnuplot's folder, so the call fails when that folder is
    // unknown.
    EXPECT_EQ(book.call("PlotVec", {t("Plot@D1_896@0"), t("data.txt"), col3}), folder_error);
    // A command without cd needs no folder and still works. Version 1 shows that the two failed
    // calls above left the plot at 0.
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@D1_896@0"), t("set grid")}), "Plot@D1_896@1");
    KORVEL::set_time_limits(10, 30, 10);
}

TEST(Failures, LongErrorTextIsCutTo254BytesUnderVersion4) {
    Workbook book(Mode::excel4, true);
    // Without any @ the handle fails the format check, and the error repeats it in full.
    const std::string handle(250, 'h');
    const std::string full = "#Err: not correct format: " + handle;
    // The prefix has 26 characters, so the full text has 276; the cut keeps the prefix and 228 of
    // the 250 letters.
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("set grid")}), full.substr(0, 254));
    // A short text after a cut one comes out whole, with nothing left over from the longer one.
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@no@0")}), "#Err: can't find Plot: Plot@no@0");
}

TEST(Failures, LongErrorTextIsWholeUnderVersion12) {
    Workbook book(Mode::excel12, true);
    const std::string handle(250, 'h');
    // The same 276 characters as in the version 4 test, here expected without a cut.
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("set grid")}), "#Err: not correct format: " + handle);
}
