/*
 * Checks the command-line parser, the rule for a failed cell, and whole workbook runs against a
 * fake add-in. The run tests mostly write a CSV into a private folder, then call run_workbook with
 * a loader that hands over lambdas in place of a shared library, and compare the exit code and the
 * two text streams. A book is read, its formulas checked and its circles found before the add-in
 * is asked for, so the fixture notes whether the loader was called. Each run clears that note and
 * both streams, which lets one test loop over several books.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/text_file.h"
#include "tools/korvel-sheet/run/sheet_runner.h"

using namespace korvel_sheet;

TEST(RunnerOptions, ReadsTheCommandLine) {
    RunOptions o = parse_options({"--recalc", "3", "--addin", "/x/libkorvel.so", "book.csv"});
    EXPECT_EQ(o.recalc, 3);
    EXPECT_EQ(o.addin_path, "/x/libkorvel.so");
    EXPECT_EQ(o.workbook_path, "book.csv");
    o = parse_options({"--recalc=0", "b.csv", "--addin=a.so"});
    EXPECT_EQ(o.recalc, 0);
    EXPECT_EQ(o.addin_path, "a.so");
    EXPECT_TRUE(parse_options({"--help"}).help);
    // A count has to be a number to its last character (not 2x), must not be negative and must
    // fit: 99999999999 is beyond the 2147483647 of a 32-bit int. A separator of two characters, an
    // empty one and the double quote are refused, and so is a second workbook, even after "--".
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{},
                                                                              {"--recalc"},
                                                                              {"--recalc", "-1", "b.csv"},
                                                                              {"--recalc", "x", "b.csv"},
                                                                              {"--recalc", "2x", "b.csv"},
                                                                              {"--recalc", "99999999999", "b.csv"},
                                                                              {"--addin", "", "b.csv"},
                                                                              {"--bogus", "b.csv"},
                                                                              {"a.csv", "b.csv"},
                                                                              {"-o"},
                                                                              {"-o", "", "b.csv"},
                                                                              {"--delimiter", ";;", "b.csv"},
                                                                              {"--delimiter", "\"", "b.csv"},
                                                                              {"--delimiter=", "b.csv"},
                                                                              {"--temp", "", "b.csv"},
                                                                              {"--temp"},
                                                                              {"--", "a.csv", "b.csv"}})
        EXPECT_THROW(parse_options(bad), std::invalid_argument) << (bad.empty() ? "" : bad[0]);
}

TEST(RunnerOptions, ReadsOutputSeparatorAndTemporaryFolder) {
    RunOptions o = parse_options({"-o", "out.csv", "--delimiter", ";", "--temp", "/t", "b.csv"});
    EXPECT_EQ(o.output_path, "out.csv");
    EXPECT_EQ(o.delimiter, ';');
    EXPECT_EQ(o.temp_folder, "/t");
    o = parse_options({"--output=o.csv", "--delimiter=tab", "b.csv"});
    EXPECT_EQ(o.output_path, "o.csv");
    EXPECT_EQ(o.delimiter, '\t');
    // The C++ literal is two characters, a backslash and a t, as a shell may pass them; the parser
    // takes the pair for one tab.
    EXPECT_EQ(parse_options({"--delimiter", "\\t", "b.csv"}).delimiter, '\t');
    EXPECT_EQ(parse_options({"--delimiter", "|", "b.csv"}).delimiter, '|');
    // With no option the separator stays '\0', which the runner takes as a request to detect it.
    EXPECT_EQ(parse_options({"b.csv"}).delimiter, '\0');
    EXPECT_TRUE(parse_options({"--version"}).version);
    // After "--", a workbook may begin with a dash.
    EXPECT_EQ(parse_options({"--", "-odd.csv"}).workbook_path, "-odd.csv");
}

// The texts are matched strictly. "#Err: " needs its trailing space and must come first, while the
// three fixed messages must be the whole text, case included; a near miss counts as a value. Of
// the error values listed, #N/A alone does not fail its cell.
TEST(RunnerOutcome, NamesWhatCountsAsAFailedCell) {
    struct Case {
        CellValue value;
        bool failed;
    } cases[] = {
        {CellValue::make_text("#Err: vec1 not the same size as vec2"), true},
        {CellValue::make_text("#Err: "), true},
        {CellValue::make_text("#Err:x"), false},
        {CellValue::make_text(" #Err: x"), false},
        {CellValue::make_text("command failed"), true},
        {CellValue::make_text("invalid number of arguments"), true},
        {CellValue::make_text("invalid function number"), true},
        {CellValue::make_text("Command failed"), false},
        {CellValue::make_text("command failed "), false},
        {CellValue::make_text("Plot@A1_896@0"), false},
        {CellValue::make_error(ErrorCode::null_), true},
        {CellValue::make_error(ErrorCode::div0), true},
        {CellValue::make_error(ErrorCode::value), true},
        {CellValue::make_error(ErrorCode::ref), true},
        {CellValue::make_error(ErrorCode::name), true},
        {CellValue::make_error(ErrorCode::num), true},
        {CellValue::make_error(ErrorCode::na), false},
        {CellValue::make_number(0), false},
        {CellValue::make_boolean(false), false},
        {CellValue{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_failed(c.value), c.failed) << display_text(c.value);
}

namespace {

// A private folder holding one workbook file per test.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the new name over the X's, so the template must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/korvel-sheet-runner-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        folder_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string write(const std::string& csv) {
        std::string path = folder_ + "/book.csv";
        korvel_test::write_file(path, csv);
        return path;
    }

    // Runs with a loader that offers Hello, returning "hi", Show, returning
    // its argument, and Warn and Complain, whose calls leave a warning and an
    // error note (or that fails to load when `loads` is false).
    int run(const std::string& path, bool loads = true, RunOptions o = {}) {
        o.workbook_path = path;
        // Reset here so that a test looping over several books sees just the latest run.
        loader_called_ = false;
        AddinLoader loader = [&](const std::string& addin) {
            loader_called_ = true;
            EXPECT_EQ(addin, "/default/libkorvel.so");
            if (!loads) throw std::runtime_error("cannot open shared object file");
            LoadedAddin a;
            a.functions.find = [](const std::string& n) -> std::optional<std::string> {
                if (n == "Hello" || n == "hello") return std::string("Hello");
                // These names are matched in one spelling. An unlisted one such as Nope gets no
                // value, which is how the unknown function cases come about.
                if (n == "Show" || n == "Warn" || n == "Complain") return n;
                return std::nullopt;
            };
            a.functions.call = [](const std::string& n, const std::vector<ArgValue>& args, const CellAddress&) {
                // Show hands its argument back, so a book can make a chosen text or error value an
                // add-in's result: Show(1/0) gives #DIV/0!. at() throws when there is no argument,
                // so the books must give one.
                if (n == "Show") return args.at(0).scalar();
                return CellValue::make_text("hi");
            };
            // Warn and Complain both return hi, an ordinary value. The note alone sets them apart,
            // and of the two levels the error is the one that must fail the run.
            a.functions.after_call = [](const std::string& n, const std::vector<ArgValue>&, const CellAddress&,
                                        const CellValue&) {
                std::vector<CallNote> notes;
                if (n == "Warn") notes.push_back({CallNote::Level::warning, "careful"});
                if (n == "Complain") notes.push_back({CallNote::Level::error, "it went wrong"});
                return notes;
            };
            return a;
        };
        out_.str("");
        err_.str("");
        return run_workbook(o, loader, "/default/libkorvel.so", out_, err_);
    }

    std::string folder_;
    bool loader_called_ = false;
    std::ostringstream out_, err_;
};

}  // namespace

TEST_F(RunnerTest, WritesTheEvaluatedGrid) {
    // The number keeps its written form 3.0, and the text with a comma is quoted again on output.
    EXPECT_EQ(run(write("=hello(),\"a, b\",3.0\n")), exit_ok);
    EXPECT_EQ(out_.str(), "hi,\"a, b\",3.0\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(RunnerTest, ReportsEachFailureNamingTheCell) {
    // The first four books are stopped before the add-in is loaded, the fifth by the load itself,
    // and the last is calculated and writes a grid. The third splits at its comma into =Hello( in
    // A1 and an empty B1, and both of its bad formulas are named in the same run.
    struct Case {
        const char* csv;  // null: no such file
        bool loads;
        int exit_code;
        bool loader_called;
        std::vector<std::string> messages;
        const char* grid;  // null: no grid written
    } cases[] = {
        {nullptr, true, exit_not_run, false, {"cannot open"}, nullptr},
        {"a,\"open\n", true, exit_not_run, false, {"line 1: a quoted field is never closed"}, nullptr},
        {"=Hello(,\n=Hello(\"x)\n",
         true,
         exit_not_run,
         false,
         {"A1: syntax error in =Hello(", "A2: syntax error in "},
         nullptr},
        {"=Hello(B1),=Hello(A1)\n", true, exit_not_run, false, {"A1: circular reference: A1 -> B1 -> A1"}, nullptr},
        {"=Hello()\n",
         false,
         exit_not_run,
         true,
         {"/default/libkorvel.so: the add-in will not load: cannot open"},
         nullptr},
        {"=Hello(),=Nope(A1)\n",
         true,
         exit_cell_errors,
         true,
         {"B1: unknown function Nope (the cell shows #NAME?)"},
         "hi,#NAME?\n"},
    };
    for (const Case& c : cases) {
        std::string path = c.csv ? write(c.csv) : folder_ + "/absent.csv";
        EXPECT_EQ(run(path, c.loads), c.exit_code) << path;
        EXPECT_EQ(loader_called_, c.loader_called) << (c.csv ? c.csv : "absent");
        for (const std::string& m : c.messages) {
            EXPECT_NE(err_.str().find(m), std::string::npos) << err_.str();
        }
        EXPECT_EQ(out_.str(), c.grid ? c.grid : "") << (c.csv ? c.csv : "absent");
    }
}

TEST_F(RunnerTest, NamesEveryFailedCellAndFailsTheRun) {
    // An error that a formula handles itself, as in IFERROR(1/0,0), leaves a value behind and must
    // not fail the run.
    struct Case {
        const char* csv;
        int exit_code;
        const char* messages;  // each line begins "korvel-sheet: <path>: "
    } cases[] = {
        {"\"=Show(\"\"#Err: vec1 not the same size as vec2\"\")\"\n", 1, "A1: #Err: vec1 not the same size as vec2\n"},
        {"x,=1/0\n", 1, "B1: #DIV/0!\n"},
        // A cell that fails only because it reads a failed one says so.
        {"=SQRT(-1),=A1+1\n", 1, "A1: #NUM!\nB1: fails because A1 fails\n"},
        {"=Show(1/0)\n", 1, "A1: #DIV/0!\n"},
        {"=Show(\"command failed\")\n=Show(\"invalid number of arguments\")\n=Show(\"invalid function number\")\n", 1,
         "A1: command failed\nA2: invalid number of arguments\nA3: invalid function number\n"},
        // #N/A leaves a gap on purpose; near misses and typed texts are values.
        {"=NA(),=Show(NA())\n", 0, ""},
        {"=Show(\"command failed!\"),#Err: typed,=Show(\"#Err:x\")\n", 0, ""},
        {"=hello()\n", 0, ""},
        // A cell already named for its formula is not named again.
        {"=Nope()\n", 1, "A1: unknown function Nope (the cell shows #NAME?)\n"},
        {"=Missing+1\n", 1, "A1: unknown name Missing (the cell shows #NAME?)\n"},
        {"\"=IFERROR(1/0,0)\"\n", 0, ""},
        // What a call left to say is printed under its cell; errors fail the run.
        {"=Warn(),=Warn()\n", 0, "A1: careful\nB1: careful\n"},
        {"=Complain()\n", 1, "A1: it went wrong\n"},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.csv);
        EXPECT_EQ(run(path), c.exit_code) << c.csv;
        std::string expected;
        // Puts the program and the path before each line, so two lines in messages become two full
        // lines. Each line there must end with a line break: without one, find returns npos, end
        // wraps to 0, nothing is erased and the loop does not finish.
        for (std::string rest = c.messages; !rest.empty();) {
            const size_t end = rest.find('\n') + 1;
            expected += "korvel-sheet: " + path + ": " + rest.substr(0, end);
            rest.erase(0, end);
        }
        // The whole stream is compared, so an extra line, a cell named twice or another order
        // fails too.
        EXPECT_EQ(err_.str(), expected) << c.csv;
    }
}

TEST_F(RunnerTest, ReadsTheSeparatorsSpreadsheetProgramsWrite) {
    // The grid is written with commas whatever the input used, so 1,5 from a ';' file comes back
    // quoted. There it is read as 1.5, and A2*2 gives 3; in a comma file the same characters are
    // two cells. In the last book 0,25 plus 1 gives 1.25.
    struct Case {
        const char* csv;
        char delimiter;  // '\0': detected
        const char* grid;
    } cases[] = {
        {"a;=hello();\"x;y\"\n1,5;=A2*2\n", '\0', "a,hi,x;y\n\"1,5\",3\n"},
        {"a\t=hello()\n2.5\t=A2*2\n", '\0', "a,hi\n2.5,5\n"},
        {"x,\"=hello()\"\n1,5\n", '\0', "x,hi\n1,5\n"},
        // Given explicitly, the separator wins over what the first line shows.
        {"a|=hello()\n", '|', "a,hi\n"},
        {"a;=hello(),b\n", ',', "a;=hello(),b\n"},
        // A ';' file with a BOM and CRLF line ends, as a spreadsheet saves it.
        {"\xEF\xBB\xBFv;=A2+1\r\n0,25\r\n", '\0', "v,1.25\n\"0,25\"\n"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.delimiter = c.delimiter;
        EXPECT_EQ(run(write(c.csv), true, o), exit_ok) << c.csv << err_.str();
        EXPECT_EQ(out_.str(), c.grid) << c.csv;
    }
}

TEST_F(RunnerTest, HintsAtASeparatorItDoesNotDetect) {
    // Both rows hold a bar and no comma, so read with commas each would be a single text cell. The
    // run stops with the hint instead of writing such a grid.
    const std::string path = write("x|=hello()\n1|2\n");
    EXPECT_EQ(run(path), exit_not_run);
    EXPECT_FALSE(loader_called_);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "korvel-sheet: " + path +
                              ": line 1 looks separated by '|', which is not detected; name it with --delimiter '|'\n");
}

TEST_F(RunnerTest, RefusesAFolderForAWorkbook) {
    EXPECT_EQ(run(folder_), exit_not_run);
    // The path comes twice: once in the prefix that messages carry and once in the message's own
    // text.
    EXPECT_EQ(err_.str(), "korvel-sheet: " + folder_ + ": " + folder_ + " is a folder, not a workbook\n");
    EXPECT_FALSE(loader_called_);
}
