// Workbooks of inline data under korvel-sheet, with the real add-in and real
// gnuplot: a recalculation of an edited data cell redraws what a full
// calculation draws; Korvel's own lines (folder reads, message reads) never
// land inside the data; the user's `set print` survives them. The points a
// plot draws are compared through `set table`, against a full calculation
// or the same lines piped straight into gnuplot.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/sheet/sheet_program.h"

namespace {

using korvel_test::differing_pixels;
using korvel_test::read_file;
using korvel_test::RunResult;
using korvel_test::SheetProgram;
using korvel_test::write_file;

using Row = std::vector<std::string>;

// A field as a CSV file holds it: quoted when it holds a separator or a quote.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    return "\"" + korvel_test::replace_all(text, "\"", "\"\"") + "\"";
}

std::string csv(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& r : rows) {
        for (size_t i = 0; i < r.size(); ++i) out += (i ? "," : "") + csv_field(r[i]);
        out += "\n";
    }
    return out;
}

// =PlotCommand(handle, "text"), with the text's quotes doubled as a formula needs.
std::string command(const std::string& handle, const std::string& text) {
    return "=PlotCommand(" + handle + ",\"" + korvel_test::replace_all(text, "\"", "\"\"") + "\")";
}

// The data of the workbooks: row 3 on, x in column A and y in B (and a
// second block in C and D), and the same rows as PlotVec writes them.
const std::vector<Row> data = {
    {"1", "10", "1", "-1"}, {"2", "20", "2", "-2"}, {"3", "15", "3", "-4"}, {"4", "5", "4", "-8"}};

std::vector<Row> with_data(std::vector<Row> top) {
    top.push_back({});
    for (const Row& r : data) top.push_back(r);
    return top;
}

std::string rows_as_sent(int first_column) {
    std::string out;
    for (const Row& r : data) {
        char line[128];
        std::snprintf(line, sizeof line, "%f %f \n", std::stod(r[size_t(first_column)]),
                      std::stod(r[size_t(first_column) + 1]));
        out += line;
    }
    return out + "e\n";
}

// The book with one data cell changed, as a user would have saved it.
std::vector<Row> edited(std::vector<Row> book, size_t row, size_t column, const std::string& value) {
    if (book[row].size() <= column) book[row].resize(column + 1);
    book[row][column] = value;
    return book;
}

class InlineData : public SheetProgram {
protected:
    // Pipes the lines straight into gnuplot in the test's folder, as a
    // classic session would have them, and returns what it wrote on its
    // error output.
    std::string classic(const std::string& lines) {
        write_file(path("classic.gp"), lines);
        const std::string command = "cd '" + folder_ + "' && gnuplot < classic.gp > classic.out 2> classic.err";
        EXPECT_EQ(std::system(command.c_str()), 0) << lines;
        return read_file(path("classic.err"));
    }
    // The grid's cells, row by row; a quoted field may hold line breaks.
    static std::vector<Row> grid(const std::string& out) {
        std::vector<Row> rows;
        Row r;
        std::string field;
        bool quoted = false;
        for (size_t i = 0; i < out.size(); ++i) {
            const char c = out[i];
            if (c == '"') {
                if (quoted && i + 1 < out.size() && out[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (!quoted && (c == ',' || c == '\n')) {
                r.push_back(field);
                field.clear();
                if (c == '\n') {
                    rows.push_back(r);
                    r.clear();
                }
            } else {
                field += c;
            }
        }
        return rows;
    }
};

struct EditedBook {
    const char* what;
    std::vector<Row> book;
    const char* edit;  // --edit's argument
    size_t row, column;
    const char* value;
    std::string messages_cell;  // where PlotMessages shows what gnuplot said
};

}  // namespace

TEST_F(InlineData, AnEditedDataCellRedrawsWhatAFullCalculationDraws) {
    const std::vector<Row> one_block =
        with_data({{"=PlotCreate(\"One\")", command("A1", "set terminal wxt"),
                    command("B1", "set table 'points.txt'; plot '-' using 1:2 with lines"), "=PlotVec(C1,,A3:A6,B3:B6)",
                    command("D1", "unset table"), "=PlotMessages(E1)"}});
    const std::vector<Row> two_blocks =
        with_data({{"=PlotCreate(\"Two\")", command("A1", "set terminal wxt"),
                    command("B1", "set table 'points.txt'; plot '-' using 1:2 with lines, '-' using 1:2 with points"),
                    "=PlotVec(C1,,A3:A6,B3:B6)", "=PlotVec(D1,,C3:C6,D3:D6)", command("E1", "unset table"),
                    "=PlotMessages(F1)"}});
    const std::vector<EditedBook> cases = {
        {"one block", one_block, "B4=40", 3, 1, "40", "F1"},
        {"two blocks, the first edited", two_blocks, "B5=-7.5", 4, 1, "-7.5", "G1"},
        {"two blocks, the second edited", two_blocks, "D3=3", 2, 3, "3", "G1"},
    };
    for (const EditedBook& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("book.csv"), csv(c.book));
        const RunResult smart = run(std::string("--edit ") + c.edit + " book.csv");
        EXPECT_EQ(smart.exit_code, 0) << smart.err;
        const std::string after_edit = read_file(path("points.txt"));
        EXPECT_EQ(smart.err.find("invalid command"), std::string::npos) << smart.err;
        const std::vector<Row> shown = grid(smart.out);
        const size_t messages_column = size_t(c.messages_cell[0] - 'A');
        ASSERT_GT(shown.size(), 0u);
        ASSERT_GT(shown[0].size(), messages_column);
        EXPECT_EQ(shown[0][messages_column].find("invalid command"), std::string::npos) << shown[0][messages_column];

        write_file(path("full.csv"), csv(edited(c.book, c.row, c.column, c.value)));
        const RunResult full = run("full.csv");
        EXPECT_EQ(full.exit_code, 0) << full.err;
        const std::string full_table = read_file(path("points.txt"));
        ASSERT_FALSE(full_table.empty());
        EXPECT_EQ(after_edit, full_table);
    }
}

TEST_F(InlineData, AFilePictureIsRedrawnWholeAndNothingGoesToStandardOutput) {
    const std::vector<Row> book =
        with_data({{"=PlotCreate(\"Png\")", command("A1", "set terminal pngcairo size 320,240"),
                    command("B1", "set output 'plot.png'"), command("C1", "plot '-' using 1:2 with lines"),
                    "=PlotVec(D1,,A3:A6,B3:B6)", command("E1", "unset output")}});
    write_file(path("book.csv"), csv(book));
    const RunResult smart = run("--edit B4=40 book.csv");
    EXPECT_EQ(smart.exit_code, 0) << smart.err;
    // A picture sent to standard output would reach korvel-sheet's error output.
    EXPECT_EQ(smart.err.find("PNG"), std::string::npos);
    EXPECT_EQ(smart.out.find("PNG"), std::string::npos);
    ASSERT_EQ(std::rename(path("plot.png").c_str(), path("smart.png").c_str()), 0);

    write_file(path("full.csv"), csv(edited(book, 3, 1, "40")));
    const RunResult full = run("full.csv");
    EXPECT_EQ(full.exit_code, 0) << full.err;
    korvel_test::expect_plot_png(path("smart.png"), 320, 240);
    EXPECT_EQ(differing_pixels(path("smart.png"), path("plot.png")), 0);
}

TEST_F(InlineData, AFolderReadBesideTheDataAnswersAndLeavesTheDataWhole) {
    const std::string plot = "plot '-' using 1:2 with lines";
    const std::vector<Row> dir_first =
        with_data({{"=PlotCreate()", command("A1", "set table 'points.txt'"), command("B1", plot),
                    "=PlotCurrentDir(C1)", "=PlotVec(C1,,A3:A6,B3:B6)", command("E1", "unset table")}});
    const std::vector<Row> vec_first =
        with_data({{"=PlotCreate()", command("A1", "set table 'points.txt'"), command("B1", plot),
                    "=PlotVec(C1,,A3:A6,B3:B6)", "=PlotCurrentDir(C1)", command("D1", "unset table")}});
    classic("set table 'points.txt'\n" + plot + "\n" + rows_as_sent(0) + "unset table\n");
    const std::string expected = read_file(path("points.txt"));
    ASSERT_FALSE(expected.empty());
    struct Case {
        const char* what;
        std::vector<Row> book;
        size_t dir_column;
    };
    for (const Case& c : {Case{"PlotCurrentDir first", dir_first, 3}, Case{"PlotVec first", vec_first, 4}}) {
        SCOPED_TRACE(c.what);
        std::remove(path("points.txt").c_str());
        write_file(path("book.csv"), csv(c.book));
        const RunResult r = run("book.csv");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::vector<Row> shown = grid(r.out);
        ASSERT_FALSE(shown.empty());
        ASSERT_GT(shown[0].size(), c.dir_column);
        EXPECT_EQ(shown[0][c.dir_column], folder_ + "/");
        EXPECT_EQ(read_file(path("points.txt")), expected);
    }
}

TEST_F(InlineData, CdInsideAPlotCommandLeavesTheDataWhole) {
    const std::string plot = "plot '-' using 0:2 title 'Pb and cd in water'";
    classic("set table 'points.txt'\n" + plot + "\n" + rows_as_sent(0) + "unset table\n");
    const std::string expected = read_file(path("points.txt"));
    ASSERT_FALSE(expected.empty());
    std::remove(path("points.txt").c_str());
    write_file(path("book.csv"),
               csv(with_data({{"=PlotCreate()", command("A1", "set table 'points.txt'"), command("B1", plot),
                               "=PlotVec(C1,,A3:A6,B3:B6)", command("D1", "unset table"), "=PlotMessages(E1)"}})));
    const RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(path("points.txt")), expected);
    EXPECT_EQ(r.err.find("invalid command"), std::string::npos) << r.err;
}

TEST_F(InlineData, ACdAfterASemicolonMovesTheKnownFolder) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    write_file(path("book.csv"), csv({{"=PlotCreate()", command("A1", "set grid;cd 'sub'"), "=PlotCurrentDir(B1)"}}));
    const RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<Row> shown = grid(r.out);
    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(shown[0].size(), 3u);
    EXPECT_EQ(shown[0][2], folder_ + "/sub/");
}

TEST_F(InlineData, TheUsersPrintFileSurvivesQueriesAndMessageReads) {
    write_file(path("book.csv"), csv({{"=PlotCreate()", command("A1", "set print 'out.txt'"), "=PlotCurrentDir(B1)",
                                       command("B1", "print 'x'"), command("D1", "unset print")}}));
    const RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(path("out.txt")), "x\n");
}

TEST_F(InlineData, CommandsOtherThanPlotThatReadInlineDataGetTheirRowsWhole) {
    // Each prints or tables its result; the same lines piped into gnuplot
    // say what it must be.
    struct Case {
        const char* what;
        std::vector<std::string> before;  // PlotCommands before the data
        std::string reads;                // the command that reads the blocks
        int blocks;                       // of columns A:B, then C:D
        std::vector<std::string> after;   // PlotCommands after the data
        bool table;                       // compare points.txt too
    };
    const std::vector<Case> cases = {
        {"fit",
         {"f(x) = a*x + b", "a = 1; b = 1"},
         "fit f(x) '-' using 1:2 via a, b",
         1,
         {"print sprintf('a=%.6f b=%.6f', a, b)"},
         false},
        {"stats", {}, "stats '-' using 1 nooutput", 1, {"print sprintf('records %d', STATS_records)"}, false},
        {"plot for", {"set table 'points.txt'"}, "plot for [i=1:2] '-' using 1:2 with lines", 2, {"unset table"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines = "set fit quiet nolog\n";
        for (const std::string& l : c.before) lines += l + "\n";
        lines += c.reads + "\n" + rows_as_sent(0) + (c.blocks > 1 ? rows_as_sent(2) : "");
        for (const std::string& l : c.after) lines += l + "\n";
        const std::string said = classic(lines);
        const std::string classic_table = c.table ? read_file(path("points.txt")) : "";
        std::remove(path("points.txt").c_str());

        Row top = {"=PlotCreate()", command("A1", "set fit quiet nolog")};
        auto previous = [&] { return std::string(1, char('A' + top.size() - 1)) + "1"; };
        for (const std::string& l : c.before) top.push_back(command(previous(), l));
        top.push_back(command(previous(), c.reads));
        top.push_back("=PlotVec(" + previous() + ",,A3:A6,B3:B6)");
        if (c.blocks > 1) top.push_back("=PlotVec(" + previous() + ",,C3:C6,D3:D6)");
        for (const std::string& l : c.after) top.push_back(command(previous(), l));
        top.push_back("=PlotMessages(" + previous() + ")");
        write_file(path("book.csv"), csv(with_data({top})));
        const RunResult r = run("book.csv");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::vector<Row> shown = grid(r.out);
        ASSERT_FALSE(shown.empty());
        ASSERT_EQ(shown[0].size(), top.size());
        // What gnuplot printed is what the workbook's PlotMessages shows,
        // and nothing else.
        EXPECT_EQ(shown[0].back(), said);
        if (c.what == std::string("stats")) {
            EXPECT_EQ(said, "records 4\n");
        }
        if (c.table) {
            ASSERT_FALSE(classic_table.empty());
            EXPECT_EQ(read_file(path("points.txt")), classic_table);
        }
        EXPECT_EQ(r.err.find("invalid command"), std::string::npos) << r.err;
    }
}
