// korvel::Gnuplot against the real gnuplot, through the built library's
// exports, as an outside program uses it.
#include <korvel/gnuplot.hpp>
#include <korvel/korvel.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

namespace fs = std::filesystem;
using korvel_test::TempFolder;

// A range with begin and end only: no size(), no random access.
struct Countdown {
    // The first value given: Countdown{3} yields 3, 2, 1, and Countdown{0} is empty.
    int from;
    struct iterator {
        int at;
        int operator*() const { return at; }
        iterator& operator++() {
            --at;
            return *this;
        }
        // Enough for a range-based for loop. There is no operator==, so code that needs one does
        // not compile with this range.
        bool operator!=(const iterator& other) const { return at != other.at; }
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;
    };
    iterator begin() const { return {from}; }
    // Zero is the end mark and is never yielded. A negative start would count away from it, so
    // from must be 0 or more.
    iterator end() const { return {0}; }
};

// The path stands in gnuplot's single quotes, where backslashes are plain characters but a quote
// in the path would end the text early.
std::string cd_line(const TempFolder& folder) {
    std::string path = folder.folder();
    return "cd '" + path + "'";
}

// gnuplot's sums over the first two columns of one inline block that send
// delivers; the sizes of all columns agree.
struct ColumnCase {
    const char* name;
    // Called right after a stats command that is waiting for inline data, so it must deliver
    // exactly one block.
    std::function<void(korvel::Gnuplot&)> send;
    std::vector<double> x, y;  // the same values, as doubles
};

// The values are all exact in binary, the floats included, so their sums can be compared with ==
// and need no tolerance.
std::vector<ColumnCase> column_cases() {
    return {
        {"vector<double>",
         [](korvel::Gnuplot& gp) {
             gp.send(std::vector<double>{1, 2, 3}, std::vector<double>{4.5, 5, 6});
         },
         {1, 2, 3},
         {4.5, 5, 6}},
        {"vector<float> and array<int, N>",
         [](korvel::Gnuplot& gp) {
             gp.send(std::vector<float>{0.5f, 1.5f}, std::array<int, 2>{7, -8});
         },
         {0.5, 1.5},
         {7, -8}},
        {"deque and list",
         [](korvel::Gnuplot& gp) {
             gp.send(std::deque<long>{10, 20, 30}, std::list<short>{1, 2, 3});
         },
         {10, 20, 30},
         {1, 2, 3}},
        {"C array and a range with begin/end only",
         [](korvel::Gnuplot& gp) {
             const double x[] = {3, 2, 1};
             // Mixes a container of known size with one whose length can only be found by walking
             // it.
             gp.send(x, Countdown{3});
         },
         {3, 2, 1},
         {3, 2, 1}},
        {"rows of pairs",
         [](korvel::Gnuplot& gp) {
             gp.send_rows(std::vector<std::pair<double, int>>{{1.25, 2}, {3, 4}});
         },
         {1.25, 3},
         {2, 4}},
        {"rows of tuples",
         [](korvel::Gnuplot& gp) {
             // The third element of each tuple is sent too, but stats reads only columns 1 and 2,
             // so x and y leave it out.
             gp.send_rows(std::list<std::tuple<int, float, double>>{{1, 2.f, 3.}, {4, 5.f, 6.}});
         },
         {1, 4},
         {2, 5}},
        {"rows of arrays",
         [](korvel::Gnuplot& gp) {
             gp.send_rows(std::deque<std::array<double, 2>>{{-1, 1}, {-2, 2}, {-3, 3}});
         },
         {-1, -2, -3},
         {1, 2, 3}},
    };
}

double sum(const std::vector<double>& values) {
    double total = 0;
    for (double v : values) total += v;
    return total;
}

TEST(Gnuplot, EveryColumnAndRowKindReachesGnuplotAsOneBlock) {
    // One session serves all the cases, so a block that was left open or ran over would spoil the
    // case after it.
    korvel::Gnuplot gp;
    for (const ColumnCase& c : column_cases()) {
        SCOPED_TRACE(c.name);
        // '-' makes gnuplot read the following lines as data up to the end mark. The command
        // therefore goes first, then the block, and only then the queries.
        gp << "stats '-' using 1:2 nooutput";
        c.send(gp);
        // The record count catches a lost or doubled row that the sums alone might miss, such as a
        // row of zeros.
        EXPECT_EQ(gp.number("STATS_records"), static_cast<double>(c.x.size()));
        EXPECT_EQ(gp.number("STATS_sum_x"), sum(c.x));
        EXPECT_EQ(gp.number("STATS_sum_y"), sum(c.y));
    }
    // The reason stays empty as long as gnuplot is running, so this shows that no case ended it.
    EXPECT_EQ(gp.end_reason(), "");
}

TEST(Gnuplot, SixteenColumnsReachGnuplotInlineAndInAFile) {
    TempFolder folder;
    korvel::Gnuplot gp;
    gp << cd_line(folder);
    std::array<std::vector<double>, 16> c;
    // Column i + 1 holds i and i + 100. The last column therefore holds 15 and 115, and its sum of
    // 130 can come from no other column.
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = {double(i), double(i) + 100};
    // std::apply spreads the array into 16 separate arguments, because send and send_file take
    // each column as a parameter of its own.
    auto send_all = [&](auto&& send) { std::apply([&](const auto&... column) { send(column...); }, c); };
    gp << "stats '-' using 16 nooutput";
    send_all([&](const auto&... column) { gp.send(column...); });
    EXPECT_EQ(gp.number("STATS_sum"), 15.0 + 115.0);

    // The relative name works for both sides because the cd above moved gnuplot and the folder
    // send_file writes to.
    send_all([&](const auto&... column) { gp.send_file("sixteen.dat", column...); });
    gp << "stats 'sixteen.dat' using 16 nooutput";
    EXPECT_EQ(gp.number("STATS_sum"), 15.0 + 115.0);
}

// Sizes that differ throw before anything is sent: the error names both.
TEST(Gnuplot, SizesThatDifferThrowNamingBoth) {
    korvel::Gnuplot gp;
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string expected;
    };
    // In each case column 1 sets the expected size, and the error names the column that departs
    // from it. An empty column counts as a size of 0.
    const std::vector<Case> cases = {
        {"second column shorter",
         [&] {
             gp.send(std::vector<double>{1, 2, 3}, std::vector<int>{1, 2});
         },
         "#Err: column 2 has 2 values, column 1 has 3"},
        {"third column longer",
         [&] {
             gp.send(std::vector<double>{1}, std::array<float, 1>{2}, std::deque<int>{1, 2, 3, 4});
         },
         "#Err: column 3 has 4 values, column 1 has 1"},
        {"file",
         [&] {
             gp.send_file("never.dat", std::list<int>{1, 2}, std::vector<int>{});
         },
         "#Err: column 2 has 0 values, column 1 has 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it.
            ADD_FAILURE() << "no throw";
        } catch (const korvel::Error& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
    // Nothing half-sent: gnuplot still runs commands.
    gp << "after = 1";
    // Rows sent with no plot waiting for them would be read as commands; a clean answer here shows
    // that gnuplot's input is still in step.
    EXPECT_EQ(gp.number("after"), 1.0);
}

// The rows are written byte for byte as plot_Vectors writes them.
TEST(Gnuplot, FileRowsAreThoseOfPlotVectors) {
    TempFolder folder;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values fall on both sides of 0.001, where the number format changes, and include 0, a
    // negative, NaN and infinity.
    const std::vector<double> x{0, 0.0005, -0.00001, 1.5, 123456.789, nan, -2};
    const std::vector<double> y{1e-300, 1e300, -1e6, 0.001, 7, 8, std::numeric_limits<double>::infinity()};
    {
        // The plot lives in its own scope, so it is closed before its file is read.
        KORVEL::Plot plot;
        plot.command_cd(cd_line(folder).c_str());
        const std::vector<double> none;
        plot.plot_Vectors("reference.dat", x, y, none, none, none, none);
    }
    korvel::Gnuplot gp;
    gp << cd_line(folder);
    // folder() follows a cd sent as an ordinary command.
    EXPECT_EQ(gp.folder(), folder.folder());
    gp.send_file("mine.dat", x, y);
    const std::string reference = korvel_test::read_file(fs::path(folder.folder()) / "reference.dat");
    // Without this, two empty texts would compare equal and the test would pass with nothing
    // written.
    EXPECT_FALSE(reference.empty());
    EXPECT_EQ(korvel_test::read_file(fs::path(folder.folder()) / "mine.dat"), reference);
}

TEST(Gnuplot, AFileThatCannotBeWrittenThrows) {
    korvel::Gnuplot gp;
    try {
        // The folder does not exist, so opening fails. The error repeats the path as the caller
        // gave it, not one joined to the current folder.
        gp.send_file("no/such/folder/x.dat", std::vector<double>{1});
        ADD_FAILURE() << "no throw";
    } catch (const korvel::Error& error) {
        EXPECT_EQ(std::string(error.what()), "#Err: can't open file: no/such/folder/x.dat");
    }
}

TEST(Gnuplot, NumbersAndTextsOfDefinedUndefinedAndOtherVariables) {
    korvel::Gnuplot gp;
    // 1.0/3 is written with a decimal point because gnuplot divides two integers as integers, and
    // 1/3 would be 0.
    gp << "a = 2.5; third = 1.0/3; n = 12; s = \"abc\"; zeros = \"0000\"; empty = \"\"";
    // gnuplot turns \n inside double quotes into a real newline, so the answer to this query spans
    // two lines.
    gp << "lines = \"one\\ntwo\"";
    struct Case {
        const char* name;
        std::optional<double> number;
        // No value means undefined, while an empty string is a value: "empty" expects "" and
        // "undefined" expects nothing.
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"a", 2.5, "2.5"},
        {"third", 1.0 / 3, "0.33333333333333331"},
        {"n", 12, "12"},
        {"s", std::nullopt, "abc"},
        {"zeros", std::nullopt, "0000"},
        {"empty", std::nullopt, ""},
        {"lines", std::nullopt, "one\ntwo"},
        {"undefined", std::nullopt, std::nullopt},
        {"pi", std::acos(-1.0), "3.1415926535897931"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // number() goes by the variable's type, not its looks: the string "0000" gives no number.
        // In the other direction text() writes numbers with enough digits to read back the same
        // double, as with third.
        EXPECT_EQ(gp.number(c.name), c.number);
        EXPECT_EQ(gp.text(c.name), c.text);
    }
}

TEST(Gnuplot, StrictModeThrowsAtTheCommandThatCausedTheError) {
    korvel::Options options;
    // In strict mode each failing command throws by itself, and no call to check() is needed.
    options.strict = true;
    korvel::Gnuplot gp(options);
    gp << "a = 1";
    try {
        gp << "set gird";
        ADD_FAILURE() << "no throw";
    } catch (const korvel::Error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("unrecognized option"), std::string::npos) << text;
        EXPECT_NE(text.find("set gird"), std::string::npos) << text;
    }
    // The error was reported once; the session goes on.
    gp << "b = 2";
    // The query would fail here if the earlier error were thrown a second time.
    EXPECT_EQ(gp.number("b"), 2.0);
    // An inline plot is run when its block comes: the error is thrown there.
    gp << "set terminal dumb; set output '/dev/null'";
    // This line stands outside the try on purpose: gnuplot is still waiting for the data, so
    // nothing has failed yet.
    gp << "plot '-' with linez";
    try {
        gp.send(std::vector<double>{1, 2});
        ADD_FAILURE() << "no throw";
    } catch (const korvel::Error& error) {
        EXPECT_NE(std::string(error.what()).find("linez"), std::string::npos) << error.what();
    }
}

TEST(Gnuplot, CheckThrowsGnuplotErrorsOnceAndKeepsTheMessages) {
    korvel::Gnuplot gp;
    struct Case {
        const char* command;
        // The fourth case expects none although a file is missing: the plot still draws x, so
        // gnuplot only warns.
        const char* error;  // a part of check()'s text; null: no error
    };
    const std::vector<Case> cases = {
        {"set gird", "unrecognized option"},
        {"print 1+", "invalid expression"},
        {"printerr \"just a message\"", nullptr},
        {"set terminal dumb; set output '/dev/null'; plot 'no such file', x", nullptr},  // a warning
        {"set samples 1", "sampling rate must be > 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        gp << c.command;
        if (c.error == nullptr) {
            EXPECT_NO_THROW(gp.check());
            continue;
        }
        try {
            gp.check();
            ADD_FAILURE() << "no throw";
        } catch (const korvel::Error& error) {
            const std::string text = error.what();
            // rfind from position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(text.rfind("gnuplot: line ", 0), 0u) << text;
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        }
        // The first check() took the error, so a second one has nothing to throw. This also leaves
        // the next case a clean start.
        EXPECT_NO_THROW(gp.check());
    }
    // check() consumed the errors but not their text, so the messages of all the cases are still
    // here. messages() does take them, which is why the second call below returns nothing.
    const std::string messages = gp.messages();
    for (const Case& c : cases) {
        if (c.error != nullptr) {
            EXPECT_NE(messages.find(c.error), std::string::npos) << messages;
        }
    }
    EXPECT_NE(messages.find("just a message"), std::string::npos);
    EXPECT_EQ(gp.messages(), "");
}

TEST(Gnuplot, AMissingGnuplotThrowsNothingAndSaysWhy) {
    const std::string previous = KORVEL::get_path_exe();
    // The path is a setting shared by the whole process. It is put back at the end, or later tests
    // would start the missing program as well.
    KORVEL::set_path_exe("/no/such/gnuplot");
    {
        korvel::Gnuplot gp;
        // With no gnuplot to talk to, commands and data are dropped quietly and queries give no
        // value. end_reason() is where a caller learns of it.
        EXPECT_NO_THROW(gp << "plot x");
        EXPECT_NO_THROW(gp.send(std::vector<double>{1}));
        EXPECT_EQ(gp.number("pi"), std::nullopt);
        EXPECT_NO_THROW(gp.check());
        EXPECT_NE(gp.end_reason(), "");
    }
    KORVEL::set_path_exe(previous);
}

TEST(Gnuplot, AMovedFromGnuplotThrowsKorvelErrors) {
    korvel::Gnuplot first;
    korvel::Gnuplot second(std::move(first));
    // The session went over with the move: second reaches a running gnuplot without starting its
    // own.
    second << "x1 = 5";
    EXPECT_EQ(second.number("x1"), 5.0);
    // The emptied object reports its state as a korvel::Error, so callers can catch it like any
    // other failure.
    EXPECT_THROW(first << "x1 = 6", korvel::Error);
}

}  // namespace
