#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/text_file.h"
#include "tools/korvel-sheet/sheet_runner.h"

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
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {}, {"--recalc"}, {"--recalc", "-1", "b.csv"}, {"--recalc", "x", "b.csv"}, {"--recalc", "2x", "b.csv"},
             {"--recalc", "99999999999", "b.csv"}, {"--addin", "", "b.csv"}, {"--bogus", "b.csv"}, {"a.csv", "b.csv"}})
        EXPECT_THROW(parse_options(bad), std::invalid_argument) << (bad.empty() ? "" : bad[0]);
}

namespace {

// A private folder holding one workbook file per test.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel-sheet-runner-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        folder_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string write(const std::string& csv) {
        std::string path = folder_ + "/book.csv";
        korvel_test::write_text_file(path, csv);
        return path;
    }

    // Runs with a loader that offers one function, Hello, returning "hi"
    // (or that fails to load when `loads` is false).
    int run(const std::string& path, bool loads = true) {
        RunOptions o;
        o.workbook_path = path;
        loader_called_ = false;
        AddinLoader loader = [&](const std::string& addin) {
            loader_called_ = true;
            EXPECT_EQ(addin, "/default/libkorvel.so");
            if (!loads) throw std::runtime_error("cannot open shared object file");
            LoadedAddin a;
            a.functions.find = [](const std::string& n) -> std::optional<std::string> {
                if (n == "Hello" || n == "hello") return std::string("Hello");
                return std::nullopt;
            };
            a.functions.call = [](const std::string&, const std::vector<ArgValue>&, const CellAddress&) {
                return CellValue::make_text("hi");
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
    EXPECT_EQ(run(write("=hello(),\"a, b\",3.0\n")), exit_ok);
    EXPECT_EQ(out_.str(), "hi,\"a, b\",3.0\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(RunnerTest, ReportsEachFailureNamingTheCell) {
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
        {"=Hello(,\n=Hello(\"x)\n", true, exit_not_run, false, {"A1: syntax error in =Hello(", "A2: syntax error in "}, nullptr},
        {"=Hello(B1),=Hello(A1)\n", true, exit_not_run, false, {"A1: circular reference: A1 -> B1 -> A1"}, nullptr},
        {"=Hello()\n", false, exit_not_run, true, {"/default/libkorvel.so: the add-in will not load: cannot open"}, nullptr},
        {"=Hello(),=Nope(A1)\n", true, exit_cell_errors, true, {"B1: unknown function Nope (the cell shows #NAME?)"},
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
