// Against the real gnuplot: answers come as soon as gnuplot gives them, whole
// whatever they hold, exact for numbers, each at its own index, never
// another plot's or another process's; and gnuplot's messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "engine/korvel.h"
#include "engine/text_routines.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;
using Texts = std::vector<std::string>;

// The gnuplot string literal of text: "\n", "\r" and the quotes escaped.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// A gnuplot busy for longer than any fixed wait still answers the query
// that follows, with the value set after the pause.
TEST(Answers, QueryAfterABusySpellWaitsForTheAnswer) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("pause 2").command("b = 7");
    EXPECT_EQ(plot.get_value_double("b"), 7);
}

// Values with line feeds, carriage returns, quotes and the undefined marker
// itself, in every position of a list: each answer whole, at its index.
TEST(Answers, EveryAnswerWholeAndAtItsIndex) {
    PrivateTempFolder temp;
    Plot plot;
    const Texts values = {"two\nlines", "carriage\rreturn", "q\"uo'te", "0000", "", "\n", "end\n\n", "plain"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < values.size(); ++i) {
        names.push_back("v" + std::to_string(i));
        plot.command((names.back() + " = " + literal(values[i])).c_str());
    }
    // Every rotation puts every value in every position, undefined names between.
    for (std::size_t shift = 0; shift < values.size(); ++shift) {
        std::vector<const char*> asked;
        Texts expected;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::size_t k = (i + shift) % values.size();
            asked.push_back(names[k].c_str());
            expected.push_back(values[k]);
            if (i % 3 == 0) {
                asked.push_back("undefined_name");
                expected.push_back("0000");
            }
        }
        EXPECT_EQ(plot.get_value_string(asked, "s"), expected) << "shift " << shift;
    }
}

// Numbers travel at full precision: a fit's tiny and huge parameters, a
// negative zero and a third come back as the very doubles gnuplot holds.
TEST(Answers, NumbersComeBackExactly) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("set fit quiet").command("set fit logfile '/dev/null'");
    plot.command("f(x) = a * x + b").command("a = 1").command("b = 1");
    plot.command("$pts << EOD").command("1 3.2e-9").command("2 6.4e-9").command("3 9.6e-9").command("EOD");
    plot.command("fit f(x) $pts using 1:2 via a, b");
    plot.command("huge = 1e300").command("negative_zero = -0.0").command("third = 1.0/3");
    const std::vector<double> got = plot.get_value_double({"huge", "negative_zero", "third", "a"});
    EXPECT_EQ(got[0], 1e300);
    EXPECT_TRUE(same_bits(got[1], -0.0)) << got[1];
    EXPECT_EQ(got[2], 1.0 / 3);
    EXPECT_NEAR(got[3], 3.2e-9, 1e-15);
    // The fitted slope is whatever double gnuplot found; it comes back whole.
    plot.command("tiny = a / 1e9");
    EXPECT_EQ(plot.get_value_double("tiny"), got[3] / 1e9);
}

// The folder's real name: a trailing blank and a line break are kept, and a
// data file lands in that folder, not in a sibling.
TEST(Answers, FolderNamesAreNeverCut) {
    PrivateTempFolder temp;
    Plot plot;
    for (const std::string name : {"run ", " lead", "new\nline"}) {
        const fs::path folder = temp.path() / name;
        fs::create_directory(folder);
        plot.command_cd(("cd " + literal(folder.string())).c_str());
        EXPECT_EQ(plot.get_current_dir(), folder.string() + "/") << name;
        plot.plot_Vectors("data.txt", {1, 2}, none, none, none, none, none);
        EXPECT_EQ(read_file(folder / "data.txt"), "1.000000 \n2.000000 \n") << name;
    }
    EXPECT_FALSE(fs::exists(temp.path() / "run" / "data.txt"));
    EXPECT_FALSE(fs::exists(temp.path() / "new"));
}

// Two plots of one process never see each other's answers, even when one
// of them is still busy when the other asks.
TEST(Answers, TwoPlotsNeverMix) {
    PrivateTempFolder temp;
    Plot first;
    Plot second;
    first.command("pause 0.5").command("x = 1");
    second.command("x = 2");
    EXPECT_EQ(second.get_value_double("x"), 2);
    EXPECT_EQ(first.get_value_double("x"), 1);
}

// Eight processes under one user's temp folder, each with its own values
// and folder, ask two hundred times each: every answer is the asker's own.
TEST(Answers, ParallelProcessesNeverMix) {
    PrivateTempFolder temp;
    constexpr int processes = 8;
    constexpr int rounds = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int wrong = 0;
            {
                Plot plot;
                const fs::path own = temp.path() / ("process-" + std::to_string(p));
                fs::create_directory(own);
                plot.command_cd(cd_line(own).c_str());
                for (int r = 0; r < rounds && wrong == 0; ++r) {
                    const double mine = p * 1000.0 + r;
                    plot.command(("mine = " + std::to_string(mine)).c_str());
                    wrong += plot.get_value_double("mine") != mine;
                    wrong += plot.get_value_string("GPVAL_PWD", "s") != own.string();
                }
            }
            ::_exit(wrong == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process read another's answer";
    }
}

// gnuplot's own words: a rejected command, print output, nothing after a
// good command, and none of what Korvel's own query lines cause.
TEST(Answers, MessagesShowWhatGnuplotSaid) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("set xrangee [0:1]");
    const std::string complaint = plot.messages();
    EXPECT_NE(complaint.find("set xrangee [0:1]"), std::string::npos) << complaint;
    EXPECT_NE(complaint.find("line 0:"), std::string::npos) << complaint;
    EXPECT_EQ(plot.messages(), "");

    plot.command("set grid");
    EXPECT_EQ(plot.messages(), "");
    plot.command("print 42");
    EXPECT_EQ(plot.messages(), "42\n");

    // A query whose format cannot take a text makes gnuplot complain; that
    // complaint is Korvel's, not the user's.
    plot.command("s = \"text\"");
    EXPECT_EQ(plot.get_value_double("s"), no_value_number);
    EXPECT_EQ(plot.get_value_string("s", "d"), "0000");
    plot.command("print 'after'");
    EXPECT_EQ(plot.peek_messages(), "after\n");
    EXPECT_EQ(plot.messages(), "after\n");
    EXPECT_EQ(plot.messages(), "");
}

// An ended gnuplot keeps its last words, and its end is told at once.
TEST(Answers, EndedGnuplotKeepsItsLastWords) {
    PrivateTempFolder temp;
    Plot plot;
    plot.command("print 'going'").command("exit status 3");
    for (int i = 0; i < 500 && plot.end_reason().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(plot.end_reason(), "exit status 3; going");
    EXPECT_EQ(plot.messages(), "going\n");
    EXPECT_EQ(plot.get_value_string("x", "s"), "0000");
}
