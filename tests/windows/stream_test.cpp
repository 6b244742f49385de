// The exact bytes the XLL sends through _popen's text-mode pipe on Windows:
// the golden command streams (kept with LF line ends in tests/golden) with
// every line end as CR LF, and the exchange-file path of the value queries
// with every backslash doubled inside its double quotes.
#include "tests/support/row_reference.h"
#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
namespace fs = std::filesystem;
using korvel_win::crlf;
using korvel_win::golden;
using xlhost::Value;

namespace {

// The file key 5's binding in the log names, as the binding quotes it.
std::string bound_script(const std::string& log) {
    const std::string bind = "bind 5 load '";
    const std::size_t from = log.find(bind);
    const std::size_t end = from == std::string::npos ? from : log.find("'\r\n", from);
    return end == std::string::npos ? std::string() : log.substr(from + bind.size(), end - from - bind.size());
}

}  // namespace

TEST_P(AddinTest, CommandStreamMatchesTheGoldenOneWithCrLf) {
    // The folder text of the golden files: every character that needs care
    // in gnuplot quoting.
    set_text(korvel_win::set_path_temp_symbol, "/korvel-golden/O'Brien \"q\"\\/");
    std::string h = call_text("PlotCreate");
    for (const char* command : {"set xrange [0:10]", "", "plot sin(x) title \"a\\\"b\""}) {
        h = call_text("PlotCommand", {Value::text(h), Value::text(command)});
    }
    unload();
    // Key 5's binding names the script written at load, whatever folder
    // was set since; the golden files name it in their own folder text.
    std::string log = standin().log();
    const std::string script = bound_script(log);
    ASSERT_FALSE(script.empty()) << log;
    EXPECT_EQ(korvel_win::read_file(script), crlf(golden("mouse_keep_1.gnu")));
    log.replace(log.find(script), script.size(), "/korvel-golden/at load O''Brien \"q\"\\/mouse_keep_1.gnu");
    EXPECT_EQ(log, crlf(golden("startup_300x200.txt") + golden("commands.txt")));
}

TEST_P(AddinTest, StartupSizeAndDataRowsCarryCrLf) {
    std::string h =
        call_text("PlotCreate", {Value::text("Plot"), Value::missing(), Value::number(640), Value::number(480)});
    h = call_text("PlotCommand", {Value::text(h), Value::text("plot '-'")});
    h = call_text("PlotVec",
                  {Value::text(h), Value::missing(), Value::number_column({1, 2}), Value::number_column({10, 20.5})});
    unload();
    const std::string log = standin().log();
    EXPECT_NE(log.find("set terminal wxt 0 size 640,480\r\nbind 5 load '"), std::string::npos) << log;
    EXPECT_NE(log.find(crlf(golden("vectors.txt").substr(0, golden("vectors.txt").find("e\n") + 2))), std::string::npos)
        << log;
    EXPECT_TRUE(korvel_win::only_crlf(log)) << log;
}

// Data rows as on every platform: the golden rows (values below 0.001 in
// "%e", empty cells and #N/A as nan) with CR LF, inline and in a data file.
TEST_P(AddinTest, DataRowsWriteSmallValuesAndGapsAsOnLinux) {
    const std::vector<std::vector<double>> c = korvel_test::data_rows_columns();
    std::vector<Value> holes;
    for (std::size_t i = 0; i < c[2].size(); ++i) {
        holes.push_back(i % 2 == 0 ? Value::number(c[2][i]) : i % 4 == 1 ? Value::nil() : Value::error(42));
    }
    std::string h = call_text("PlotCreate");
    h = call_text("PlotCommand", {Value::text(h), Value::text("cd '" + scratch().folder() + "'")});
    h = call_text("PlotCommand", {Value::text(h), Value::text("plot '-'")});
    const std::vector<Value> columns = {Value::number_column(c[0]), Value::number_column(c[1]), Value::column(holes)};
    for (const Value& file : {Value::missing(), Value::text("rows.dat")}) {
        std::vector<Value> args = {Value::text(h), file};
        args.insert(args.end(), columns.begin(), columns.end());
        h = call_text("PlotVec", args);
        EXPECT_EQ(h.rfind("Plot@", 0), 0u) << h;
    }
    unload();
    const std::string rows = golden("data_rows.txt");
    EXPECT_NE(standin().log().find(crlf(rows)), std::string::npos) << standin().log();
    EXPECT_EQ(korvel_win::read_file(scratch().path() / "rows.dat"), crlf(rows.substr(0, rows.size() - 2)));
}

// The temporary folder is a real Windows folder whose text also holds two
// adjacent backslashes: the file of inline data that a plot loads lies in
// the plot's folder inside it, named in single quotes as it stands, and the
// stand-in finds and reads it. The key-5 binding still names the script
// written at load, not a file of that name in the folder set since.
TEST_P(AddinTest, InlineDataIsLoadedFromATempFolderWithBackslashes) {
    fs::create_directories(scratch().path() / "a" / "b");
    const std::string temp = scratch().folder() + "a\\\\b\\";
    set_text(korvel_win::set_path_temp_symbol, temp);
    std::string h = call_text("PlotCreate");
    EXPECT_EQ(call_text("PlotCurrentDir", {Value::text(h)}), fs::current_path().string() + "\\");
    h = call_text("PlotCommand", {Value::text(h), Value::text("plot '-' title 'loaded'")});
    h = call_text("PlotVec", {Value::text(h), Value::missing(), Value::number_column({1.5, 2})});
    EXPECT_EQ(h.rfind("Plot@", 0), 0u) << h;
    unload();
    const std::string log = standin().log();
    EXPECT_NE(log.find("plot '-' title 'loaded'\r\n1.500000 \r\n2.000000 \r\ne\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nload '"), std::string::npos) << log;  // the stand-in logs what it loaded instead
    EXPECT_NE(bound_script(log), "") << log;
    EXPECT_EQ(log.find("bind 5 load '" + temp + "mouse_keep_1.gnu'\r\n"), std::string::npos) << log;
    EXPECT_TRUE(korvel_win::only_crlf(log)) << log;
}

// Each gnuplot holds only its own pipe: removing the first of two plots ends
// its gnuplot (the close waits for that) while the second one goes on, so
// the second was not handed the first one's pipe when it started.
TEST_P(AddinTest, RemovingOnePlotEndsOnlyItsOwnGnuplot) {
    const fs::path first_log = scratch().path() / "first.log";
    const fs::path second_log = scratch().path() / "second.log";
    korvel_win::set_environment("KORVEL_STANDIN_LOG", first_log.string());
    const std::string first = call_text("PlotCreate");
    host().set_caller(xlhost::Caller::cell(0x12345678, 0, 1));
    korvel_win::set_environment("KORVEL_STANDIN_LOG", second_log.string());
    const std::string second = call_text("PlotCreate");
    EXPECT_EQ(call_text("PlotRemove", {Value::text(first)}), first + " removed");
    const std::string after_first = call_text("PlotCommand", {Value::text(second), Value::text("plot 2")});
    EXPECT_EQ(korvel_win::read_file(first_log).find("plot 2"), std::string::npos);
    unload();
    EXPECT_NE(korvel_win::read_file(second_log).find("plot 2\r\n"), std::string::npos);
    EXPECT_EQ(after_first.substr(after_first.rfind('@')), "@1");
}
