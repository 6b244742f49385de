// The parts of --watch that need no plot: which cells a save changed,
// which gnuplot commands point a plot at a file, and the option itself.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/korvel-sheet/book/csv.h"
#include "tools/korvel-sheet/run/watch.h"

using namespace korvel_sheet;

namespace {

Workbook book_of(const std::string& csv) { return Workbook(read_csv(csv, ',')); }

// The names are joined by single blanks in the order given, so a test comparing this text checks
// the order of the cells as well as which they are. No cells give an empty text.
std::string names(const std::vector<CellAddress>& cells) {
    std::string s;
    for (const CellAddress& a : cells) s += (s.empty() ? "" : " ") + cell_name(a);
    return s;
}

TEST(ChangedCells, NamesTheCellsWhoseContentDiffers) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
        const char* changed;
    };
    // Content is compared as read, not as written or as calculated: 1 and 1.0 are one number,
    // while 5 and =5 differ although both would show 5. Cells present on one side alone count as
    // changed, listed row by row: 1 against 1 / 2,3 / 4 gives A2 B2 A3.
    const Case cases[] = {
        {"the same file", "1,=A1+1\n2,3\n", "1,=A1+1\n2,3\n", ""},
        {"a value", "1,=A1+1\n2,3\n", "1,=A1+1\n2,4\n", "B2"},
        {"a formula's text", "1,=A1+1\n", "1,=A1+2\n", "B1"},
        {"a value made a formula", "1,5\n", "1,=5\n", "B1"},
        {"a text", "a,b\n", "a,c\n", "B1"},
        {"rows added", "1\n", "1\n2,3\n4\n", "A2 B2 A3"},
        {"rows removed", "1\n2,3\n4\n", "1\n", "A2 B2 A3"},
        {"a cell emptied in a row that stays", "1,2,3\n", "1,,3\n", "B1"},
        {"a row that only got longer with empty fields", "1\n", "1,,\n", ""},
        {"a number written otherwise", "1,=A1\n", "1.0,=A1\n", ""},
        {"a number made a text", "1,=A1\n", "'1,=A1\n", "A1"},
    };
    for (const Case& c : cases) {
        const Workbook before = book_of(c.before), after = book_of(c.after);
        EXPECT_EQ(names(changed_cells(before, after)), c.changed) << c.what;
    }
}

TEST(ChangedCells, ComparesSheetsOfTheSameIndex) {
    // An address is row, column, sheet. Data!A1 goes from 1 to 2 while the formula on Plots that
    // reads it keeps its text, so one cell is reported: cells that merely depend on a change are
    // not in the list.
    SourceBook one, two;
    one.sheets = {{"Data", {{{0, 0, 0}, false, "", CellValue::make_number(1)}}},
                  {"Plots", {{{0, 0, 1}, true, "=Data!A1", {}}}}};
    two.sheets = {{"Data", {{{0, 0, 0}, false, "", CellValue::make_number(2)}}},
                  {"Plots", {{{0, 0, 1}, true, "=Data!A1", {}}}}};
    const Workbook before(one), after(two);
    const std::vector<CellAddress> changed = changed_cells(before, after);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (CellAddress{0, 0, 0}));
}

TEST(NamesOutputFile, TellsFileOutputsFromOtherCommands) {
    struct Case {
        const char* text;
        bool file;
    };
    // Abbreviations count down to "o" for output and "tab" for table, but "ta" is too short and
    // "outputs" too long. A bare "set output" counts too, as does a command after a semicolon or
    // inside a formula's quoted text.
    const Case cases[] = {
        {"set output 'a.png'", true},
        {"set o 'a.png'", true},
        {"set out \"plots/a.png\"", true},
        {"se outp 'a'", true},
        {"set output", true},
        {"set table 'points.txt'", true},
        {"set tab 'points.txt'", true},
        {"plot sin(x); set table 'points.txt'", true},
        {"set table $block", false},
        {"=PlotCommand(B2,\"set output '\"&A1&\"'\")", true},
        {"SET OUTPUT 'A.PNG'", true},
        {"unset table", false},
        {"unset output", false},
        {"set terminal pngcairo", false},
        {"set ta 'x'", false},
        {"set title 'output'", false},
        {"set outputs", false},
        {"set print 'values.txt'", false},
        {"plot '-' using 1:2 title 'set'", false},
        {"reset", false},
    };
    for (const Case& c : cases) EXPECT_EQ(names_output_file(c.text), c.file) << c.text;
}

TEST(WatchOption, TakesItsEditsFromTheSaves) {
    EXPECT_TRUE(parse_options({"--watch", "book.csv"}).watch);
    EXPECT_FALSE(parse_options({"book.csv"}).watch);
    // One case has the other option after --watch and one before it, so the refusal must not hang
    // on the order of the arguments.
    const std::vector<std::vector<std::string>> refused = {
        {"--watch", "--edit", "A1=2", "book.csv"},
        {"--recalc", "1", "--watch", "book.csv"},
    };
    for (const auto& args : refused) EXPECT_THROW(parse_options(args), std::invalid_argument) << args[0];
}

}  // namespace
