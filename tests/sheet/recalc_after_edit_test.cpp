// The recalculation after an edit: which cells it calculates, in which order,
// and what the add-in's functions are called with, on books whose full
// calculation has run first.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/recalc_after_edit.h"

using namespace korvel_sheet;

namespace {

using Texts = std::vector<std::string>;

// One add-in function, Echo, that shows "v<n>" for its n-th call and
// records "cell(args)"; and a count of the settles.
struct Recorder {
    // Holds one entry per Echo call: B1 reading 5 is recorded as B1(5).
    Texts calls;
    // Runs on from the full calculation into the edit, since clearing calls leaves it alone. In
    // the first case the full calculation hands out v0 to v3, so B1 gets v4 after the edit; a
    // stale value would show a lower number.
    int count = 0;
    int settles = 0;

    // Renders an argument so that its shape shows: a scalar is bare and a range is braced, which
    // tells 1 apart from {1}. Whatever is neither missing nor scalar is read as rows times columns
    // cells.
    static std::string show(const ArgValue& a) {
        if (a.shape() == ArgValue::Shape::missing) return "missing";
        if (a.shape() == ArgValue::Shape::scalar) return display_text(a.scalar());
        std::string s = "{";
        for (size_t i = 0; i < size_t(a.rows()) * size_t(a.columns()); ++i)
            s += (i ? "," : "") + display_text(a.cell_value(i));
        return s + "}";
    }
    // The callbacks keep a pointer to this recorder and a reference to the book, so both must
    // outlive the Evaluator that is given them.
    SheetFunctions functions(const Workbook& book) {
        SheetFunctions f;
        // Maps three spellings to the one name Echo. SUM gets no value here, so the totals the
        // tests expect have to come from the evaluator itself.
        f.find = [](const std::string& n) -> std::optional<std::string> {
            if (n == "Echo" || n == "ECHO" || n == "echo") return std::string("Echo");
            return std::nullopt;
        };
        f.call = [this, &book](const std::string&, const std::vector<ArgValue>& args, const CellAddress& caller) {
            std::string s = book.cell_label(caller) + "(";
            for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + show(args[i]);
            calls.push_back(s + ")");
            return CellValue::make_text("v" + std::to_string(count++));
        };
        f.settle = [this] {
            ++settles;
            return std::vector<CellNote>{};
        };
        return f;
    }
};

Texts labels(const Workbook& book, const std::vector<CellAddress>& cells) {
    Texts out;
    for (const CellAddress& a : cells) out.push_back(book.cell_label(a));
    return out;
}

// Two sheets: Data holds a column and its total; "My plots" reads the
// column through a range and the total by reference, and has a formula at
// A2, read by B1, where Data has a value: an edit of one sheet's A2 must
// not reach the other's.
Workbook two_sheet_book() {
    // Row, column and sheet count from zero: value(1, 0, 0, 2) puts 2 in Data!A2, and formula(0,
    // 1, 1, ...) fills B1 of My plots.
    auto value = [](int row, int column, int sheet, double n) {
        return SourceCell{{row, column, sheet}, false, "", CellValue::make_number(n)};
    };
    auto formula = [](int row, int column, int sheet, const char* text) {
        return SourceCell{{row, column, sheet}, true, text, CellValue{}};
    };
    SourceBook source;
    source.sheets.push_back(
        {"Data", {value(0, 0, 0, 1), value(1, 0, 0, 2), value(2, 0, 0, 3), formula(0, 1, 0, "=SUM(A1:A3)")}});
    // The six Echo calls here use up v0 to v5 in the full calculation, so the first one after an
    // edit returns v6.
    source.sheets.push_back({"My plots",
                             {formula(0, 0, 1, "=Echo()"), formula(1, 0, 1, "=Echo(A1)"), formula(0, 1, 1, "=Echo(A2)"),
                              formula(2, 0, 1, "=Echo(A1,Data!A1:A3)"), formula(3, 0, 1, "=Echo(A3)"),
                              formula(4, 0, 1, "=Echo(Data!B1)")}});
    return Workbook(source);
}

// The book is a function so that each case builds its own: edits change a book, and the expected
// call numbers assume a fresh start.
struct EditCase {
    const char* what;
    std::function<Workbook()> book;
    Texts edits;  // as --edit takes them
    Texts order;  // the cells calculated, in order
    Texts calls;  // the add-in's calls among them, with their arguments
};

Workbook csv_book(const char* text) { return Workbook(read_csv(text), false, "Book"); }

}  // namespace

TEST(RecalcAfterEdit, CalculatesTheEditedCellsAndWhatDependsOnThemInOrder) {
    const std::vector<EditCase> cases = {
        {"a chain: the cells downstream of the edit, not the one beside it",
         [] { return csv_book("1,=Echo(A1),=Echo(B1),=Echo(7)\n=Echo(C1)\n"); },
         {"A1=5"},
         {"B1", "C1", "A2"},
         {"B1(5)", "C1(v4)", "A2(v5)"}},
        {"dependency order, not row-major",
         [] { return csv_book("=Echo(B2),=Echo(5)\n,=Echo(C3)\n,,4\n"); },
         {"C3=6"},
         {"B2", "A1"},
         {"B2(6)", "A1(v3)"}},
        {"a range: what reads the edited cell through it, and only that",
         [] { return csv_book("1,=Echo(A1:A3),=SUM(A2:A3)\n2,=Echo(A4:A5)\n3,=B1&C1\n4\n"); },
         {"A2=20"},
         {"B1", "C1", "B3"},
         {"B1({1,20,3})"}},
        {"a handle chain: the PlotVec and what follows its handle, not the command above it",
         [] {
             // Only B2 changes. The full calculation gave A2 the value v1, and A3 reads that kept
             // value beside the new range {1,7,3}. A3 becomes v5 and A4 follows it, while A5,
             // which reads A1, is left out.
             return csv_book(
                 "=Echo(),1\n\"=Echo(A1,\"\"plot '-'\"\")\",2\n\"=Echo(A2,B1:B3)\",3\n=Echo(A3)\n=Echo(A1)\n");
         },
         {"B2=7"},
         {"A3", "A4"},
         {"A3(v1,{1,7,3})", "A4(v5)"}},
        {"a cell read twice through a diamond is calculated once",
         [] { return csv_book("1,=Echo(A1),=Echo(A1)\n\"=Echo(B1,C1)\"\n"); },
         {"A1=2"},
         {"B1", "C1", "A2"},
         {"B1(2)", "C1(2)", "A2(v3,v4)"}},
        {"a value nothing reads calculates nothing, and cells outside the grid may be edited",
         [] { return csv_book("1,=Echo(A1)\n"); },
         {"H9=3"},
         {},
         {}},
        {"an edited formula, with references of its own, and what reads it",
         [] { return csv_book("1,=Echo(A1),=Echo(B1)\n2,=Echo(9)\n"); },
         {"B1==Echo(A2)", "D3==Echo(C1)"},
         {"B1", "C1", "D3"},
         {"B1(2)", "C1(v3)", "D3(v4)"}},
        {"a formula edited into a value is no longer calculated; its readers are",
         [] { return csv_book("1,=Echo(A1),=Echo(B1)\n"); },
         {"B1=hello"},
         {"C1"},
         {"C1(hello)"}},
        {"a cell on another sheet, through a range and a reference",
         two_sheet_book,
         {"Data!A2=20"},
         {"Data!B1", "My plots!A3", "My plots!A4", "My plots!A5"},
         {"My plots!A3(v0,{1,20,3})", "My plots!A4(v6)", "My plots!A5(24)"}},
        {"the same address on the other sheet reaches that sheet's readers only",
         two_sheet_book,
         {"'My plots'!A2=x"},
         {"My plots!B1"},
         {"My plots!B1(x)"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        Workbook book = c.book();
        Recorder r;
        Evaluator ev(book, r.functions(book));
        // The edit builds on this run: cells it does not reach keep the values given here, and
        // their readers are called with those.
        ev.calculate(calc_order(book).order);
        r.calls.clear();
        std::vector<CellEdit> edits;
        for (const std::string& e : c.edits) edits.push_back(read_cell_edit(book, e));
        const CalcOrder done = recalculate_after_edits(book, ev, edits);
        EXPECT_TRUE(done.cycles.empty());
        // The order also lists formulas that call no add-in function, such as Data!B1 with its
        // SUM, so it can be longer than the list of calls.
        EXPECT_EQ(labels(book, done.order), c.order);
        EXPECT_EQ(r.calls, c.calls);
        // This holds for the case that calculates no cell as well: the edit settles once even
        // then.
        EXPECT_EQ(r.settles, 2) << "one settle for the full calculation, one after the edit";
    }
}

TEST(RecalcAfterEdit, TheBookShowsTheEditAndTheValuesRecalculated) {
    Workbook book = csv_book("1,=A1*2,=Echo(B1)\n;x,=SUM(A1:A3)\n");
    Recorder r;
    Evaluator ev(book, r.functions(book));
    ev.calculate(calc_order(book).order);
    // A1=4 makes B1 8, and C1 is the second Echo call, hence v1. A3 becomes 8+1=9, and B2 must
    // wait for it before it sums 4 and 9 to 13, passing over the text in A2. A3 lies below the two
    // rows read, so the grid grows a third.
    recalculate_after_edits(book, ev, {read_cell_edit(book, "A1=4"), read_cell_edit(book, "A3==B1+1")});
    const std::vector<CsvRow> rows = book.evaluated_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (CsvRow{"4", "8", "v1"}));
    EXPECT_EQ(rows[1], (CsvRow{";x", "13"}));
    EXPECT_EQ(rows[2], (CsvRow{"9"}));
}

TEST(RecalcAfterEdit, AnEditThatClosesACircleCalculatesNothing) {
    Workbook book = csv_book("1,=Echo(A1),=Echo(B1)\n");
    Recorder r;
    Evaluator ev(book, r.functions(book));
    ev.calculate(calc_order(book).order);
    r.calls.clear();
    // The new formula makes A1 read C1, which reads B1, which reads A1. The circle is reported in
    // the result rather than thrown, and no cell of it may call Echo.
    const CalcOrder done = recalculate_after_edits(book, ev, {read_cell_edit(book, "A1==C1")});
    ASSERT_EQ(done.cycles.size(), 1u);
    EXPECT_EQ(done.cycles[0].message, "circular reference: A1 -> C1 -> B1 -> A1");
    EXPECT_TRUE(r.calls.empty());
}

TEST(RecalcAfterEdit, ReadsTheEditsAUserWrites) {
    Workbook book = two_sheet_book();
    struct Good {
        const char* text;
        const char* cell;
        const char* source;
    };
    // An address without a sheet means the first one, Data. The text splits at the first equals
    // sign, so A1==Echo(...) leaves =Echo(...) as the source, and later equals signs, quotes and
    // exclamation marks belong to the value. Nothing after the sign gives an empty source.
    for (const Good& g : std::vector<Good>{{"A12=3.5", "Data!A12", "3.5"},
                                           {"b2=", "Data!B2", ""},
                                           {"data!B2=TRUE", "Data!B2", "TRUE"},
                                           {"'My plots'!$C$3==Data!A1*2", "My plots!C3", "=Data!A1*2"},
                                           {"A1==Echo(\"a=b!c\")", "Data!A1", "=Echo(\"a=b!c\")"},
                                           {"A1=it's! here", "Data!A1", "it's! here"}}) {
        const CellEdit e = read_cell_edit(book, g.text);
        EXPECT_EQ(book.cell_label(e.cell), g.cell) << g.text;
        EXPECT_EQ(e.source, g.source) << g.text;
    }
    struct Bad {
        const char* text;
        const char* says;
    };
    // A formula is checked while the edit is read, so bad syntax or an unknown sheet inside it is
    // refused before the edit is applied.
    for (const Bad& b : std::vector<Bad>{{"A1", "CELL=VALUE"},
                                         {"A0=1", "not a cell"},
                                         {"=1", "not a cell"},
                                         {"Nope!A1=1", "no sheet named Nope"},
                                         {"'My plots!A1=1", "closing quote"},
                                         {"A1==SUM(", "syntax error"},
                                         {"A1==Nope!B2", "no sheet named Nope"}}) {
        try {
            read_cell_edit(book, b.text);
            ADD_FAILURE() << b.text << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.text << ": " << e.what();
        }
    }
    // Inside a quoted sheet name two apostrophes stand for one, so 'It''s' finds It's. The book
    // has a single sheet, so the label is plain B2.
    Workbook quoted = Workbook(SourceBook{{{"It's", {}}}, {}});
    EXPECT_EQ(quoted.cell_label(read_cell_edit(quoted, "'It''s'!B2=1").cell), "B2");
}
