/*
 * Runs the evaluator on small workbooks read from CSV text and checks what it calls, shows and
 * reports. The usual path is to build a Workbook, hand the Evaluator a set of functions, take the
 * order from calc_order, call calculate, and then compare the recorded calls and the texts of
 * evaluated_rows. The recorder numbers its results v0, v1 and so on, so an expected value also
 * tells which call produced it. Checking needs no calculation and is tested on its own.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/evaluator.h"
#include "tools/korvel-sheet/run/sheet_runner.h"

using namespace korvel_sheet;

namespace {

// Describes an argument as the recording functions below saw it.
std::string show(const ArgValue& a) {
    // The forms are kept distinct so that a comparison can tell similar arguments apart: an
    // omitted argument is "missing" but an empty cell is "nil", and text is quoted so that '1'
    // differs from the number 1.
    switch (a.shape()) {
        case ArgValue::Shape::missing: return "missing";
        case ArgValue::Shape::scalar:
            return a.scalar().kind() == CellValue::Kind::empty  ? "nil"
                   : a.scalar().kind() == CellValue::Kind::text ? "'" + a.scalar().text() + "'"
                                                                : display_text(a.scalar());
        case ArgValue::Shape::array: {
            std::string s = std::to_string(a.rows()) + "x" + std::to_string(a.columns()) + "{";
            // Cells are numbered row by row: A3:B4 holding 1, 2, 3 and an empty cell gives
            // 2x2{1,2,3,nil}.
            for (size_t i = 0; i < size_t(a.rows()) * size_t(a.columns()); ++i) {
                s += (i ? "," : "") + show(a.cell(i));
            }
            return s + "}";
        }
    }
    return "";
}

// Two functions, Echo (returns "name@cell#calls(args)") and Fail (throws);
// every call is recorded.
struct Recorder {
    std::vector<std::string> calls;
    // Advances only when a call returns, so a refused call uses up no number.
    int count = 0;

    // The returned functions hold a pointer to this recorder, so it must outlive every Evaluator
    // that uses them. Evaluators that share a recorder also share its log and its numbering.
    SheetFunctions functions() {
        SheetFunctions f;
        // Matches without regard to case and returns the one spelling under which the call is then
        // made, so =echo and =ECHO are both logged as Echo. Returning nullopt is what makes a name
        // unknown.
        f.find = [](const std::string& n) -> std::optional<std::string> {
            std::string lower;
            // The cast matters because tolower is undefined for negative char values.
            for (char c : n) lower += char(std::tolower((unsigned char)c));
            if (lower == "echo") return std::string("Echo");
            if (lower == "fail") return std::string("Fail");
            return std::nullopt;
        };
        f.call = [this](const std::string& name, const std::vector<ArgValue>& args, const CellAddress& caller) {
            std::string s = name + "@" + cell_name(caller) + "(";
            for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + show(args[i]);
            s += ")";
            // Logged before the throw below, so that refused calls appear in the list too.
            calls.push_back(s);
            if (name == "Fail") throw std::runtime_error("refused");
            return CellValue::make_text("v" + std::to_string(count++));
        };
        return f;
    }
};

// What check() reports, as the runner prints it.
std::vector<std::string> checked(const Evaluator& ev) {
    std::vector<std::string> found;
    for (const Diagnostic& d : ev.check()) found.push_back(format_diagnostic(d));
    return found;
}

}  // namespace

// B1 is written before C2 but needs its value, and C2 needs A1, so the calls must run A1, C2, B1.
// The argument list covers the shapes: the blank one is missing, B2 and the cell D2 beyond the
// data are nil, A3:A3 shrinks to the scalar 1, and A3:A4 stays an array of 2x1.
TEST(Evaluator, PassesArgumentsAsExcelDoesFromTheCallingCell) {
    Workbook book(
        read_csv("=Echo(),\"=echo(1,\"\"t\"\",TRUE,,B2,C2,A3:B4,D2,A3:A3,A3:A4)\",x\n"
                 "7,,=ECHO(A1)\n"
                 "1,2\n"
                 "3,\n"));
    Recorder r;
    Evaluator ev(book, r.functions());
    EXPECT_TRUE(ev.check().empty());
    ev.calculate(calc_order(book).order);
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "Echo@A1()",
                           "Echo@C2('v0')",
                           "Echo@B1(1,'t',TRUE,missing,nil,'v1',2x2{1,2,3,nil},nil,1,2x1{1,3})",
                       }));
    auto rows = book.evaluated_rows();
    EXPECT_EQ(rows[0], (CsvRow{"v0", "v2", "x"}));
    EXPECT_EQ(rows[1], (CsvRow{"7", "", "v1"}));
}

// A constant keeps its text as typed, so B1 shows 2.50, while =B1 goes through the number and
// shows 2.5. =A2 points to a later row and still gets v0, because the order follows dependencies.
TEST(Evaluator, ShowsValuesOfPlainReferencesAndConstants) {
    Workbook book(read_csv("=B1,2.50,=H1,=A2,=\"t\",=TRUE,=-3\n=Echo()\n"));
    Recorder r;
    Evaluator ev(book, r.functions());
    ev.calculate(calc_order(book).order);
    // An empty cell shows as 0 through a reference; numbers in Excel's form.
    EXPECT_EQ(book.evaluated_rows()[0], (CsvRow{"2.5", "2.50", "0", "v0", "t", "TRUE", "-3"}));
}

TEST(Evaluator, MarksUnknownNamesAndRefusedCalls) {
    Workbook book(read_csv("=Nope(1),=Echo(Missing),=Fail(1),\"=Echo(A1,C1)\",=Echo(A1:XFD1048576)\n"));
    Recorder r;
    Evaluator ev(book, r.functions());
    // Only three of the five cells are found in advance: that Fail refuses comes out when it is
    // called, not by checking.
    const std::vector<std::string> found = checked(ev);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "A1: unknown function Nope (the cell shows #NAME?)");
    EXPECT_EQ(found[1], "B1: unknown name Missing (the cell shows #NAME?)");
    // Compares the first 33 characters, up to the leading digit of the cell count, and leaves the
    // rest of the wording open.
    EXPECT_EQ(found[2].substr(0, 33), "E1: the range A1:XFD1048576 has 1");
    CalcOrder order = calc_order(book);
    ASSERT_EQ(order.cycles.size(), 1u);  // E1's range holds E1 itself
    // Starting the range at A2 takes row 1, and with it E1 itself, out of the range, so there is a
    // valid order to calculate.
    Workbook acyclic(read_csv("=Nope(1),=Echo(Missing),=Fail(1),\"=Echo(A1,C1)\",=Echo(A2:XFD1048576)\n"));
    Evaluator ev2(acyclic, r.functions());
    for (int pass = 0; pass < 2; ++pass) ev2.calculate(calc_order(acyclic).order);
    // Three Echo calls succeed in a pass, in B1, D1 and E1. The first pass uses v0 to v2, so the
    // second shows v3 to v5. An unknown name as an argument does not stop the call in B1.
    EXPECT_EQ(acyclic.evaluated_rows()[0], (CsvRow{"#NAME?", "v3", "#VALUE!", "v4", "v5"}));
    ASSERT_EQ(ev2.refused_calls().size(), 1u);  // reported once, though calculated twice
    EXPECT_EQ(format_diagnostic(ev2.refused_calls()[0]), "C1: the call of Fail failed: refused");
    // Errors reach the functions as values, as Excel passes them.
    EXPECT_EQ(r.calls[r.calls.size() - 2], "Echo@D1(#NAME?,#VALUE!)");
    EXPECT_EQ(r.calls.back(), "Echo@E1(#VALUE!)");
}

// Inputs that did not change are no reason to skip a formula: three passes over two cells make six
// calls. In the third, B1 returns v4, which A1 receives before returning v5.
TEST(Evaluator, RecalculatesEveryFormulaInOrder) {
    Workbook book(read_csv("=Echo(B1),=Echo()\n"));
    Recorder r;
    Evaluator ev(book, r.functions());
    auto order = calc_order(book).order;
    for (int pass = 0; pass < 3; ++pass) ev.calculate(order);
    EXPECT_EQ(r.calls.size(), 6u);
    EXPECT_EQ(r.calls[4], "Echo@B1()");
    EXPECT_EQ(r.calls[5], "Echo@A1('v4')");
    EXPECT_EQ(book.evaluated_rows()[0], (CsvRow{"v5", "v4"}));
}

// B1 makes no call since its first argument is no error. In B2 the joined text takes 5 from C2, A2
// arrives as 2, and SUM(5,1) as 6.
TEST(Evaluator, MixesBuiltinFunctionsAndTheAddinsCalls) {
    // IF and IFERROR call the add-in only on the branch they take; cell
    // results of operators and built-in functions reach the add-in as values.
    Workbook book(
        read_csv("\"=IF(FALSE,Echo(1),Echo(2))\",\"=IFERROR(1,Echo(3))\",\"=IFERROR(1/0,Echo(4))\"\n"
                 "=1+1,\"=Echo(\"\"set xrange [0:\"\"&C2&\"\"]\"\",A2,SUM(C2,1))\",5\n"
                 "=Echo()&\"!\",=LEN(1)\n"));
    Recorder r;
    Evaluator ev(book, r.functions());
    EXPECT_EQ(checked(ev), std::vector<std::string>{"B3: unknown function LEN (the cell shows #NAME?)"});
    ev.calculate(calc_order(book).order);
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "Echo@A1(2)",
                           "Echo@C1(4)",
                           "Echo@B2('set xrange [0:5]',2,6)",
                           "Echo@A3()",
                       }));
    EXPECT_EQ(book.evaluated_rows()[2], (CsvRow{"v3!", "#NAME?"}));
}

// Covers the three wordings, a span, an exact count and a minimum, with the singular for one
// argument. PI() is correct with none and must stay out of the list, and the lower-case sum is
// reported as SUM.
TEST(Evaluator, ReportsArgumentCountsOfBuiltinFunctions) {
    Workbook book(read_csv("=IF(TRUE),\"=ROUND(1,2,3)\",=PI(),=sum()\n"));
    Recorder r;
    Evaluator ev(book, r.functions());
    EXPECT_EQ(checked(ev), (std::vector<std::string>{
                               "A1: IF takes 2 to 3 arguments, not 1 (the cell shows #VALUE!)",
                               "B1: ROUND takes 2 arguments, not 3 (the cell shows #VALUE!)",
                               "D1: SUM takes at least 1 argument, not 0 (the cell shows #VALUE!)",
                           }));
}

TEST(Evaluator, AsksAfterEachCallOfTheAddinWhatItLeft) {
    Workbook book(read_csv("=Echo(),\"=IF(Echo(),1,2)\",=Fail(),=ABS(-1)\n"));
    Recorder r;
    SheetFunctions f = r.functions();
    std::vector<std::string> asked;
    // The value passed is the result of the call itself, not of the cell around it: for B1 it is
    // v1, although IF goes on to use it.
    f.after_call = [&](const std::string& name, const std::vector<ArgValue>&, const CellAddress& at,
                       const CellValue& shown) {
        asked.push_back(name + "@" + cell_name(at) + "=" + display_text(shown));
        return std::vector<CallNote>{{CallNote::Level::warning, "after " + name}};
    };
    Evaluator ev(book, f);
    ev.calculate(calc_order(book).order);
    // Refused calls are asked about too; built-in functions never are.
    EXPECT_EQ(asked, (std::vector<std::string>{"Echo@A1=v0", "Echo@B1=v1", "Fail@C1=#VALUE!"}));
    ASSERT_EQ(ev.notes().size(), 3u);
    EXPECT_EQ(cell_name(ev.notes()[2].cell), "C1");
    EXPECT_EQ(ev.notes()[2].note.text, "after Fail");
}

TEST(Evaluator, SettlesAfterEachCalculationAndSaysEachNoteOnce) {
    Workbook book(read_csv("=Echo(),=Echo(A1)\n"));
    Recorder r;
    SheetFunctions f = r.functions();
    // Captured by reference and used as the loop variable below, so the error text changes with
    // each calculation. A new variable in the loop would hide it and leave the text at "pass 0".
    int pass = 0;
    std::vector<std::string> events;
    f.after_call = [&](const std::string&, const std::vector<ArgValue>& args, const CellAddress& at, const CellValue&) {
        events.push_back("call " + cell_name(at) + " with " + std::to_string(args.size()));
        // The same warning every time, and an error that changes per pass.
        return std::vector<CallNote>{{CallNote::Level::warning, "same"},
                                     {CallNote::Level::error, "pass " + std::to_string(pass)}};
    };
    f.settle = [&] {
        events.push_back("settle");
        // Row 0 and column 1 are B1, a cell chosen by the hook itself, since settling belongs to
        // no single call.
        return std::vector<CellNote>{{{0, 1, 0}, {CallNote::Level::detail, "late"}}};
    };
    Evaluator ev(book, f);
    const std::vector<CellAddress> order = calc_order(book).order;
    for (pass = 0; pass < 2; ++pass) ev.calculate(order);
    EXPECT_EQ(events, (std::vector<std::string>{"call A1 with 0", "call B1 with 1", "settle", "call A1 with 0",
                                                "call B1 with 1", "settle"}));
    std::vector<std::string> said;
    for (const CellNote& n : ev.notes()) said.push_back(cell_name(n.cell) + " " + n.note.text);
    // Two passes yield ten notes, of which seven remain: the second pass repeats "same" in both
    // cells and "late" in B1. Repeats are judged per cell, so A1 and B1 each keep their own
    // "same".
    EXPECT_EQ(said, (std::vector<std::string>{"A1 same", "A1 pass 0", "B1 same", "B1 pass 0", "B1 late", "A1 pass 1",
                                              "B1 pass 1"}));
}
