// Formulas of operators and built-in functions, checked against the results
// Excel documents for them.
#include <gtest/gtest.h>

#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/evaluator.h"
#include "tools/korvel-sheet/formula/number_format.h"

using namespace korvel_sheet;

namespace {

// A sheet with A1 = 2, B1 = "abc", C1 = 10, D1 empty, E1 = "3" (a text
// typed as ="3"), A2:A4 = 1, 2, 3; the formula goes into A10.
std::string calculate(const std::string& formula) {
    std::vector<CsvRow> rows = {{"2", "abc", "10", "", "=\"3\""}, {"1"}, {"2"}, {"3"}};
    // Empty rows pad the sheet to nine, so the formula pushed next lands in row 10 and is read
    // back as [9][0]. Cases rely on this: =ROW() gives 10, and =COUNT(A1:A9) gives 4 because A5:A9
    // are empty.
    rows.resize(9);
    rows.push_back({formula});
    Workbook book(rows);
    // A formula that does not parse returns the parser's message instead of a value, so the failed
    // comparison shows why.
    if (!book.syntax_errors().empty()) return "syntax error: " + book.syntax_errors()[0].message;
    // The lookup answers every name with an empty optional and the other members are left empty,
    // so the cases rest on what the evaluator provides itself.
    Evaluator ev(book, SheetFunctions{[](const std::string&) { return std::optional<std::string>(); }, {}, {}, {}});
    // E1 is a formula too, so the order must put it before A10 for cases such as =E1*2. The
    // results are read only after this call.
    ev.calculate(calc_order(book).order);
    return book.evaluated_rows()[9][0];
}

// The expected result is the cell's displayed text, so a number 3 and a text "3" look alike here;
// cases that must tell them apart do so inside the formula.
struct Case {
    const char* formula;
    const char* shown;
};

// Each case gets a workbook of its own, so no result depends on the cases before it, and a failure
// names its formula without stopping the rest.
void expect_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(calculate(c.formula), c.shown) << c.formula;
}

}  // namespace

// The sign binds tighter than the power, so -2^2 is (-2)^2 = 4, and powers group from the left:
// 2^3^2 is 8^2 = 64, not 2^9. Joining comes after addition and before comparison: 1&2+3 joins 1
// and 5 to "15".
TEST(Calculation, OperatorsFollowExcelsPrecedence) {
    expect_all({
        {"=-2^2", "4"},
        {"=-(2^2)", "-4"},
        {"=2^3^2", "64"},
        {"=2+3*4", "14"},
        {"=(2+3)*4", "20"},
        {"=10-4-3", "3"},
        {"=2^-1", "0.5"},
        {"=50%", "0.5"},
        {"=200%%", "0.02"},
        {"=-50%", "-0.5"},
        {"=1&2+3", "15"},
        {"=1+2=3", "TRUE"},
        {"=1+2&\"\"=\"3\"", "TRUE"},
        {"=--\"3\"", "3"},
        {"=+\"a\"", "a"},
    });
}

// Numbers are cut to fifteen significant digits: 2^50 is 1125899906842624, sixteen digits, and so
// shows as 1.12589990684262E+15. The empty D1 adds nothing to a joined text.
TEST(Calculation, NumbersBecomeTextAsInTheGeneralFormat) {
    expect_all({
        {"=1/3&\"\"", "0.333333333333333"},
        {"=\"x = \"&2/3", "x = 0.666666666666667"},
        {"=0.1+0.2&\"\"", "0.3"},
        {"=10^20&\"\"", "1E+20"},
        {"=1/3*1E-20&\"\"", "3.33333333333333E-21"},
        {"=2^50&\"\"", "1.12589990684262E+15"},
        {"=-0&\"\"", "0"},
        {"=\"x\"&TRUE&D1", "xTRUE"},
        {"=\"set xrange [0:\"&C1&\"]\"", "set xrange [0:10]"},
        {"=1/3", "0.333333333333333"},
    });
}

// Unlike arithmetic, where --"3" is 3, a comparison does not convert a text to a number.
TEST(Calculation, ComparesAsExcelDoes) {
    expect_all({
        {"=A1=\"2\"", "FALSE"},        // a number is never a text
        {"=\"abc\"=\"ABC\"", "TRUE"},  // texts alike in any case
        {"=\"b\">\"A\"", "TRUE"},
        {"=1<\"a\"", "TRUE"},  // numbers before texts before truth values
        {"=\"z\"<TRUE", "TRUE"},
        {"=D1=0", "TRUE"},  // an empty cell is 0, "" or FALSE as needed
        {"=D1=\"\"", "TRUE"},
        {"=D1=FALSE", "TRUE"},
        {"=A1<>2", "FALSE"},
        {"=A1>=2", "TRUE"},
        {"=A1<=1", "FALSE"},
    });
}

// Unknown names and wrong argument counts are error values of the cell, not syntax errors, which
// is why IFERROR can catch NoSuch(1). An argument left empty, as in IFERROR(NA(),), counts as 0.
TEST(Calculation, ErrorsPropagateThroughOperatorsAndFunctions) {
    expect_all({
        {"=1/0", "#DIV/0!"},
        {"=1/0+\"a\"", "#DIV/0!"},  // the left operand's error comes first
        {"=\"a\"+1", "#VALUE!"},
        {"=B1*2", "#VALUE!"},
        {"=E1*2", "6"},  // a text that reads as a number is one
        {"=(1/0)&\"x\"", "#DIV/0!"},
        {"=NA()+1", "#N/A"},
        {"=-NA()", "#N/A"},
        {"=NA()%", "#N/A"},
        {"=NA()=1", "#N/A"},
        {"=SQRT(-1)", "#NUM!"},
        {"=0^0", "#NUM!"},
        {"=0^-1", "#DIV/0!"},
        {"=(-8)^(1/3)", "#NUM!"},
        {"=10^400", "#NUM!"},
        {"=IFERROR(1/0,\"none\")", "none"},
        {"=IFERROR(2,\"none\")", "2"},
        {"=IFERROR(NA(),)", "0"},
        {"=IFERROR(SQRT(-1)+1,-1)", "-1"},
        {"=ISERROR(1/0)", "TRUE"},
        {"=ISERROR(B1)", "FALSE"},
        {"=ISNA(NA())", "TRUE"},
        {"=ISNA(1/0)", "FALSE"},
        {"=NA()", "#N/A"},
        {"=Nowhere+1", "#NAME?"},
        {"=NoSuch(1)", "#NAME?"},
        {"=IFERROR(NoSuch(1),\"caught\")", "caught"},
        {"=SUM()", "#VALUE!"},  // too few arguments
        {"=PI(1)", "#VALUE!"},  // too many
    });
}

// An omitted third argument makes IF answer FALSE, while one left empty after a comma gives 0. An
// error in the branch not chosen does not show, but OR reports an error even beside a TRUE.
TEST(Calculation, LogicalFunctions) {
    expect_all({
        {"=IF(A1>1,\"big\",\"small\")", "big"},
        {"=IF(A1>5,\"big\",\"small\")", "small"},
        {"=IF(FALSE,1)", "FALSE"},
        {"=IF(TRUE,)", "0"},
        {"=IF(\"true\",1,2)", "1"},
        {"=IF(\"x\",1,2)", "#VALUE!"},
        {"=IF(1/0,1,2)", "#DIV/0!"},
        {"=IF(TRUE,1,1/0)", "1"},
        {"=AND(TRUE,1)", "TRUE"},
        {"=AND(TRUE,0)", "FALSE"},
        {"=AND(A2:A4)", "TRUE"},
        {"=AND(B1)", "#VALUE!"},  // texts of ranges are left out, and nothing is left
        {"=AND(\"x\")", "#VALUE!"},
        {"=OR(FALSE,0)", "FALSE"},
        {"=OR(FALSE,A1)", "TRUE"},
        {"=OR(1/0,TRUE)", "#DIV/0!"},
        {"=NOT(0)", "TRUE"},
        {"=not(A1)", "FALSE"},
    });
}

// A1:C1 holds 2, "abc" and 10, so its sum is 12; the typed "3" and TRUE add 3 and 1 to make 16.
// With no numbers at all, AVERAGE divides by zero while MAX gives 0.
TEST(Calculation, AggregatesOverRangesAndArguments) {
    expect_all({
        {"=SUM(A1:C1)", "12"},             // the text of the range is left out
        {"=SUM(A1:C1,\"3\",TRUE)", "16"},  // but typed arguments count
        {"=SUM(\"abc\")", "#VALUE!"},
        {"=SUM(A1:C1,1/0)", "#DIV/0!"},
        {"=SUM(A2:A4)*2", "12"},
        {"=sum(a2:a4)", "6"},
        {"=AVERAGE(A2:A4)", "2"},
        {"=AVERAGE(A1:C1)", "6"},
        {"=AVERAGE(D1:D2)", "#DIV/0!"},
        {"=MIN(A1:C1)", "2"},
        {"=MAX(A1:C1,-1)", "10"},
        {"=MAX(D1:D2)", "0"},
        {"=MIN(A2:A4,0.5)", "0.5"},
        {"=COUNT(A1:C1)", "2"},
        {"=COUNT(1,\"2\",\"x\",TRUE)", "3"},
        {"=COUNT(A1:C1,1/0)", "2"},  // COUNT passes errors by
        {"=COUNT(A1:A9)", "4"},
        {"=A2:A4*2", "#VALUE!"},  // A10 meets no row of A2:A4
        {"=SUM(A1:E9)", "18"},    // texts, a text formula and empty cells left out
        {"=SUM(E1,A2:A4)", "6"},  // a reference to a text is left out too
    });
}

TEST(Calculation, AggregatesLongRangesAndStopsAtTheirFirstError) {
    // Longer than the runs in which a range hands its numbers over.
    const auto column = [](int rows, int error_row) {
        std::vector<CsvRow> csv;
        // The error row is tested first, so it wins over the "x" that fills every third row.
        for (int r = 1; r <= rows; ++r) csv.push_back({r == error_row ? "#N/A" : r % 3 == 0 ? "x" : std::to_string(r)});
        return csv;
    };
    // Of 1 to 1000, adding to 500500, the 333 multiples of three are texts; they would add 166833,
    // which leaves 333667 over 667 numbers. The error at row 1000 is found only if the range is
    // read to its last cell.
    struct Case {
        int rows;
        int error_row;  // 0: none
        const char* formula;
        std::string shown;
    } cases[] = {
        {1000, 0, "=SUM(A1:A1000)", std::to_string(500500 - 3 * (333 * 334) / 2)},
        {1000, 0, "=MAX(A1:A1000)", "1000"},
        {1000, 0, "=COUNT(A1:A1000)", "667"},
        {1000, 700, "=SUM(A1:A1000)", "#N/A"},
        {1000, 1000, "=MIN(A1:A1000)", "#N/A"},
        {1000, 0, "=AVERAGE(A1:A2000)", "500.250374812594"},  // 333667 / 667, past the grid included
    };
    for (const Case& c : cases) {
        std::vector<CsvRow> rows = column(c.rows, c.error_row);
        // The formula goes into B1, outside the column it adds up, so it does not refer to itself.
        rows[0].resize(2);
        rows[0][1] = c.formula;
        Workbook book(rows);
        Evaluator ev(book, SheetFunctions{[](const std::string&) { return std::optional<std::string>(); }, {}, {}, {}});
        ev.calculate(calc_order(book).order);
        EXPECT_EQ(book.evaluated_rows()[0][1], c.shown) << c.formula << " error at " << c.error_row;
    }
}

// Halves round away from zero, so -2.5 becomes -3, and INT rounds down, also to -3. MOD builds on
// the same rounding down: -3 - 2 * (-2) = 1, and 3 - (-2) * (-2) = -1.
TEST(Calculation, NumberFunctions) {
    expect_all({
        {"=ABS(-3)", "3"},
        {"=SQRT(16)", "4"},
        {"=EXP(1)", "2.71828182845905"},
        {"=LN(EXP(2))", "2"},
        {"=LN(0)", "#NUM!"},
        {"=LOG10(1000)", "3"},
        {"=LOG10(-1)", "#NUM!"},
        {"=SIN(0)", "0"},
        {"=COS(0)", "1"},
        {"=TAN(0)", "0"},
        {"=ATAN(1)*4", "3.14159265358979"},
        {"=ATAN2(1,1)", "0.785398163397448"},
        {"=ATAN2(-1,0)", "3.14159265358979"},  // x first: the point (-1, 0)
        {"=ATAN2(0,0)", "#DIV/0!"},
        {"=PI()", "3.14159265358979"},
        {"=ROUND(2.675,2)", "2.68"},
        {"=ROUND(-2.5,0)", "-3"},
        {"=ROUND(1234.5678,-2)", "1200"},
        {"=ROUND(0.5,0)", "1"},
        {"=ROUND(21.5,-1)", "20"},
        {"=INT(-2.5)", "-3"},
        {"=INT(2.9)", "2"},
        {"=MOD(3,2)", "1"},
        {"=MOD(-3,2)", "1"},  // the divisor's sign
        {"=MOD(3,-2)", "-1"},
        {"=MOD(1,0)", "#DIV/0!"},
        {"=POWER(2,10)", "1024"},
        {"=POWER(0,0)", "#NUM!"},
        {"=SIN(\"x\")", "#VALUE!"},
    });
}

// Rounding can carry into the exponent: 9.999 becomes 10.00 and is written 1.00E+01. TEXT formats
// a text that reads as a number, such as E1, and passes "abc" through; COLUMN of a range gives its
// first column.
TEST(Calculation, TextAndSheetFunctions) {
    expect_all({
        {"=TEXT(0.5,\"0.00\")", "0.50"},
        {"=TEXT(2.5,\"0\")", "3"},
        {"=TEXT(-2.5,\"0\")", "-3"},
        {"=TEXT(0.125,\"0.00\")", "0.13"},
        {"=TEXT(1234.5678,\"0.00E+00\")", "1.23E+03"},
        {"=TEXT(0.000123,\"0.0E+00\")", "1.2E-04"},
        {"=TEXT(9.999,\"0.00E+00\")", "1.00E+01"},
        {"=TEXT(0,\"0.00E+00\")", "0.00E+00"},
        {"=TEXT(1/3,\"General\")", "0.333333333333333"},
        {"=TEXT(0.25,\"0%\")", "25%"},
        {"=TEXT(5,\"00\")", "05"},
        {"=TEXT(\"abc\",\"0\")", "abc"},
        {"=TEXT(E1,\"0.0\")", "3.0"},
        {"=TEXT(1/0,\"0\")", "#DIV/0!"},
        {"=CONCATENATE(\"a\",1,TRUE)", "a1TRUE"},
        {"=CONCATENATE(\"x=\",A1/4)", "x=0.5"},
        {"=ROW()", "10"},
        {"=COLUMN()", "1"},
        {"=ROW(C5)", "5"},
        {"=COLUMN(C5:D6)", "3"},
        {"=ROW(1)", "#VALUE!"},
        {"=ROW(A10)+COLUMN(A10)", "11"},  // its own place is no circular reference
    });
}

TEST(Calculation, RoundsOnFifteenDigitsAsExcel) {
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67; the expected 2.68 follows the decimal digits. 1.005 and 0.285 are the same kind of
    // case.
    struct Case {
        double x;
        int digits;
        double rounded;
    } cases[] = {{2.675, 2, 2.68},   {1.005, 2, 1.01}, {-1.005, 2, -1.01}, {0.285, 2, 0.29},
                 {123.456, -1, 120}, {999.5, 0, 1000}, {0.0004, 3, 0},     {0.0005, 3, 0.001},
                 {1e300, 2, 1e300},  {5e-324, 0, 0},   {-0.4, 0, -0.0}};
    // -0.0 equals 0.0 in this comparison, so the sign of a zero result is not checked.
    for (const Case& c : cases) EXPECT_EQ(round_decimal(c.x, c.digits), c.rounded) << c.x << " " << c.digits;
    // A format that cannot be applied yields no value, which callers can tell apart from any text.
    EXPECT_EQ(format_number(1, "yyyy-mm-dd"), std::nullopt);
    EXPECT_EQ(format_number(1, ""), std::nullopt);
    EXPECT_EQ(format_number(1, "0.00E+00%"), std::nullopt);
}
