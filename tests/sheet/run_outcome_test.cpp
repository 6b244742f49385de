// What a run says and how it ends, on the real add-in and real gnuplot: a
// plot whose gnuplot fails after the last call fails the run, and each
// failure is named once, at the cell that causes it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/sheet/sheet_program.h"
#include "tests/support/text_file.h"

using korvel_test::RunResult;
using korvel_test::SheetProgram;
using korvel_test::write_file;

namespace {

using RunOutcome = SheetProgram;

// A said line is matched from the program's prefix to its line end, so extra words after it fail
// the case; a not_said text is refused wherever it occurs.
struct Outcome {
    const char* what;
    std::string book;         // the CSV
    std::string environment;  // settings before the program
    int exit_code;
    std::vector<std::string> said;      // lines of the error output, "B2: ..." after the book's name
    std::vector<std::string> not_said;  // texts the error output must not hold
};

// "=PlotCreate()" in B1 and the commands in B2, B3, ..., each sent to the
// plot above it.
std::string plot_book(const std::vector<std::string>& commands) {
    // Each command reads the cell above it, which fixes the order in which the commands are sent.
    // With print 1 as the first command, the second row is c,"=PlotCommand(B1,""print 1"")". A
    // command goes in as it stands, so it must hold no double quote; the tests use gnuplot's
    // single quotes.
    std::string book = "p,\"=PlotCreate()\"\n";
    for (size_t i = 0; i < commands.size(); ++i)
        book += "c,\"=PlotCommand(B" + std::to_string(i + 1) + ",\"\"" + commands[i] + "\"\")\"\n";
    return book;
}

}  // namespace

TEST_F(RunOutcome, APlotThatFailsAfterTheLastCallFailsTheRun) {
    // The output has to pass 1 MiB, which is 1048576 bytes. With 50000 lines that takes at least
    // 21 bytes a line, as 50000 x 21 is 1050000, so a shorter text or loop could fall below the
    // limit.
    const std::string print_1200k = "do for [i=1:50000] { print 'xxxxxxxxxxxxxxxxxxxxxxxx' }";
    // The check after the loop picks the fourth entry by its index, so a case added before it
    // would change what that check runs.
    const Outcome cases[] = {
        {"a gnuplot that carried out its last call well", plot_book({"print 1"}), "", 0, {}, {"B2"}},
        {"gnuplot dies after the last call: no display for wxt",
         plot_book({"set terminal wxt", "plot sin(x)"}),
         "DISPLAY=:4093",
         1,
         {"B3: gnuplot has ended after this call: exit status 1; Failed to initialize wxWidgets."},
         {}},
        {"the last command ends gnuplot with a status",
         plot_book({"print 1", "exit status 3"}),
         "",
         1,
         {"B3: gnuplot has ended after this call: exit status 3; 1"},
         {"korvel-sheet-mark"}},
        {"an error followed by more than 1 MiB of output in one call",
         "p,\"=PlotCreate()\"\nc,\"=PlotCommand(B1,\"\"print foo\n" + print_1200k + "\"\")\"\n",
         "",
         1,
         {},
         {}},
        {"an error after print output on the same line",
         plot_book({"system 'printf abc >&2'; print foo"}),
         "",
         1,
         {"B2: gnuplot: line 0: undefined variable: foo"},
         {}},
    };
    for (const Outcome& c : cases) {
        write_file(path("book.csv"), c.book);
        const RunResult r = run("book.csv", KORVEL_SHEET_PROGRAM, c.environment);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.err.substr(0, 2000);
        for (const std::string& line : c.said)
            EXPECT_NE(r.err.find("korvel-sheet: book.csv: " + line + "\n"), std::string::npos)
                << c.what << ": " << line << "\n"
                << r.err.substr(0, 2000);
        for (const std::string& text : c.not_said)
            EXPECT_EQ(r.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << r.err.substr(0, 2000);
    }
    // The error that came first in the call is still said, or its loss is.
    write_file(path("book.csv"), cases[3].book);
    // Two outcomes are allowed: foo is named, or the output limit is. The case's list of lines
    // cannot express a choice, so it is empty there and the check is made here on a second run.
    const RunResult r = run("book.csv");
    EXPECT_TRUE(r.err.find("B2: gnuplot: line 0: undefined variable: foo\n") != std::string::npos ||
                r.err.find("B2: gnuplot wrote more than the 1 MiB") != std::string::npos)
        << r.err.substr(0, 2000);
}

TEST_F(RunOutcome, NamesEachCauseOnceWhereItLies) {
    const std::string plot_data = "p,\"=PlotCreate()\"\nd,\"=PlotCommand(B1,\"\"plot '-' using 1:2\"\")\"\n";
    // What stands above these rows decides where they land. After five rows they are rows 6 to 9,
    // with abc in C7; the second case pads with three blank rows, so they are rows 7 to 10 and the
    // error value sits in C10. Adding a row shifts both the ranges and the expected messages.
    const std::string rows = "1,,1\n2,,abc\n3,,3\n4,,#DIV/0!\n";
    // In the first case C6:C9 holds a text and an error value, and the message names the first of
    // them, C7. B4 and B5 read B3, so they point back to it instead of repeating the failure text
    // they show.
    const Outcome cases[] = {
        {"a text inside a PlotVec range, and the cells after it",
         plot_data + "v,\"=PlotVec(B2,,A6:A9,C6:C9)\"\nw,=B3\nx,\"=PlotCommand(B3,\"\"replot\"\")\"\n" + rows,
         "",
         1,
         {"B3: PlotVec: C7 holds the text \"abc\", not a number", "B4: fails because B3 fails",
          "B5: fails because B3 fails"},
         {"command failed", "not correct format"}},
        {"an error value inside a PlotVec range",
         plot_data + "v,\"=PlotVec(B2,,A9:A10,C9:C10)\"\n,\n,\n,\n" + rows,
         "",
         1,
         {"B3: PlotVec: C10 holds #DIV/0!, not a number"},
         {}},
        {"ranges of two lengths",
         plot_data + "v,\"=PlotVec(B2,,A6:A9,A6:A8)\"\nw,=B3\n,\n" + rows,
         "",
         1,
         {"B3: PlotVec: vec1 (A6:A9) has 4 values and vec2 (A6:A8) has 3, not the same size",
          "B4: fails because B3 fails"},
         {"#Err: vec1"}},
        {"an unknown function inside a call",
         "p,\"=PlotCreate()\"\nd,\"=PlotCommand(B1,SINN(2))\"\n",
         "",
         1,
         {"B2: unknown function SINN (it gives #NAME?, and the cell shows command failed)"},
         {}},
        {"an unknown function as the whole formula",
         "p,=SINN(2)\n",
         "",
         1,
         {"B1: unknown function SINN (the cell shows #NAME?)"},
         {}},
        {"a picture with nowhere to go but standard output",
         plot_book({"set terminal pngcairo size 320,240", "set output '/nonexistent/a.png'", "plot sin(x)"}),
         "",
         1,
         {"B3: gnuplot: line 0: cannot open file; output not changed"},
         {"\x89PNG", "IEND"}},
        {"the runner's markers stay out of a PlotMessages cell",
         plot_book({"print 'hello'"}) + "m,=PlotMessages(B2)\n",
         "",
         0,
         {},
         {"korvel-sheet-mark"}},
    };
    for (const Outcome& c : cases) {
        write_file(path("book.csv"), c.book);
        const RunResult r = run("book.csv", KORVEL_SHEET_PROGRAM, c.environment);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.err;
        for (const std::string& line : c.said)
            EXPECT_NE(r.err.find("korvel-sheet: book.csv: " + line + "\n"), std::string::npos)
                << c.what << ": " << line << "\n"
                << r.err;
        // The grid still shows what the add-in returns.
        for (const std::string& text : c.not_said)
            EXPECT_EQ(r.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << r.err;
        // The grid is checked for each case as well: a PlotMessages cell puts gnuplot's own text
        // there, where a marker could slip through.
        EXPECT_EQ(r.out.find("korvel-sheet-mark"), std::string::npos) << c.what << "\n" << r.out;
    }
}

TEST_F(RunOutcome, SaysHowManyBytesOfAPictureWentToStandardOutput) {
    // Without a set output the PNG goes to gnuplot's standard output, and set print '-' sends the
    // word there too. The run has to tell the two apart: the text is passed on, the picture is
    // only counted.
    write_file(path("book.csv"),
               plot_book({"set terminal pngcairo size 320,240", "set print '-'; print 'said'", "plot sin(x)"}));
    const RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("\x89PNG"), std::string::npos);
    EXPECT_NE(r.err.find("said\n"), std::string::npos) << r.err;
    const size_t at = r.err.find("korvel-sheet: gnuplot wrote ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // 28 is the length of "korvel-sheet: gnuplot wrote ", so parsing starts at the number and must
    // move with that wording. If no number stands there strtol gives 0, which the next check
    // refuses.
    const long bytes = std::strtol(r.err.c_str() + at + 28, nullptr, 10);
    EXPECT_GT(bytes, 1000) << r.err;
    EXPECT_NE(r.err.find("bytes of a picture to standard output", at), std::string::npos) << r.err;
}

// The comma inside the unquoted call ends the field, which cuts the formula into =PlotCommand(B1
// and a field that begins with a quote. The first row's call has no comma, so the message must
// name the second.
TEST_F(RunOutcome, AnUnquotedFormulaIsToldToBeQuotedWhole) {
    write_file(path("book.csv"), "p,=PlotCreate()\nc,=PlotCommand(B1,\"plot sin(x)\")\n");
    const RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("book.csv: line 2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("quote the whole formula"), std::string::npos) << r.err;
    // A quoted field's own stray quote keeps the hint about doubled quotes.
    write_file(path("book.csv"), "p,\"a\"b\n");
    EXPECT_NE(run("book.csv").err.find("written twice"), std::string::npos);
}

// The plot in column A goes wrong in its second call, at A3, and the one in column B in its first,
// at B2, so swapped streams or a shifted call count would name a wrong cell.
TEST_F(RunOutcome, MessagesOfPlotsDrawnSideBySideStayWithTheirCells) {
    // Two plots whose calls alternate; each gnuplot's error belongs to the
    // cell that sent it, though both are read only at the end.
    write_file(path("book.csv"),
               "\"=PlotCreate()\",\"=PlotCreate()\"\n"
               "\"=PlotCommand(A1,\"\"print 1\"\")\",\"=PlotCommand(B1,\"\"print nope_b\"\")\"\n"
               "\"=PlotCommand(A2,\"\"print nope_a\"\")\",\"=PlotCommand(B2,\"\"print 2\"\")\"\n");
    const RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("book.csv: A3: gnuplot: line 0: undefined variable: nope_a\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("book.csv: B2: gnuplot: line 0: undefined variable: nope_b\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("korvel-sheet-mark"), std::string::npos) << r.err;
}

TEST_F(RunOutcome, TheTemporaryFolderIsLeftAsItWas) {
    // The file mine is there before the run, so the test notices a cleanup that removes too much
    // as well as one that leaves something.
    ASSERT_EQ(std::system(("mkdir '" + path("scratch") + "' && touch '" + path("scratch/mine") + "'").c_str()), 0);
    write_file(path("book.csv"),
               plot_book({"set terminal pngcairo size 320,240", "set output 'a.png'", "plot sin(x)", "unset output"}));
    const RunResult r = run("--temp scratch book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    korvel_test::expect_plot_png(path("a.png"), 320, 240);
    std::string left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path("scratch")))
        left += entry.path().filename().string() + " ";
    // The walk enters subfolders, so a file or folder left at any depth adds a name and breaks the
    // match.
    EXPECT_EQ(left, "mine ");
}
