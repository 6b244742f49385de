// korvel-sheet as a user runs it: the real program, the real add-in, real
// gnuplot, each run in a private folder (its own TMPDIR, so value queries of
// parallel tests never share an exchange file).

#include <unistd.h>

#include <algorithm>

#include "tests/sheet/sheet_program.h"

namespace {

using korvel_test::expect_plot_png;
using korvel_test::read_file;
using korvel_test::replace_all;
using korvel_test::RunResult;
using korvel_test::SheetProgram;
using korvel_test::write_file;

}  // namespace

TEST_F(SheetProgram, RunsEachExampleToItsGridAndPicture) {
    struct Case {
        const char* workbook;
        const char* picture;
    } cases[] = {{"sine", "sine.png"}, {"series", "series.png"}, {"annotated", "annotated.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workbook);
        RunResult r = run(std::string("'" KORVEL_EXAMPLES_DIR "/") + c.workbook + ".csv'");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::string expected = read_file(std::string(KORVEL_SHEET_GOLDEN_DIR "/") + c.workbook + ".csv");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(r.out, replace_all(expected, "@FOLDER@", folder_ + "/"));
        expect_plot_png(path(c.picture), 640, 480);
    }
    // The data file the second workbook wrote holds its 21 rows of three columns.
    std::string data = read_file(path("series.dat"));
    EXPECT_EQ(data.rfind("0.000000 84.600000 85.000000", 0), 0u) << data;
    EXPECT_NE(data.find("\n20.000000 27.400000 26.253440"), std::string::npos) << data;
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 21) << data;
}

TEST_F(SheetProgram, CallsEveryWorksheetFunction) {
    // One plot through all eight functions, then moved to a permanent key and
    // removed; the last cell still holds a handle of the old key, and fails.
    write_file(path("all.csv"),
               "=PlotCreate(\"All\"),\"=PlotCommand(A1,\"\"set terminal unknown\"\")\",=PlotCurrentDir(B1),"
               "\"=PlotCommand(B1,\"\"plot '-' with lines\"\")\",\"=PlotVec(D1,,A3:A5)\","
               "\"=PlotCommand(E1,\"\"mouse_x_a=1;mouse_y_a=1;mouse_x_b=2;mouse_y_b=2\"\")\","
               "\"=PlotCommand_arrow(F1,2,\"\"nohead\"\")\",\"=PlotCommand_label(G1,1,\"\"pt\"\")\","
               "\"=PlotPermanent(H1,\"\"Kept\"\")\",=PlotRemove(I1),\"=PlotCommand(H1,\"\"x\"\")\"\n"
               "\n1\n2\n3\n");
    RunResult r = run("all.csv");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("korvel-sheet: all.csv: K1: #Err: can't find Plot: All@A1_896@6\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "All@A1_896@0,All@A1_896@1," + folder_ +
                         "/,All@A1_896@2,All@A1_896@3,All@A1_896@4,"
                         "All@A1_896@5,All@A1_896@6,Kept@VBA_1@0,Kept@VBA_1@0 removed,"
                         "#Err: can't find Plot: All@A1_896@6\n\n1\n2\n3\n");
}

TEST_F(SheetProgram, EmptyCellsInRangesBecomeGapsAndSmallValuesKeepTheirDigits) {
    // A range with room left for more rows, one empty cell inside the data
    // and a value that six decimals would turn into zero.
    write_file(path("gaps.csv"),
               "=PlotCreate(\"Gaps\"),\"=PlotCommand(A1,\"\"set terminal unknown\"\")\","
               "\"=PlotVec(B1,\"\"gaps.dat\"\",A3:A8,B3:B8)\"\n"
               "\n1,10\n2,\n3,30\n4,0.00000015\n");
    RunResult r = run("gaps.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Gaps@A1_896@0,Gaps@A1_896@1,Gaps@A1_896@2\n\n1,10\n2,\n3,30\n4,0.00000015\n") << r.err;
    EXPECT_EQ(read_file(path("gaps.dat")),
              "1.000000 10.000000 \n2.000000 nan \n3.000000 30.000000 \n4.000000 1.500000e-07 \nnan nan \n"
              "nan nan \n");
}

TEST_F(SheetProgram, RecalculationAdvancesVersions) {
    RunResult r = run("--recalc 2 '" KORVEL_EXAMPLES_DIR "/sine.csv'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Seven formulas per pass: the third pass starts at version 14.
    EXPECT_NE(r.out.find("plot,Sine@B2_896@14\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("close file,Sine@B2_896@20\n"), std::string::npos) << r.out;
    expect_plot_png(path("sine.png"), 640, 480);
}

TEST_F(SheetProgram, AnEditRecalculatesWhatDependsOnItAndNothingElse) {
    // The data file's PlotVec and what follows its handle are calculated
    // again; the commands above it and beside it keep their versions.
    write_file(path("book.csv"),
               "=PlotCreate(\"E\"),\"=PlotCommand(A1,\"\"set terminal unknown\"\")\","
               "\"=PlotVec(B1,\"\"data.dat\"\",A3:A5)\",\"=PlotCommand(C1,\"\"plot 'data.dat'\"\")\","
               "\"=PlotCommand(B1,\"\"set grid\"\")\",=SUM(A3:A5)\n"
               "\n1\n2\n3\n");
    RunResult r = run("--edit A4=20 --edit=book!B5=note book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "E@A1_896@0,E@A1_896@1,E@A1_896@5,E@A1_896@6,E@A1_896@4,24\n\n1\n20\n3,note\n");
    EXPECT_EQ(read_file(path("data.dat")), "1.000000 \n20.000000 \n3.000000 \n");

    // Formulas put in by edits are calculated, each after the cells it reads.
    r = run("--edit 'C4==D4+1' --edit 'D4==F1*2' book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "E@A1_896@0,E@A1_896@1,E@A1_896@2,E@A1_896@3,E@A1_896@4,6\n\n1\n2,,13,12\n3\n") << r.err;

    // An edit Excel would refuse stops the run before anything is calculated.
    struct Refused {
        const char* edit;
        const char* says;
    };
    for (const Refused& c : {Refused{"A4", "--edit A4: write it as CELL=VALUE"},
                             Refused{"Other!A4=1", "--edit Other!A4=1: no sheet named Other"},
                             Refused{"'A4==SUM('", "--edit A4==SUM(: syntax error in =SUM("},
                             Refused{"'A3==F1'", "after --edit: F1: circular reference: F1 -> A3 -> F1"}}) {
        r = run(std::string("--edit ") + c.edit + " book.csv");
        EXPECT_EQ(r.exit_code, 2) << c.edit;
        EXPECT_EQ(r.out, "") << c.edit;
        EXPECT_NE(r.err.find(std::string("korvel-sheet: book.csv: ") + c.says), std::string::npos) << r.err;
    }
    EXPECT_NE(run("--help").out.find("--edit CELL=VALUE"), std::string::npos);
}

TEST_F(SheetProgram, ReportsBadWorkbooksNamingTheCell) {
    struct Case {
        const char* csv;
        int exit_code;
        const char* message;
        const char* grid;
    } cases[] = {
        {"=PlotCreate(),\"=NoSuchPlot(A1,1)\"\n", 1,
         "book.csv: B1: unknown function NoSuchPlot (the cell shows #NAME?)", "Plot@A1_896@0,#NAME?\n"},
        {"=plotcreate(),\"=PLOTCOMMAND(A1,\"\"set grid\"\")\"\n", 0, "", "Plot@A1_896@0,Plot@A1_896@1\n"},
        {"x,\"=PlotCommand(B2,\"\"set grid\"\")\"\n,=PlotCommand(B1)\n", 2,
         "book.csv: B1: circular reference: B1 -> B2 -> B1", ""},
        {"=PlotCreate(\n", 2, "book.csv: A1: syntax error in =PlotCreate(", ""},
        {"\"unclosed\n", 2, "book.csv: line 1: a quoted field is never closed", ""},
        // A cell that shows an error text names it and fails the run.
        {"\"=PlotCommand(\"\"Gone@A9_896@3\"\",\"\"set grid\"\")\"\n", 1,
         "korvel-sheet: book.csv: A1: #Err: can't find Plot: Gone@A9_896@3\n",
         "#Err: can't find Plot: Gone@A9_896@3\n"},
        // #N/A is a gap on purpose.
        {"=PlotCreate(),=NA()\n", 0, "", "Plot@A1_896@0,#N/A\n"},
        {"x|=PlotCreate()\n", 2, "book.csv: line 1 looks separated by '|'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        write_file(path("book.csv"), c.csv);
        RunResult r = run("book.csv");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.grid);
    }
}

TEST_F(SheetProgram, ALongChainIntoALoopIsNamedByItsLoop) {
    // A1 = A2, ..., A200000 = B1, and B1 and B2 read each other.
    const int length = 200000;
    std::string csv;
    for (int row = 1; row <= length; ++row) {
        csv += row < length ? "=A" + std::to_string(row + 1) : std::string("=B1");
        csv += row == 1 ? ",=B2\n" : row == 2 ? ",=B1\n" : "\n";
    }
    write_file(path("chain.csv"), csv);
    RunResult r = run("chain.csv");
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.err, "korvel-sheet: chain.csv: B1: circular reference: B1 -> B2 -> B1\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(SheetProgram, FailsCleanlyWithoutFileOrAddin) {
    RunResult r = run("absent.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("korvel-sheet: absent.csv: cannot open absent.csv"), std::string::npos) << r.err;

    write_file(path("book.csv"), "=PlotCreate()\n");
    write_file(path("not-a-library.so"), "just text\n");
    for (const std::string& addin : {path("missing.so"), path("not-a-library.so"), path("book.csv")}) {
        r = run("--addin '" + addin + "' book.csv");
        EXPECT_EQ(r.exit_code, 2) << addin;
        EXPECT_NE(r.err.find(addin + ": the add-in will not load"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    r = run("--recalc many book.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("usage: korvel-sheet"), std::string::npos);
}

TEST_F(SheetProgram, InstalledProgramLoadsTheLibraryBesideIt) {
    // bin/korvel-sheet with lib/libkorvel.so beside it, as an install lays
    // them out. A library there that cannot load proves which one was tried.
    ASSERT_EQ(mkdir(path("bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("lib").c_str(), 0755), 0);
    ASSERT_EQ(std::system(("cp '" KORVEL_SHEET_PROGRAM "' '" + path("bin") + "/'").c_str()), 0);
    write_file(path("lib/libkorvel.so"), "not a library\n");
    write_file(path("book.csv"), "=PlotCreate()\n");
    RunResult r = run("book.csv", path("bin/korvel-sheet"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(folder_ + "/bin/../lib/libkorvel.so: the add-in will not load"), std::string::npos) << r.err;

    ASSERT_EQ(std::system(("cp '" KORVEL_LIBRARY "' '" + path("lib/libkorvel.so") + "'").c_str()), 0);
    r = run("book.csv", path("bin/korvel-sheet"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Plot@A1_896@0\n");
}

TEST_F(SheetProgram, KeepsGnuplotsOutputOffTheCsv) {
    // A picture with no output file, and print to '-': both go to gnuplot's
    // standard output; the runner copies its text to the standard error and
    // counts the picture's bytes.
    write_file(path("book.csv"),
               "=PlotCreate(),\"=PlotCommand(A1,\"\"set terminal pngcairo size 320,240\"\")\","
               "\"=PlotCommand(B1,\"\"set print '-'; print 'said by gnuplot'\"\")\","
               "\"=PlotCommand(C1,\"\"plot sin(x)\"\")\"\n");
    RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Plot@A1_896@0,Plot@A1_896@1,Plot@A1_896@2,Plot@A1_896@3\n");
    EXPECT_NE(r.err.find("said by gnuplot"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\x89PNG"), std::string::npos);
    EXPECT_NE(r.err.find("bytes of a picture"), std::string::npos) << r.err;

    // With -o the grid goes to the file and nothing to standard output.
    r = run("-o grid.csv book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(path("grid.csv")), "Plot@A1_896@0,Plot@A1_896@1,Plot@A1_896@2,Plot@A1_896@3\n");
    EXPECT_NE(r.err.find("bytes of a picture"), std::string::npos) << r.err;
}

TEST_F(SheetProgram, CalculatesAParameterCellAndComputedColumns) {
    // The plot's range and title come from the parameter cells; x and y are
    // columns computed from them.
    std::string csv =
        "xmax,4\n"
        "name,parabola\n"
        "plot,\"=PlotCreate(\"\"Computed\"\",FALSE,400,300)\"\n"
        "terminal,\"=PlotCommand(B3,\"\"set terminal pngcairo size 400,300; set output 'computed.png'\"\")\"\n"
        "range,\"=PlotCommand(B4,\"\"set xrange [0:\"\"&B1&\"\"]; set title '\"\"&B2&\"\" up to "
        "\"\"&TEXT(B1^2,\"\"0.0\"\")&\"\"'\"\")\"\n"
        "plot,\"=PlotCommand(B5,\"\"plot '-' using 1:2 with linespoints\"\")\"\n"
        "data,\"=PlotVec(B6,,A10:A14,B10:B14)\"\n"
        "close,\"=PlotCommand(B7,\"\"unset output\"\")\"\n"
        "x,y\n";
    for (int i = 0; i < 5; ++i) csv += "=(ROW()-10)*$B$1/4,=A" + std::to_string(10 + i) + "^2\n";
    write_file(path("book.csv"), csv);
    RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("data,Computed@B3_896@4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n0,0\n1,1\n2,4\n3,9\n4,16\n"), std::string::npos) << r.out;
    expect_plot_png(path("computed.png"), 400, 300);
}

TEST_F(SheetProgram, RunsASemicolonWorkbookWithDecimalCommas) {
    write_file(path("book.csv"),
               "\xEF\xBB\xBFstep;0,5\r\n"
               "plot;=PlotCreate()\r\n"
               "\"range\";\"=PlotCommand(B2,\"\"set terminal unknown; set xrange [0:\"\"&B1*4&\"\"]\"\")\"\r\n"
               "check;=B1*4\r\n");
    RunResult r = run("book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "step,\"0,5\"\nplot,Plot@B2_896@0\nrange,Plot@B2_896@1\ncheck,2\n");
}

TEST_F(SheetProgram, FollowsCommandLineHabits) {
    RunResult r = run("--help");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("usage: korvel-sheet", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");

    r = run("--version");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("korvel-sheet 1.", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\ngnuplot: /"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", gnuplot 5."), std::string::npos) << r.out;
    r = run("--version", KORVEL_SHEET_PROGRAM, "PATH=/nonexistent");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("gnuplot: none found on PATH"), std::string::npos) << r.out;

    // A folder, or a file that cannot be read, is no workbook.
    ASSERT_EQ(mkdir(path("folder.csv").c_str(), 0755), 0);
    r = run("folder.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "korvel-sheet: folder.csv: folder.csv is a folder, not a workbook\n");
    EXPECT_EQ(r.out, "");

    write_file(path("book.csv"), "=PlotCreate()\n");
    r = run("-o book.csv book.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("the output would overwrite the workbook"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(path("book.csv")), "=PlotCreate()\n");
    r = run("-o no/such/folder/grid.csv book.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("cannot write no/such/folder/grid.csv"), std::string::npos) << r.err;

    // --temp: the add-in and gnuplot keep their files there, and the run
    // leaves nothing behind.
    ASSERT_EQ(mkdir(path("run-temp").c_str(), 0700), 0);
    write_file(path("temp.csv"), "=PlotCreate(),\"=PlotCommand(A1,\"\"print system('printenv TMPDIR')\"\")\"\n");
    r = run("-v --temp run-temp temp.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Plot@A1_896@0,Plot@A1_896@1\n");
    EXPECT_NE(r.err.find("B1: gnuplot: run-temp\n"), std::string::npos) << r.err;
    EXPECT_EQ(rmdir(path("run-temp").c_str()), 0) << "run-temp is not left empty";
    r = run("--temp absent-temp book.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "korvel-sheet: --temp absent-temp: no such folder\n");
}

TEST_F(SheetProgram, RefusesAnUnreadableWorkbook) {
    if (getuid() == 0) GTEST_SKIP() << "root reads any file, so an unreadable workbook cannot be made";
    write_file(path("locked.csv"), "=PlotCreate()\n");
    ASSERT_EQ(chmod(path("locked.csv").c_str(), 0), 0);
    RunResult r = run("locked.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("cannot open locked.csv: Permission denied"), std::string::npos) << r.err;
}

TEST_F(SheetProgram, ReportsGnuplotsMessagesUnderTheCellsThatCausedThem) {
    // Each workbook starts a plot in A1 that draws nowhere; B1 sends the line
    // under test. gnuplot runs in the test's folder, where d.dat lies.
    write_file(path("d.dat"), "1 2\n2 4.1\n3 5.9\n4 8.2\n");
    const std::string start = "=PlotCreate(),\"=PlotCommand(A1,\"\"set terminal unknown\"\")\",";
    auto command = [](const std::string& line) {
        return "\"=PlotCommand(B1,\"\"" + replace_all(line, "\"", "\"\"\"\"") + "\"\")\"";
    };
    const std::string fit = "f(x)=a*x+b; fit f(x) 'd.dat' via a,b";
    struct Case {
        const char* what;
        std::string row;
        const char* options;
        int exit_code;
        std::string err;  // standard error, whole
    } cases[] = {
        {"a clean run", command("plot sin(x)"), "", 0, ""},
        {"a typo", command("plot foo"), "", 1,
         "korvel-sheet: book.csv: C1: gnuplot: line 0: undefined variable: foo\n"},
        {"a typo that gnuplot echoes", command("set style data lines junk"), "", 1,
         "korvel-sheet: book.csv: C1: gnuplot> set style data lines junk\n"
         "korvel-sheet: book.csv: C1: gnuplot: line 0: unexpected or unrecognized token: junk\n"},
        {"... and its caret, with -v", command("set style data lines junk"), "-v", 1,
         "korvel-sheet: book.csv: C1: gnuplot> set style data lines junk\n"
         "korvel-sheet: book.csv: C1:                               ^\n"
         "korvel-sheet: book.csv: C1: gnuplot: line 0: unexpected or unrecognized token: junk\n"},
        {"an output folder that does not exist", command("set output 'no/such/folder/a.png'"), "", 1,
         "korvel-sheet: book.csv: C1: gnuplot> set output 'no/such/folder/a.png'\n"
         "korvel-sheet: book.csv: C1: gnuplot: line 0: cannot open file; output not changed\n"
         "korvel-sheet: book.csv: C1: gnuplot: system error: No such file or directory\n"},
        // gnuplot 5.4 warns of a missing data file and draws the rest; a plot
        // of nothing else then fails with "No data in plot".
        {"a missing data file beside a function", command("plot 'missing.dat', sin(x)"), "", 0,
         "korvel-sheet: book.csv: C1: gnuplot: line 0: warning: Cannot find or open file \"missing.dat\"\n"},
        {"a missing data file alone", command("plot 'missing.dat'"), "", 1,
         "korvel-sheet: book.csv: C1: gnuplot: line 0: warning: Cannot find or open file \"missing.dat\"\n"
         "korvel-sheet: book.csv: C1: gnuplot: line 0: No data in plot\n"},
        {"an NA() cell", command("plot sin(x)") + ",=NA()", "", 0, ""},
        {"an #Err: cell", "\"=PlotCommand(\"\"Gone@A9_896@3\"\",\"\"set grid\"\")\"", "", 1,
         "korvel-sheet: book.csv: C1: #Err: can't find Plot: Gone@A9_896@3\n"},
        {"fit's report", command(fit), "", 0, ""},
        {"print output", command("print 6*7"), "", 0, ""},
        {"print output, with -v", command("print 6*7"), "-v", 0, "korvel-sheet: book.csv: C1: gnuplot: 42\n"},
        // While gnuplot reads inline data or a datablock nothing is asked of
        // it (the question would become data): the plot's messages come under
        // the PlotVec that completes it, and the datablock holds its one line.
        {"a plot of inline data",
         command("plot '-' using 1:5") + ",\"=PlotVec(C1,,A3:A4,B3:B4)\",\"=PlotCommand(D1,\"\"$d << EOD\"\")\","
                                         "\"=PlotCommand(E1,\"\"1 2\"\")\",\"=PlotCommand(F1,\"\"EOD\"\")\","
                                         "\"=PlotCommand(G1,\"\"if (|$d| != 1) print block_grew\"\")\"\n\n1,1\n2,4",
         "", 1,
         "korvel-sheet: book.csv: D1: gnuplot: line 0: warning: Skipping data file with no valid points\n"
         "korvel-sheet: book.csv: D1: gnuplot> plot '-' using 1:5\n"
         "korvel-sheet: book.csv: D1: gnuplot: line 0: x range is invalid\n"},
        // The workbook's own PlotMessages cell still shows what was said.
        {"a typo and a PlotMessages cell", command("plot foo") + ",=PlotMessages(C1)", "", 1,
         "korvel-sheet: book.csv: C1: gnuplot: line 0: undefined variable: foo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("book.csv"), start + c.row + "\n");
        RunResult r = run(std::string(c.options) + " book.csv");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.rfind("Plot@A1_896@0,Plot@A1_896@1,", 0), 0u) << r.out;
    }
    // The last case's PlotMessages cell, D1.
    RunResult r = run("book.csv");
    EXPECT_NE(r.out.find(",Plot@A1_896@2,\"         line 0: undefined variable: foo\n"), std::string::npos) << r.out;

    // With -v, fit's report appears under its cell.
    write_file(path("book.csv"), start + command(fit) + "\n");
    r = run("-v book.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("korvel-sheet: book.csv: C1: gnuplot: Final set of parameters"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvel-sheet: book.csv: C1: gnuplot: a               = 2.04 "), std::string::npos) << r.err;
}

TEST_F(SheetProgram, RecalculationWaitsForGnuplotBeforeRewritingItsData) {
    // Each pass rewrites passes.dat, which the previous pass's plot reads
    // eight times over: a pass that does not wait for gnuplot rewrites it
    // under gnuplot's feet ("Skipping data file with no valid points").
    const int rows = 2000;
    std::string curves = "'passes.dat' using 1:2 with lines";
    for (int k = 2; k <= 8; ++k) curves += ", '' using 1:($2*" + std::to_string(k) + ") with lines";
    std::string csv =
        "=PlotCreate(\"Passes\"),"
        "\"=PlotCommand(A1,\"\"set terminal pngcairo size 320,240; set output 'passes.png'\"\")\","
        "\"=PlotVec(B1,\"\"passes.dat\"\",A3:A" +
        std::to_string(rows + 2) + ",B3:B" + std::to_string(rows + 2) +
        ")\","
        "\"=PlotCommand(C1,\"\"plot " +
        curves + "\"\")\"\n\n";
    for (int i = 0; i < rows; ++i) csv += "=ROW()/100,=SIN(A" + std::to_string(i + 3) + ")\n";
    write_file(path("passes.csv"), csv);
    for (int run_number = 0; run_number < 20; ++run_number) {
        SCOPED_TRACE(run_number);
        RunResult r = run("--recalc 3 passes.csv");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        // Only the last pass's grid: four formulas a pass, the fourth pass
        // starts at version 12.
        EXPECT_EQ(r.out.rfind("Passes@A1_896@12,Passes@A1_896@13,Passes@A1_896@14,Passes@A1_896@15\n", 0), 0u)
            << r.out.substr(0, 200);
        // gnuplot has drawn the picture whole before the run ended.
        expect_plot_png(path("passes.png"), 320, 240);
        if (HasFailure()) break;
    }
}
