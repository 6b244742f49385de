/*
 * Tests the formula parser by writing the parsed tree back as compact text and comparing it with
 * what is expected, which makes grouping and precedence visible as parentheses. Refused formulas
 * are checked by the position their error carries. Further tests tie the numbers in formulas to
 * read_number, hold the nesting limit at its exact edge, and convert cell names in both
 * directions.
 */
#include <gtest/gtest.h>

#include "tools/korvel-sheet/formula/formula.h"
#include "tools/korvel-sheet/book/workbook.h"

using namespace korvel_sheet;

namespace {

// A compact text form of a parsed formula, for table-driven comparisons.
std::string show(const Expr& e) {
    const std::string sheet = e.sheet().empty() ? "" : "[" + std::string(e.sheet()) + "]";
    // Dollar signs do not appear in this form, so $A$3:$A$5 and A3:A5 look alike here. Names that
    // are neither cells nor calls get a question mark, which tells the name A0 from a reference.
    switch (e.kind()) {
        case Expr::Kind::omitted: return "_";
        case Expr::Kind::number: {
            // The stream prints six significant digits, enough for the small numbers in these
            // tables; the test of number grammar compares the doubles themselves.
            std::ostringstream s;
            s << e.number();
            return s.str();
        }
        case Expr::Kind::text: return "'" + std::string(e.text()) + "'";
        case Expr::Kind::boolean: return e.boolean() ? "T" : "F";
        case Expr::Kind::error: return error_text(e.error());
        case Expr::Kind::reference: return sheet + cell_name(e.range().first);
        case Expr::Kind::range: return sheet + range_name(e.range());
        case Expr::Kind::name: return "?" + std::string(e.text());
        case Expr::Kind::call: {
            std::string s = std::string(e.text()) + "(";
            for (size_t i = 0; i < e.args().size(); ++i) s += (i ? "," : "") + show(e.args()[i]);
            return s + ")";
        }
        // A chain holds its operands side by side, and each one after the first carries the
        // operator that joins it to what stands before. 1-2+3 is thus one node with three
        // operands, written (1-2+3), and not a pair inside a pair.
        case Expr::Kind::chain: {
            std::string s = "(" + show(e.args()[0]);
            for (size_t i = 1; i < e.args().size(); ++i)
                s += operator_text(e.args()[i].joined_by()) + show(e.args()[i]);
            return s + ")";
        }
        // Adds no parentheses of its own. That keeps two readings apart: (-2^2) negates the 2
        // before the power, -(2^2) negates the result.
        case Expr::Kind::negate: return "-" + show(e.args()[0]);
        // Repeated percent signs are one node with a count, so 1%% has a count of 2.
        case Expr::Kind::percent: return show(e.args()[0]) + std::string(size_t(e.percents()), '%');
    }
    return "";
}

struct ParseCase {
    const char* formula;
    const char* parsed;  // as show() writes the tree
};

// The array's length is deduced from the argument, so a table can grow without a count to keep in
// step.
template <size_t N>
void expect_parsed(const ParseCase (&cases)[N]) {
    for (const ParseCase& c : cases) {
        try {
            // The parsed formula is a temporary that lives to the end of this expression, long
            // enough for show() to walk its tree and return a string of its own.
            EXPECT_EQ(show(parse_formula(c.formula).root()), c.parsed) << c.formula;
        } catch (const FormulaSyntaxError& e) {
            // Catching the error here turns it into a failure of this one case, and the rest of
            // the table still runs.
            ADD_FAILURE() << c.formula << ": " << e.what();
        }
    }
}

}  // namespace

// A comma always separates two arguments, so F(,) has two omitted ones, while empty parentheses
// have none. Range corners are put in order, D2:B2 becoming B2:D2. Cell-like words outside the
// sheet, such as XFE1, A1048577 and A0, are not errors but plain names.
TEST(Formula, ParsesExcelForms) {
    const ParseCase cases[] = {
        {"=PlotCreate()", "PlotCreate()"},
        {"=plotcreate( )", "plotcreate()"},
        {"=PlotCreate(\"Sine\",FALSE,640,480)", "PlotCreate('Sine',F,640,480)"},
        {"=PlotVec(B1,,A3:A100,B3:B100)", "PlotVec(B1,_,A3:A100,B3:B100)"},
        {"=PlotVec(B1,\"d.dat\",$A$3:$A$5, b3:B5 )", "PlotVec(B1,'d.dat',A3:A5,B3:B5)"},
        {"=PlotVec(B1,,D2:B2)", "PlotVec(B1,_,B2:D2)"},
        {"=PlotCommand(A1,\"set title \"\"x\"\"\")", "PlotCommand(A1,'set title \"x\"')"},
        {"=PlotCommand(A1,\"a,b)\")", "PlotCommand(A1,'a,b)')"},
        {"=PlotCommand_arrow(C4,-1)", "PlotCommand_arrow(C4,-1)"},
        {"=PlotCommand_label(C4, 2.5e1, \"Peak\", \"\")", "PlotCommand_label(C4,25,'Peak','')"},
        {"=F(,)", "F(_,_)"},
        {"=F(A1,)", "F(A1,_)"},
        {"=F(.5,+3,1.)", "F(0.5,3,1)"},
        {"=F(true,False)", "F(T,F)"},
        {"=F(G(H(A1)))", "F(G(H(A1)))"},
        {"=B2", "B2"},
        {"= $XFD$1048576 ", "XFD1048576"},
        {"=\"just text\"", "'just text'"},
        {"=42", "42"},
        {"=Nowhere", "?Nowhere"},
        {"=F(AAAA1)", "F(?AAAA1)"},
        {"=F(XFE1)", "F(?XFE1)"},
        {"=F(A1048577)", "F(?A1048577)"},
        {"=F(A0)", "F(?A0)"},
    };
    expect_parsed(cases);
}

// Operators of equal rank share a chain, comparisons included: 1>2=TRUE is one node of three
// operands. Of several minus signs one or two remain, so ---1 shows as -1 but --A1 keeps both.
// Plus signs and surplus parentheses leave no trace in the tree.
TEST(Formula, ParsesOperatorsWithExcelsPrecedence) {
    const ParseCase cases[] = {
        {"=1+2*3", "(1+(2*3))"},
        {"=(1+2)*3", "((1+2)*3)"},
        {"=1-2+3", "(1-2+3)"},
        // ^ chains left to right, and negation binds tighter than it.
        {"=2^3^2", "(2^3^2)"},
        {"=-2^2", "(-2^2)"},
        {"=-(2^2)", "-(2^2)"},
        {"=2^-1", "(2^-1)"},
        // % binds tighter than ^; & below + and -; comparisons lowest.
        {"=50%^2", "(50%^2)"},
        {"=1%%", "1%%"},
        {"=1&2+3", "(1&(2+3))"},
        {"=A1&B1=\"x\"", "((A1&B1)='x')"},
        {"=1<2", "(1<2)"},
        {"=1<>2", "(1<>2)"},
        {"=1<=2", "(1<=2)"},
        {"=1>=2", "(1>=2)"},
        {"=1>2=TRUE", "(1>2=T)"},
        // Signs fold: an even number of minus signs still makes a number.
        {"=--A1", "--A1"},
        {"=---1", "-1"},
        {"=+-+1", "-1"},
        {"=+A1", "A1"},
        {"= 1 + 2 * - 3 ", "(1+(2*-3))"},
        {"=\"set xrange [0:\"&C2&\"]\"", "('set xrange [0:'&C2&']')"},
        {"=SUM(A1:A3)/COUNT(A1:A3)", "(SUM(A1:A3)/COUNT(A1:A3))"},
        {"=A1:A3*2", "(A1:A3*2)"},
        {"=IF(A1>0,-A1,A1%)", "IF((A1>0),-A1,A1%)"},
        {"=((1))", "1"},
    };
    expect_parsed(cases);
}

// A sheet name applies to the whole range, so Data!A1:A100 carries it once. Quoted names are
// stored without their quotes and with doubled ones made single, and error constants are accepted
// in any case.
TEST(Formula, ParsesSheetsAndErrorConstants) {
    struct Case {
        const char* formula;
        const char* parsed;
    } cases[] = {
        {"=Data!A1", "[Data]A1"},
        {"=SUM(Data!A1:A100)", "SUM([Data]A1:A100)"},
        {"=PlotVec(B6,,Data!$A$10:$A$50,'My data'!B10:B50)", "PlotVec(B6,_,[Data]A10:A50,[My data]B10:B50)"},
        {"='It''s'!B2", "[It's]B2"},
        {"='2024'!B2*2", "([2024]B2*2)"},
        {"=Sheet.1!C3&\"x\"", "([Sheet.1]C3&'x')"},
        {"=-Data!A1^2", "(-[Data]A1^2)"},
        {"=#N/A", "#N/A"},
        {"=IFERROR(#div/0!,#NULL!)", "IFERROR(#DIV/0!,#NULL!)"},
        {"=F(#REF!,#NAME?,#NUM!,#VALUE!)", "F(#REF!,#NAME?,#NUM!,#VALUE!)"},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(show(parse_formula(c.formula).root()), c.parsed) << c.formula;
        } catch (const FormulaSyntaxError& e) {
            ADD_FAILURE() << c.formula << ": " << e.what();
        }
    }
}

// Positions count from 0 and include the equals sign: in "=F(A1 B2)" the unexpected B stands at 6.
// Input that stops too early points just past its end, as 5 does for "=F(A1", but an unclosed text
// or sheet name points to its opening quote. A bare range is refused as a whole formula, though it
// may be an operand or argument.
TEST(Formula, RejectsMalformedFormulasWithAPosition) {
    struct Case {
        const char* formula;
        size_t position;
    } cases[] = {
        {"=", 1},        {"=F(", 3},       {"=F(A1", 5},      {"=F(A1 B2)", 6}, {"=F(\"open)", 3},   {"=F(A1:)", 6},
        {"=F(A1:x)", 6}, {"=F(1e)", 4},    {"=F(-)", 3},      {"=F(1e999)", 3}, {"=F()x", 4},        {"=A1:B2", 1},
        {"=F(#N/B)", 3}, {"=F(Data!)", 8}, {"=F(Data!x)", 8}, {"=F('Data)", 3}, {"=F('Data'A1)", 9}, {"=F(''!A1)", 3},
        {"=$F(1)", 1},   {"=F(A$$1)", 3},  {"=1+", 3},        {"=*1", 1},       {"=(1", 3},          {"=(1+2", 5},
        {"=1 2", 3},     {"=F(1,-)", 5},   {"=1+()", 4},      {"=1<<2", 3},     {"=%", 1},           {"=\"a\"&", 5},
    };
    for (const Case& c : cases) {
        try {
            parse_formula(c.formula);
            ADD_FAILURE() << "no error for " << c.formula;
        } catch (const FormulaSyntaxError& e) {
            EXPECT_EQ(e.position, c.position) << c.formula << ": " << e.what();
        }
    }
}

// A number written in a formula and one typed as a value follow one grammar:
// the one is a number exactly when the other is, and of the same value.
TEST(Formula, ReadsNumbersAsValueFieldsDo) {
    for (const char* text : {"42", "007", "2.", ".5", "1e3", "1E-2", "1e+2", "0.000001", "1.7976931348623157e308",
                             "1e999", "5e-400", "1e", "1e+", "1ee2", ".", "..5", "1.2.3", "1,5"}) {
        // Stays empty when the formula is refused or parses to something other than a number; both
        // mean that the text is no number.
        std::optional<double> in_formula;
        try {
            const Formula f = parse_formula(std::string("=") + text);
            if (f.root().kind() == Expr::Kind::number) in_formula = f.root().number();
        } catch (const FormulaSyntaxError&) {
        }
        // Comparing optionals covers both halves at once: either both sides are empty, or both
        // hold the same double.
        EXPECT_EQ(in_formula, read_number(text)) << text;
    }
}

TEST(Formula, BoundsNestingDepth) {
    // Builds calls inside calls, the innermost without arguments: a depth of 2 gives =F(F()).
    auto nested = [](int depth) {
        std::string f = "=";
        for (int i = 0; i < depth; ++i) f += "F(";
        return f + std::string(size_t(depth), ')');
    };
    // The limit itself is still accepted and one level more is refused, which pins the comparison
    // down to the exact depth.
    EXPECT_NO_THROW(parse_formula(nested(max_nesting)));
    EXPECT_THROW(parse_formula(nested(max_nesting + 1)), FormulaSyntaxError);
    // Far deeper input must fail cleanly, not exhaust the stack.
    EXPECT_THROW(parse_formula(nested(100000)), FormulaSyntaxError);
    // Parentheses count as calls do.
    auto parenthesised = [](int depth) {
        return "=" + std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')');
    };
    EXPECT_NO_THROW(parse_formula(parenthesised(max_nesting)));
    EXPECT_THROW(parse_formula(parenthesised(max_nesting + 1)), FormulaSyntaxError);
    EXPECT_THROW(parse_formula(parenthesised(100000)), FormulaSyntaxError);
    // Long chains of operators and signs stay shallow trees.
    std::string sum = "=1";
    // The leading 1 and the 100000 added ones make 100001 operands of a single chain, so the
    // length of a sum does not count as nesting.
    for (int i = 0; i < 100000; ++i) sum += "+1";
    const Formula f = parse_formula(sum);
    EXPECT_EQ(f.root().kind(), Expr::Kind::chain);
    EXPECT_EQ(f.root().args().size(), 100001u);
    EXPECT_EQ(parse_formula("=" + std::string(100000, '-') + "1").root().kind(), Expr::Kind::negate);
    EXPECT_EQ(parse_formula("=1" + std::string(100000, '%')).root().percents(), 100000);
}

// Rows and columns count from 0. Column letters are base 26 with A as 1 and no zero digit, less
// one at the end: AA is 26+1-1 = 26, and ZZ is 26*26+26-1 = 701. The last case is the bottom right
// corner of the sheet.
TEST(CellAddress, NamesAndParsesCells) {
    struct Case {
        const char* name;
        int row, column;
    } cases[] = {{"A1", 0, 0},   {"Z9", 8, 25},   {"AA10", 9, 26},
                 {"AZ1", 0, 51}, {"ZZ3", 2, 701}, {"XFD1048576", 1048575, 16383}};
    for (const Case& c : cases) {
        EXPECT_EQ(cell_name({c.row, c.column}), c.name);
        auto a = parse_cell_name(c.name);
        // Stops the test if parsing failed, since the lines below dereference the result.
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->row, c.row);
        EXPECT_EQ(a->column, c.column);
    }
    EXPECT_EQ(parse_cell_name("$b$2")->column, 1);
    // The entire string has to be a cell name: a trailing blank or dollar is refused, and so is a
    // row number with a leading zero.
    for (const char* bad : {"", "A", "1", "A01", "$", "A1$", "AB", "A-1", "A1 "})
        EXPECT_FALSE(parse_cell_name(bad)) << bad;
}
