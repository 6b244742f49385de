// korvel-sheet as a user runs it: the real program, the real add-in, real
// gnuplot, each run in a private folder (its own TMPDIR, so value queries of
// parallel tests never share an exchange file).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/text_file.h"

namespace {

using korvel_test::read_text_file;
using korvel_test::write_text_file;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct RunResult {
    int exit_code = -1;  // -1: ended by a signal
    std::string out, err;
};

class SheetProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel-sheet-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        folder_ = tmpl;
        ASSERT_EQ(mkdir((folder_ + "/tmp").c_str(), 0700), 0);
    }
    void TearDown() override {
        if (!HasFailure()) std::system(("rm -rf '" + folder_ + "'").c_str());
        else std::fprintf(stderr, "kept %s for inspection\n", folder_.c_str());
    }

    // Runs the program in the private folder with the given arguments.
    RunResult run(const std::string& args, const std::string& program = KORVEL_SHEET_PROGRAM) {
        std::string command = "cd '" + folder_ + "' && TMPDIR='" + folder_ + "/tmp' '" + program + "' " + args +
                              " >out.csv 2>err.txt";
        int status = std::system(command.c_str());
        RunResult r;
        if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
        r.out = read_text_file(folder_ + "/out.csv");
        r.err = read_text_file(folder_ + "/err.txt");
        return r;
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

// A real picture: a PNG that ImageMagick decodes whole, of the size the
// workbook asked for, with more than a handful of colours (an empty canvas
// has one or two).
void expect_plot_png(const std::string& file, int width, int height) {
    std::string bytes = read_text_file(file);
    ASSERT_GT(bytes.size(), 8u) << file << " is missing or empty";
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << file;
    std::string command = "identify -format '%w %h %k' '" + file + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    int w = 0, h = 0, colours = 0;
    ASSERT_EQ(std::sscanf(std::string(buf, n).c_str(), "%d %d %d", &w, &h, &colours), 3) << buf;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_GT(colours, 16) << file << " looks blank";
}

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
        std::string expected = read_text_file(std::string(KORVEL_SHEET_GOLDEN_DIR "/") + c.workbook + ".csv");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(r.out, replace_all(expected, "@FOLDER@", folder_ + "/"));
        expect_plot_png(path(c.picture), 640, 480);
    }
    // The data file the second workbook wrote holds its 21 rows of three columns.
    std::string data = read_text_file(path("series.dat"));
    EXPECT_EQ(data.rfind("0.000000 84.600000 85.000000", 0), 0u) << data;
    EXPECT_NE(data.find("\n20.000000 27.400000 26.250000"), std::string::npos) << data;
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 21) << data;
}

TEST_F(SheetProgram, CallsEveryWorksheetFunction) {
    // One plot through all eight functions, then moved to a permanent key and
    // removed; the last cell still holds a handle of the old key.
    write_text_file(path("all.csv"),
                    "=PlotCreate(\"All\"),\"=PlotCommand(A1,\"\"set terminal unknown\"\")\",=PlotCurrentDir(B1),"
                    "\"=PlotCommand(B1,\"\"plot '-' with lines\"\")\",\"=PlotVec(D1,,A3:A5)\","
                    "\"=PlotCommand(E1,\"\"mouse_x_a=1;mouse_y_a=1;mouse_x_b=2;mouse_y_b=2\"\")\","
                    "\"=PlotCommand_arrow(F1,2,\"\"nohead\"\")\",\"=PlotCommand_label(G1,1,\"\"pt\"\")\","
                    "\"=PlotPermanent(H1,\"\"Kept\"\")\",=PlotRemove(I1),\"=PlotCommand(H1,\"\"x\"\")\"\n"
                    "\n1\n2\n3\n");
    RunResult r = run("all.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "All@A1_896@0,All@A1_896@1," + folder_ + "/,All@A1_896@2,All@A1_896@3,All@A1_896@4,"
                     "All@A1_896@5,All@A1_896@6,Kept@VBA_1@0,Kept@VBA_1@0 removed,"
                     "#Err: can't find Plot: All@A1_896@6\n\n1\n2\n3\n");
}

TEST_F(SheetProgram, EmptyCellsInRangesBecomeGapsAndSmallValuesKeepTheirDigits) {
    // A range with room left for more rows, one empty cell inside the data
    // and a value that six decimals would turn into zero.
    write_text_file(path("gaps.csv"),
                    "=PlotCreate(\"Gaps\"),\"=PlotCommand(A1,\"\"set terminal unknown\"\")\","
                    "\"=PlotVec(B1,\"\"gaps.dat\"\",A3:A8,B3:B8)\"\n"
                    "\n1,10\n2,\n3,30\n4,0.00000015\n");
    RunResult r = run("gaps.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Gaps@A1_896@0,Gaps@A1_896@1,Gaps@A1_896@2\n\n1,10\n2,\n3,30\n4,0.00000015\n") << r.err;
    EXPECT_EQ(read_text_file(path("gaps.dat")),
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

TEST_F(SheetProgram, ReportsBadWorkbooksNamingTheCell) {
    struct Case {
        const char* csv;
        int exit_code;
        const char* message;
        const char* grid;
    } cases[] = {
        {"=PlotCreate(),\"=NoSuchPlot(A1,1)\"\n", 1, "book.csv: B1: unknown function NoSuchPlot (the cell shows #NAME?)",
         "Plot@A1_896@0,#NAME?\n"},
        {"=plotcreate(),\"=PLOTCOMMAND(A1,\"\"set grid\"\")\"\n", 0, "", "Plot@A1_896@0,Plot@A1_896@1\n"},
        {"x,\"=PlotCommand(B2,\"\"set grid\"\")\"\n,=PlotCommand(B1)\n", 2,
         "book.csv: B1: circular reference: B1 -> B2 -> B1", ""},
        {"=PlotCreate(\n", 2, "book.csv: A1: syntax error in =PlotCreate(", ""},
        {"\"unclosed\n", 2, "book.csv: line 1: a quoted field is never closed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        write_text_file(path("book.csv"), c.csv);
        RunResult r = run("book.csv");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.grid);
    }
}

TEST_F(SheetProgram, FailsCleanlyWithoutFileOrAddin) {
    RunResult r = run("absent.csv");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("korvel-sheet: absent.csv: cannot open absent.csv"), std::string::npos) << r.err;

    write_text_file(path("book.csv"), "=PlotCreate()\n");
    write_text_file(path("not-a-library.so"), "just text\n");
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
    write_text_file(path("lib/libkorvel.so"), "not a library\n");
    write_text_file(path("book.csv"), "=PlotCreate()\n");
    RunResult r = run("book.csv", path("bin/korvel-sheet"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(folder_ + "/bin/../lib/libkorvel.so: the add-in will not load"), std::string::npos) << r.err;

    ASSERT_EQ(std::system(("cp '" KORVEL_LIBRARY "' '" + path("lib/libkorvel.so") + "'").c_str()), 0);
    r = run("book.csv", path("bin/korvel-sheet"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Plot@A1_896@0\n");
}
