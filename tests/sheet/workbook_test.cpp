/*
 * Checks how fields and sheets become a workbook, and how its formulas are put in an order that
 * can be calculated. A CSV text or a SourceBook made in memory becomes a Workbook, which tells its
 * values, formula cells and syntax errors; calc_order then gives the order and the circular
 * chains, and one test runs that order through an Evaluator and reads the results back from the
 * book. Results are mostly compared as cell names or shown texts. Where a table of answers would
 * not reach far enough, a second way to the same answer is the measure: a book read whole against
 * one read record by record, or a slow order worked out cell by cell. The tests share no books, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/evaluator.h"
#include "tools/korvel-sheet/book/workbook.h"

using namespace korvel_sheet;

namespace {

Workbook book_of(const char* csv) { return Workbook(read_csv(csv)); }

// Keeps the order of the cells, since for a calculation order the sequence is the very thing
// compared.
std::vector<std::string> names(const std::vector<CellAddress>& cells) {
    std::vector<std::string> out;
    for (const CellAddress& c : cells) out.push_back(cell_name(c));
    return out;
}

struct NumberCase {
    const char* field;
    bool number;
    // Compared just for fields that are numbers; the 0 beside the others is a filler.
    double value;
};

template <size_t N>
void expect_numbers(const NumberCase (&cases)[N], bool decimal_comma) {
    for (const NumberCase& c : cases) {
        auto n = read_number(c.field, decimal_comma);
        EXPECT_EQ(bool(n), c.number) << "'" << c.field << "'";
        // EXPECT_EQ goes on after a failure, so a number wrongly refused still gets here, and
        // reading the empty optional would be undefined. The value is then compared exactly,
        // without a tolerance.
        if (n && c.number) {
            EXPECT_EQ(*n, c.value) << c.field;
        }
    }
}

}  // namespace

TEST(Workbook, ReadsValueFieldsAsNumbersOrTexts) {
    // Blanks around a number are allowed, blanks within it are not. The forms inf, nan and 0x10,
    // which strtod would take, stay texts, and so does 1e999, which is too large for a double.
    const NumberCase cases[] = {
        {"42", true, 42},   {"-1.5", true, -1.5}, {"+.5", true, 0.5},  {"1e3", true, 1000}, {" 7 ", true, 7},
        {"2.", true, 2},    {"1E-2", true, 0.01}, {"abc", false, 0},   {"1,5", false, 0},   {"0x10", false, 0},
        {"inf", false, 0},  {"nan", false, 0},    {"1e999", false, 0}, {"1e", false, 0},    {"-", false, 0},
        {"TRUE", false, 0}, {"12abc", false, 0},  {" ", false, 0},     {"1 2", false, 0},
    };
    expect_numbers(cases, false);
    Workbook book = book_of("1.50,text,,=A1\n");
    EXPECT_EQ(book.value({0, 0}), CellValue::make_number(1.5));
    EXPECT_EQ(book.value({0, 1}), CellValue::make_text("text"));
    EXPECT_EQ(book.value({0, 2}).kind(), CellValue::Kind::empty);
    // Row 6, column J lies far outside this book of one row: asking there gives an empty value,
    // not an error.
    EXPECT_EQ(book.value({5, 9}).kind(), CellValue::Kind::empty);
    EXPECT_EQ(names(book.formula_cells()), std::vector<std::string>{"D1"});
    // Value fields come out exactly as they went in.
    EXPECT_EQ(book.evaluated_rows()[0][0], "1.50");
}

TEST(Workbook, ReadsTruthAndErrorValuesAsASpreadsheetProgramDoes) {
    // Case does not matter, but the whole field must match. The blank at the end of "#N/A " makes
    // it a text, unlike the blanks around a number.
    struct Case {
        const char* field;
        CellValue value;
    } cases[] = {
        {"TRUE", CellValue::make_boolean(true)},
        {"false", CellValue::make_boolean(false)},
        {"#N/A", CellValue::make_error(ErrorCode::na)},
        {"#n/a", CellValue::make_error(ErrorCode::na)},
        {"#DIV/0!", CellValue::make_error(ErrorCode::div0)},
        {"#NULL!", CellValue::make_error(ErrorCode::null_)},
        {"#NAME?", CellValue::make_error(ErrorCode::name)},
        {"#N/A ", CellValue::make_text("#N/A ")},
        {"TRUE!", CellValue::make_text("TRUE!")},
        {"#Err: x", CellValue::make_text("#Err: x")},
        {"2", CellValue::make_number(2)},
    };
    for (const Case& c : cases) EXPECT_EQ(read_value_field(c.field), c.value) << c.field;
    // The grid still shows the field as it was read.
    Workbook book = book_of("#n/a,true\n");
    EXPECT_EQ(book.evaluated_rows()[0], (CsvRow{"#n/a", "true"}));
}

TEST(Workbook, ReadsDecimalCommasWhereTheFileUsesThem) {
    // A point still works as the decimal sign here, but a field has room for one sign alone:
    // 1.234,5 is not read as a number with grouped thousands, it stays a text.
    const NumberCase cases[] = {
        {"1,5", true, 1.5}, {"-0,25", true, -0.25}, {",5", true, 0.5},     {"1,5e2", true, 150}, {"1.5", true, 1.5},
        {"1,", true, 1},    {"1,2,3", false, 0},    {"1.234,5", false, 0}, {",", false, 0},      {"1,5 ", true, 1.5},
    };
    expect_numbers(cases, true);
    Workbook comma(read_csv("1,5;x\n", ';'), true);
    EXPECT_EQ(comma.value({0, 0}), CellValue::make_number(1.5));
    EXPECT_EQ(comma.evaluated_rows()[0][0], "1,5");
    // The quotes keep 1,5 together as one field, and without the decimal comma setting that field
    // is a text.
    Workbook point(read_csv("\"1,5\"\n"));
    EXPECT_EQ(point.value({0, 0}), CellValue::make_text("1,5"));
}

TEST(Workbook, ReportsEverySyntaxErrorByCell) {
    // Once the CSV quoting is undone, A2 holds =G("open) with its string left open, and B2 holds a
    // lone equals sign. Together with the unfinished =F( in A1 that makes three errors, listed row
    // by row. B1 is the one formula that parses, and formula_cells leaves the broken ones out.
    Workbook book = book_of("=F(,=ok(),x\n\"=G(\"\"open)\",=\n");
    ASSERT_EQ(book.syntax_errors().size(), 3u);
    // The first 20 characters end just after "in ", so the rest of the wording is left free.
    EXPECT_EQ(format_diagnostic(book.syntax_errors()[0]).substr(0, 20), "A1: syntax error in ");
    EXPECT_EQ(cell_name(book.syntax_errors()[1].cell), "A2");
    EXPECT_EQ(cell_name(book.syntax_errors()[2].cell), "B2");
    EXPECT_EQ(names(book.formula_cells()), std::vector<std::string>{"B1"});
}

TEST(Workbook, ReadRecordByRecordIsTheSameBook) {
    // Between them the texts hold an empty row, a quoted comma, CRLF line ends, a broken formula,
    // a byte order mark and decimal commas. The semicolon right after the byte order mark also
    // ends the hex escape; a letter from a to f there would be taken as part of it.
    const char* texts[] = {
        "1,=A1+1,x\n\n,TRUE,#N/A,\"a,b\"\n",
        "=B1,1.50,  7 \r\n=SUM(,\n",
        "\xEF\xBB\xBF;a;b\n1,5;2\n",
    };
    for (const char* text : texts) {
        const char delimiter = detect_delimiter(text);
        const Workbook whole(read_csv(text, delimiter), delimiter == ';', "s");
        const Workbook streamed = Workbook::from_csv(text, delimiter, delimiter == ';', "s");
        EXPECT_EQ(streamed.evaluated_rows(), whole.evaluated_rows()) << text;
        EXPECT_EQ(names(streamed.formula_cells()), names(whole.formula_cells())) << text;
        ASSERT_EQ(streamed.syntax_errors().size(), whole.syntax_errors().size()) << text;
        for (size_t k = 0; k < whole.syntax_errors().size(); ++k)
            EXPECT_EQ(format_diagnostic(streamed.syntax_errors()[k]), format_diagnostic(whole.syntax_errors()[k]));
        // The probe of 3 rows by 4 columns reaches past the end of the shorter texts, so both
        // books must also agree on places that hold nothing.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(streamed.value({row, column}), whole.value({row, column})) << text;
    }
    // A quote still open at the end of the text has to fail in this way of reading as well.
    EXPECT_THROW(Workbook::from_csv("1,\"open\n", ',', false, "s"), CsvError);
}

// A formula cell that parsed lives in a slot, its source beside its nodes,
// until cell() hands it out whole: each way must say the same of it.
TEST(Workbook, KeepsFormulaCellsAlikeInTheirCompactAndWholeForms) {
    const std::string long_formula = "=A1*100000+A1*2000000+A1*3000+A1*40000+A1*5000000+A1*600000+A1";
    const std::vector<std::string> formulas = {"=A1", "=1+2", "=SUM(A1:A1)", long_formula, "=\"text of a formula\""};
    struct Case {
        CellValue result;
        // A1 holds 5 and each of the five formula cells is given the result: with 2.5 that is 5 +
        // 5 * 2.5 = 17.5. Texts, truth values and empty results in a range add nothing, which
        // leaves 5. The formulas themselves are never calculated here.
        double sum;  // of A1:F1 as SUM reads it, the results set; NaN for the error it stops at
    };
    const Case cases[] = {
        {CellValue::make_number(2.5), 5 + 5 * 2.5},
        {CellValue::make_text("abc"), 5},
        {CellValue::make_boolean(true), 5},
        {CellValue::make_error(ErrorCode::div0), std::nan("")},
        {CellValue{}, 5},
    };
    std::string csv = "5";
    for (const std::string& f : formulas) {
        csv += ",\"";
        // A quote inside a quoted CSV field is written twice, which the last formula needs; the
        // others pass through as they are.
        for (char ch : f) csv += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        csv += '"';
    }
    for (const Case& c : cases) {
        // Each case needs a fresh book, because the calls to cell() further down hand the formulas
        // out whole and the compact form would no longer be the one under test.
        Workbook book = Workbook::from_csv(csv, ',', false, "s");
        ASSERT_EQ(book.formula_cells().size(), formulas.size());
        for (size_t i = 0; i < formulas.size(); ++i) {
            const CellAddress at{0, int(i) + 1};
            EXPECT_TRUE(book.is_formula(at));
            EXPECT_EQ(book.source(at), formulas[i]);
            ASSERT_TRUE(book.formula(at));
            book.set_value(at, c.result);
            EXPECT_EQ(book.value(at), c.result) << formulas[i];
        }
        EXPECT_FALSE(book.is_formula({0, 0}));
        double sum = 0;
        // The numbers come in runs, a pointer and a count, so the callback has to add up over
        // several calls. The return value is the error that stopped the reading, if there was one.
        const CellValue stop = book.range_numbers({{0, 0}, {0, int(formulas.size())}}, [&](const double* x, size_t n) {
            for (size_t k = 0; k < n; ++k) sum += x[k];
        });
        // NaN equals nothing, itself included, so it has to be asked for by isnan. What was summed
        // before an error is not looked at.
        if (std::isnan(c.sum))
            EXPECT_EQ(stop, c.result);
        else
            EXPECT_EQ(sum, c.sum) << display_text(c.result);
        // Taken before the first call of cell(), so these texts come from the compact form. The
        // loop then asks for the whole cell, and after that for source and value once more, which
        // must not have changed.
        const CsvRow shown = book.evaluated_rows()[0];
        for (size_t i = 0; i < formulas.size(); ++i) {
            const CellAddress at{0, int(i) + 1};
            EXPECT_EQ(shown[i + 1], display_text(c.result));
            const Cell* whole = book.cell(at);
            EXPECT_TRUE(whole->is_formula);
            EXPECT_EQ(whole->source, formulas[i]);
            EXPECT_EQ(whole->value, c.result);
            EXPECT_EQ(whole->formula.root().kind(), book.formula(at).root().kind());
            EXPECT_EQ(book.source(at), formulas[i]);
            EXPECT_EQ(book.value(at), c.result);
        }
    }
}

TEST(CalcOrder, PutsEachFormulaAfterWhatItReads) {
    // Names such as F or Vec need not exist, since the order comes from the references in the
    // parsed formulas and nothing is called. In the range case A1 reads A2 and B1, and A2 reads
    // B1, hence B1, A2, A1; the value in A3 takes no place in the order.
    struct Case {
        const char* csv;
        std::vector<std::string> order;
    } cases[] = {
        // Row-major when independent.
        {"=F(),=G()\n=H(),\n", {"A1", "B1", "A2"}},
        // A chain written bottom-up.
        {"=F(A2)\n=F(A3)\n=F()\n", {"A3", "A2", "A1"}},
        // Through a range, and a range covering value cells only adds nothing.
        {"\"=Vec(B1,,A2:A3)\",=Create()\n=F(B1)\n1\n", {"B1", "A2", "A1"}},
        // Nested calls and plain references count too.
        {"=F(G(C1)),=A1,=H()\n", {"C1", "A1", "B1"}},
        // ROW and COLUMN read where a cell is, not its value: no circle, no order.
        {"=ROW(A1)\n", {"A1"}},
        {"=ROW(B1),=A1+COLUMN(A1:B1)\n", {"A1", "B1"}},
        {"=B1+row(B1),=1\n", {"B1", "A1"}},
        // A huge range is as cheap as a small one.
        {"=F(A1:XFD1048576)\n", {}},
    };
    for (const Case& c : cases) {
        Workbook book = book_of(c.csv);
        CalcOrder order = calc_order(book);
        // An empty expected order marks a book that must be reported as circular instead.
        if (c.order.empty()) {
            ASSERT_EQ(order.cycles.size(), 1u) << c.csv;  // the range holds its own cell
            continue;
        }
        EXPECT_TRUE(order.cycles.empty()) << c.csv;
        EXPECT_EQ(names(order.order), c.order) << c.csv;
    }
}

TEST(CalcOrder, NamesTheCellsOfEachCircularChain) {
    // A chain starts at its first cell in row-major order and repeats that cell at the end. Cells
    // that merely read a loop are not named: in the second case C1 reads B1, yet the message holds
    // just A1 and B1. An empty list means that no circle may be found.
    struct Case {
        const char* csv;
        std::vector<std::string> messages;
    } cases[] = {
        {"=F(A1)\n", {"A1: circular reference: A1 -> A1"}},
        {"=F(B1),=F(A1),=F(B1)\n", {"A1: circular reference: A1 -> B1 -> A1"}},
        {"=F(A3)\n=F(A1)\n=F(A2)\n=F()\n", {"A1: circular reference: A1 -> A3 -> A2 -> A1"}},
        {"=F(B1),=F(A1)\n=F(B2),=F(A2)\n",
         {"A1: circular reference: A1 -> B1 -> A1", "A2: circular reference: A2 -> B2 -> A2"}},
        {"=F(A1:A2)\n=F()\n", {"A1: circular reference: A1 -> A1"}},
        // A range that covers formula cells only in part: B1 lies outside it.
        {"=SUM(B2:B9),=A1\n,=A1\n,=1\n", {"A1: circular reference: A1 -> B2 -> A1"}},
        {"=SUM(B2:B9),=A1\n,=1\n,=2\n", {}},
        // A range over many columns, of which one holds the loop.
        {"=SUM(B3:D9),=1\n,,\n,=2,=A1\n", {"A1: circular reference: A1 -> C3 -> A1"}},
        // Two loops through B1 make one circular chain, named through its first cell.
        {"=B1,=C1+A2,=A1\n=B1\n", {"A1: circular reference: A1 -> B1 -> C1 -> A1"}},
    };
    for (const Case& c : cases) {
        CalcOrder order = calc_order(book_of(c.csv));
        std::vector<std::string> got;
        for (const Diagnostic& d : order.cycles) got.push_back(format_diagnostic(d));
        EXPECT_EQ(got, c.messages) << c.csv;
    }
}

TEST(CalcOrder, NamesOnlyTheLoopAtTheEndOfALongChain) {
    // Cell by cell, the chain would be walked once for every cell on it.
    const int length = 50000;
    std::string csv;
    // Each A cell reads the one below it, the last one reads B1, and B1 and B2 read each other. A
    // walk from each of the 50000 cells to the end of the chain would take about 1.25 billion
    // steps.
    for (int row = 1; row <= length; ++row) {
        csv += row < length ? "=A" + std::to_string(row + 1) : std::string("=B1");
        csv += row == 1 ? ",=B2\n" : row == 2 ? ",=B1\n" : "\n";
    }
    const Workbook book(read_csv(csv));
    const CalcOrder order = calc_order(book);
    ASSERT_EQ(order.cycles.size(), 1u);
    // A1 comes first in the book but is not on the loop, so the chain has to start at B1.
    EXPECT_EQ(format_diagnostic(order.cycles[0]), "B1: circular reference: B1 -> B2 -> B1");
    // Each A cell leads down to the loop, so none of the formulas can be calculated.
    EXPECT_TRUE(order.order.empty());
}

namespace {

// A small random book: formulas that read single cells and ranges (some of
// them crossing formula cells in part), with loops now and then.
std::string random_book(unsigned seed, int rows, int columns) {
    // Unsigned arithmetic wraps around by definition, so the overflow in these products is
    // intended. The state depends on the seed alone, with no outside source of chance.
    unsigned state = seed * 2654435761u + 1;
    const auto next = [&](int bound) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period, so the lowest eight are
        // dropped. The result lies from 0 to bound - 1, and bound must be above zero.
        return int((state >> 8) % unsigned(bound));
    };
    const auto cell = [&](int row, int column) { return column_name(column) + std::to_string(row + 1); };
    std::string csv;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) csv += ',';
            // A value, a single reference and ROW() each get one chance in five. Draws of 3 and 4
            // both fall to the range, which makes ranges the most common.
            switch (next(5)) {
                case 0: csv += std::to_string(next(100)); break;
                case 1: csv += "=" + cell(next(rows), next(columns)); break;
                case 2: csv += "=ROW()"; break;
                default: {
                    // The two corners are drawn freely and then sorted, so that the range is
                    // written from its top left to its bottom right cell.
                    const int r1 = next(rows), r2 = next(rows), c1 = next(columns), c2 = next(columns);
                    csv += "\"=SUM(" + cell(std::min(r1, r2), std::min(c1, c2)) + ":" +
                           cell(std::max(r1, r2), std::max(c1, c2)) + ")\"";
                }
            }
        }
        csv += '\n';
    }
    return csv;
}

// The formula cells each formula cell reads, by testing every formula cell
// against every range: slow, plainly right.
std::vector<std::vector<size_t>> reads_one_by_one(const Workbook& book) {
    const auto& cells = book.formula_cells();
    // Entries are positions in formula_cells, not addresses. A cell is listed once however many of
    // the ranges cover it, and a formula that covers its own cell lists itself.
    std::vector<std::vector<size_t>> reads(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        for (const CellRange& r : read_ranges(book.cell(cells[i])->formula.root()))
            for (size_t j = 0; j < cells.size(); ++j)
                if (r.contains(cells[j]) && std::find(reads[i].begin(), reads[i].end(), j) == reads[i].end())
                    reads[i].push_back(j);
    return reads;
}

}  // namespace

TEST(CalcOrder, AgreesWithACellByCellOrderOnRandomBooks) {
    for (unsigned seed = 0; seed < 400; ++seed) {
        // Books have 2 to 8 rows and 1 to 4 columns. As 7 and 4 share no factor, all 28 shapes
        // come up within the first 28 seeds, and each at least 14 times in 400.
        const std::string csv = random_book(seed, 2 + int(seed % 7), 1 + int(seed % 4));
        SCOPED_TRACE(csv);
        const Workbook book(read_csv(csv));
        const auto& cells = book.formula_cells();
        const std::vector<std::vector<size_t>> reads = reads_one_by_one(book);
        // Kahn's order, the first cell in row-major order first.
        std::vector<size_t> waiting(cells.size());
        // Counts the formula cells that a cell still waits for; at zero it can be calculated.
        for (size_t i = 0; i < cells.size(); ++i) waiting[i] = reads[i].size();
        std::vector<bool> done(cells.size(), false);
        std::vector<std::string> expected;
        for (bool moved = true; moved;) {
            moved = false;
            // The scan stops at the first cell that is ready and starts again from the top, since
            // finishing a cell may free an earlier one. If A1 reads B1 and C1 reads nothing, the
            // order is B1, A1, C1; scanning on would give B1, C1, A1.
            for (size_t i = 0; i < cells.size() && !moved; ++i) {
                if (done[i] || waiting[i] != 0) continue;
                done[i] = moved = true;
                expected.push_back(cell_name(cells[i]));
                for (size_t k = 0; k < cells.size(); ++k)
                    for (size_t j : reads[k]) waiting[k] -= j == i ? 1 : 0;
            }
        }
        const CalcOrder order = calc_order(book);
        // Cells on a loop, or reading one, never get down to zero and are missing from both
        // orders. A count short of all formula cells therefore means that there is a loop.
        EXPECT_EQ(names(order.order), expected);
        EXPECT_EQ(order.cycles.empty(), expected.size() == cells.size());
        // Each loop named is one: every cell reads the next, the last the first.
        for (const Diagnostic& d : order.cycles) {
            const std::string chain = d.message.substr(d.message.find(": ") + 2);
            std::vector<size_t> loop;
            for (size_t at = 0; at < chain.size();) {
                // The last name has no arrow after it, so the search finds nothing and min falls
                // back to the end of the chain. In "A1 -> A1" the names end at 2 and 8; at goes
                // from 0 to 6 to 12, past the end, and the loop stops.
                const size_t end = std::min(chain.find(" -> ", at), chain.size());
                const auto found = std::find(cells.begin(), cells.end(), *parse_cell_name(chain.substr(at, end - at)));
                loop.push_back(size_t(found - cells.begin()));
                at = end + 4;
            }
            // A cell that reads itself is still named twice, as in A1 -> A1, so two entries are
            // the least there can be.
            ASSERT_GE(loop.size(), 2u) << d.message;
            EXPECT_EQ(loop.front(), loop.back()) << d.message;
            for (size_t k = 0; k + 1 < loop.size(); ++k) {
                const auto& r = reads[loop[k]];
                EXPECT_NE(std::find(r.begin(), r.end(), loop[k + 1]), r.end()) << d.message;
            }
        }
    }
}

namespace {

SourceCell value_cell(int sheet_row, int column, CellValue v) {
    SourceCell c;
    // No sheet is given here: a cell belongs to the sheet whose list it is put in, as the label My
    // data!C3 shows for a cell made this way.
    c.at = {sheet_row, column};
    c.value = std::move(v);
    return c;
}

SourceCell formula_cell(int row, int column, std::string formula) {
    SourceCell c;
    c.at = {row, column};
    c.is_formula = true;
    c.formula = std::move(formula);
    return c;
}

// Two sheets: "Plots" reads "My data", whose last cell reads Plots back.
SourceBook two_sheets() {
    SourceBook b;
    // B2 is put in ahead of A1 on purpose of no particular order in the source: the book must
    // still list its formula cells row by row.
    b.sheets.push_back({"Plots",
                        {formula_cell(1, 1, "=Echo('My data'!A1:A2,'my DATA'!B1)"), formula_cell(0, 0, "=Echo(B2)"),
                         value_cell(0, 3, CellValue::make_text("note"))}});
    b.sheets.push_back({"My data",
                        {value_cell(0, 0, CellValue::make_number(85)), value_cell(1, 0, CellValue::make_boolean(true)),
                         value_cell(0, 1, CellValue::make_error(ErrorCode::na)), formula_cell(2, 2, "=Plots!D1&A1")}});
    return b;
}

}  // namespace

TEST(Workbook, BuildsSheetsWhoseFormulasReadEachOther) {
    Workbook book(two_sheets());
    ASSERT_EQ(book.sheet_count(), 2);
    // Case is ignored, but the name must match as a whole, so "Data" does not find "My data".
    EXPECT_EQ(book.find_sheet("my DATA"), std::optional<int>(1));
    EXPECT_EQ(book.find_sheet("Data"), std::nullopt);
    EXPECT_TRUE(book.syntax_errors().empty());
    std::vector<std::string> cells;
    for (const CellAddress& a : book.formula_cells()) cells.push_back(book.cell_label(a));
    EXPECT_EQ(cells, (std::vector<std::string>{"Plots!A1", "Plots!B2", "My data!C3"}));
    // B2 reads the other sheet's A1:A2, so it comes after nothing on its own sheet.
    EXPECT_EQ(book.cell({1, 1, 0})->formula.root().args()[0].range().first.sheet, 1);
    EXPECT_EQ(book.cell({1, 1, 0})->formula.root().args()[1].range().first.sheet, 1);

    SheetFunctions f;
    f.find = [](const std::string& n) -> std::optional<std::string> {
        return n == "Echo" ? std::optional<std::string>(n) : std::nullopt;
    };
    // Echo makes visible what a function is given: the sheet of its caller, then each argument.
    // For an array it shows the size and the first two cells, so an array passed here must hold at
    // least two.
    f.call = [&](const std::string&, const std::vector<ArgValue>& args, const CellAddress& caller) {
        std::string s = "sheet " + std::to_string(caller.sheet) + ":";
        for (const ArgValue& a : args)
            s += " " + (a.shape() == ArgValue::Shape::array
                            ? std::to_string(a.rows()) + "x" + std::to_string(a.columns()) + " " +
                                  display_text(a.cells()[0]) + "," + display_text(a.cells()[1])
                            : display_text(a.scalar()));
        return CellValue::make_text(s);
    };
    Evaluator evaluator(book, f);
    CalcOrder order = calc_order(book);
    ASSERT_TRUE(order.cycles.empty());
    evaluator.calculate(order.order);
    // B2 runs first and gives "sheet 0: 2x1 85,TRUE #N/A"; A1 then echoes that text behind a
    // "sheet 0:" of its own. The error value reaches the function as an argument instead of
    // stopping the call.
    EXPECT_EQ(book.evaluated_rows(0), (std::vector<CsvRow>{{"sheet 0: sheet 0: 2x1 85,TRUE #N/A", "", "", "note"},
                                                           {"", "sheet 0: 2x1 85,TRUE #N/A"}}));
    // Value cells show as the sheet shows them; rows end at their last cell.
    EXPECT_EQ(book.evaluated_rows(1), (std::vector<CsvRow>{{"85", "#N/A"}, {"TRUE"}, {"", "", "note85"}}));
}

TEST(Workbook, ReportsSheetsThatDoNotExistAndCyclesAcrossSheets) {
    SourceBook b = two_sheets();
    // Two unknown sheets in one formula make one error, which names the first of them. The cell's
    // value then is a reference error.
    b.sheets[1].cells.push_back(formula_cell(5, 0, "=Echo(Nowhere!A1,'No such'!B2)"));
    b.sheets[1].cells.push_back(formula_cell(6, 0, "=Plots!E1"));
    // E1 on Plots reads A7 on My data, and A7 reads E1 back, a loop that can be seen just when
    // both sheets are ordered together.
    b.sheets[0].cells.push_back(formula_cell(0, 4, "='My data'!A7"));
    Workbook book(b);
    ASSERT_EQ(book.syntax_errors().size(), 1u);
    EXPECT_EQ(book.describe(book.syntax_errors()[0]),
              "My data!A6: no sheet named Nowhere in =Echo(Nowhere!A1,'No such'!B2)");
    EXPECT_EQ(book.value({5, 0, 1}), CellValue::make_error(ErrorCode::ref));
    CalcOrder order = calc_order(book);
    ASSERT_EQ(order.cycles.size(), 1u);
    EXPECT_EQ(book.describe(order.cycles[0]), "Plots!E1: circular reference: Plots!E1 -> My data!A7 -> Plots!E1");
    // One sheet: labels stay as they always were.
    Workbook csv = book_of("=F(A1)\n");
    EXPECT_EQ(csv.describe(calc_order(csv).cycles.at(0)), "A1: circular reference: A1 -> A1");
}

TEST(Workbook, RefusesGridsBeyondItsBound) {
    // A handful of cells far apart would lay out a huge grid row by row.
    SourceBook b;
    b.sheets.push_back({"Wide", {}});
    // One value in the last column makes a row as wide as the sheet allows: 200 rows of 16384
    // columns are the 3276800 places named in the message, for 200 cells in all.
    for (int r = 0; r < 200; ++r)
        b.sheets[0].cells.push_back(value_cell(r, max_columns - 1, CellValue::make_number(1)));
    try {
        Workbook book(b);
        ADD_FAILURE() << "no error";
    } catch (const BookError& e) {
        EXPECT_NE(std::string(e.what()).find("sheet Wide spreads its cells over 3276800 places"), std::string::npos)
            << e.what();
    }
    // The first 30 rows remain, 30 * 16384 = 491520 places, which the bound lets through.
    b.sheets[0].cells.resize(30);
    EXPECT_NO_THROW(Workbook{b});
}
