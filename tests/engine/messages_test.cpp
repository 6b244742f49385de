// gnuplot's messages as Plot::messages() gives them, against a real gnuplot
// that writes while they are read: every line comes back once and in order,
// none of what Korvel's own query lines cause, the kept tail starts at a
// line and says what it left out, and the file on disk does not keep what
// has been read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/error_output.h"
#include "engine/value_query.h"
#include "engine/korvel.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

// The default bounds again when a test ends, whatever it set.
struct DefaultLimitsAfter {
    ~DefaultLimitsAfter() { set_time_limits(10, 30, 10); }
};

// The numbered lines "line N" of text, in the order they came, and every
// other line.
struct Lines {
    std::vector<long> numbers;
    std::vector<std::string> others;

    void take(const std::string& text) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "line ") == 0 && line.size() > 5 &&
                line.find_first_not_of("0123456789", 5) == std::string::npos) {
                numbers.push_back(std::stol(line.substr(5)));
            } else {
                others.push_back(line);
            }
        }
    }
};

// The first place where numbers is not 1, 2, 3, ... count; empty when none.
std::string first_fault(const std::vector<long>& numbers, long count) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] != static_cast<long>(i) + 1) {
            return "at " + std::to_string(i) + ": line " + std::to_string(numbers[i]) + " where line " +
                   std::to_string(i + 1) + " belongs";
        }
    }
    if (static_cast<long>(numbers.size()) != count) {
        return std::to_string(numbers.size()) + " lines of " + std::to_string(count);
    }
    return std::string();
}

// The error output file of the one plot that lives in temp.
fs::path error_file_in(const fs::path& temp) {
    for (const fs::directory_entry& entry : fs::directory_iterator(temp)) {
        const fs::path file = entry.path() / "gnuplot-stderr.txt";
        if (entry.path().filename().string().compare(0, 5, "plot-") == 0 && fs::exists(file)) {
            return file;
        }
    }
    return fs::path();
}

}  // namespace

// Rounds of numbered print lines, each round read by messages(). Queries of
// a text as a number go with them, so that gnuplot complains about Korvel's
// lines; with a 10 ms answer bound those queries, and the messages' own
// round trips, time out while gnuplot is still printing, and their frames
// arrive late, between lines read by later rounds.
TEST(Messages, EveryLineOnceInOrderWhileGnuplotWrites) {
    struct Case {
        const char* name;
        double answer_seconds;
    };
    const Case cases[] = {{"answers awaited", 10}, {"answers time out", 0.01}};
    const long rounds = 20;
    const long per_round = 5000;
    DefaultLimitsAfter restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateTempFolder temp;
        Plot plot;
        ASSERT_TRUE(wait_until_answering(plot));
        plot.command("s = \"text\"");
        set_time_limits(10, 30, c.answer_seconds);
        Lines lines;
        long sent = 0;
        int rounds_short = 0;
        for (long round = 0; round < rounds; ++round) {
            for (long i = 0; i < per_round; ++i) {
                plot.command(("print \"line " + std::to_string(++sent) + "\"").c_str());
                if (i % 1000 == 999) {
                    const double value = plot.get_value_double("s");
                    EXPECT_EQ(value, no_value_number);
                }
                if (i == per_round / 2) {
                    // gnuplot still has half a round to print once this
                    // pause ends, so a 10 ms round trip cannot wait for it.
                    plot.command("pause 0.03");
                }
            }
            const std::size_t before = lines.numbers.size();
            lines.take(plot.messages());
            rounds_short += lines.numbers.size() - before < static_cast<std::size_t>(per_round) ? 1 : 0;
        }
        set_time_limits(10, 30, 10);
        // What had not come by the last round comes with the next read.
        lines.take(plot.messages());
        EXPECT_EQ(first_fault(lines.numbers, sent), "");
        EXPECT_TRUE(lines.others.empty()) << lines.others.size() << " other lines, the first: " << lines.others[0];
        if (c.answer_seconds < 1) {
            // Otherwise the reads never met gnuplot in the middle of a round.
            EXPECT_GT(rounds_short, 0);
        }
    }
}

// A program that gnuplot started, writing to the same error output at its
// own pace while messages() makes its round trips and reads: gnuplot
// answers while lines keep arriving.
TEST(Messages, EveryLineOnceFromAWriterBesideGnuplot) {
    PrivateTempFolder temp;
    Plot plot;
    ASSERT_TRUE(wait_until_answering(plot));
    const long count = 100000;
    plot.command(("system '( i=1; while [ $i -le " + std::to_string(count) +
                  " ]; do echo \"line $i\"; i=$((i+1)); done; echo end ) >&2 &'")
                     .c_str());
    plot.command("two = \"first\\nsecond\"");
    Lines lines;
    int reads = 0;
    int wrong_answers = 0;
    for (; reads < 20000 && (lines.others.empty() || lines.others.back() != "end"); ++reads) {
        lines.take(plot.messages());
        // Answers, one of two lines, whose frames the writer's lines split.
        wrong_answers += plot.get_value_string("two", "s") != "first\nsecond";
    }
    EXPECT_EQ(wrong_answers, 0);
    EXPECT_EQ(first_fault(lines.numbers, count), "");
    EXPECT_EQ(lines.others, std::vector<std::string>{"end"});
    // Otherwise no read met the writer in the middle.
    EXPECT_GT(reads, 2);
}

// Messages that did not end their line before a query's frame began: the
// text is the user's, the frame is not.
TEST(Messages, TextWithoutLineEndBeforeAFrame) {
    struct Case {
        const char* command;
        const char* said;
    };
    const Case cases[] = {
        {"pause -1 \"hit return\"", "hit return\n"},
        {"pause 0 \"no wait\"", "no wait\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        PrivateTempFolder temp;
        Plot plot;
        plot.command(c.command);
        EXPECT_EQ(plot.messages(), c.said);
        plot.command("print \"next\"");
        EXPECT_EQ(plot.messages(), "next\n");
    }
}

// More than the bound between two reads: the tail starts at a line start
// after a line that counts exactly the bytes left out, and the file on disk
// holds little more than what was not read yet.
TEST(Messages, TailPastTheBoundSaysWhatWasLeftOut) {
    PrivateTempFolder temp;
    Plot plot;
    const long count = 150000;
    long total = 0;
    for (long i = 1; i <= count; ++i) {
        total += static_cast<long>(("line " + std::to_string(i) + "\n").size());
    }
    ASSERT_GT(total, static_cast<long>(ErrorOutput::kept_bytes));
    plot.command(("do for [i=1:" + std::to_string(count) + "] { print sprintf(\"line %d\", i) }").c_str());
    const std::string text = plot.messages();

    const std::size_t first_end = text.find('\n');
    ASSERT_NE(first_end, std::string::npos) << text.substr(0, 200);
    const std::string first = text.substr(0, first_end);
    const std::string opening = "[... ";
    const std::string closing = " bytes left out ...]";
    ASSERT_EQ(first.compare(0, opening.size(), opening), 0) << first;
    ASSERT_GT(first.size(), opening.size() + closing.size());
    ASSERT_EQ(first.compare(first.size() - closing.size(), closing.size(), closing), 0) << first;
    const long left_out = std::stol(first.substr(opening.size()));

    const std::string kept = text.substr(first_end + 1);
    EXPECT_LE(kept.size(), ErrorOutput::kept_bytes);
    EXPECT_EQ(left_out + static_cast<long>(kept.size()), total);
    Lines lines;
    lines.take(kept);
    ASSERT_FALSE(lines.numbers.empty());
    EXPECT_TRUE(lines.others.empty()) << lines.others[0];
    // Whole lines from where the tail starts to the last one.
    const long from = lines.numbers.front();
    long before = 0;
    for (long i = 1; i < from; ++i) {
        before += static_cast<long>(("line " + std::to_string(i) + "\n").size());
    }
    EXPECT_EQ(before, left_out);
    EXPECT_EQ(lines.numbers.back(), count);
    EXPECT_EQ(static_cast<long>(lines.numbers.size()), count - from + 1);
    EXPECT_EQ(plot.messages(), "");

    const fs::path file = error_file_in(temp.folder());
    ASSERT_FALSE(file.empty());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_GE(info.st_size, total);
    // The read part is freed: what is still on disk is a small part of it.
    EXPECT_LT(static_cast<long>(info.st_blocks) * 512, info.st_size / 4)
        << info.st_blocks << " blocks for " << info.st_size << " bytes";
}

// What gnuplot and a writer beside it may leave in the file, read by the
// reader at every possible moment: all at once, and after each byte. The
// cases are the splices seen with real gnuplot (it writes a printed text and
// its line end apart), which no test can make gnuplot produce on demand.
TEST(Messages, FramesWhereverTheirLinesLand) {
    struct Case {
        const char* what;
        std::string written;
        std::string messages;
        std::string answer;  // of the awaited frame "kstem-9:", when there is one
    };
    const Case cases[] = {
        {"text without a line end before a frame",
         "hit"
         "kstem-1:["
         "\n"
         "kstem-1:!"
         "\n",
         "hit\n", ""},
        {"a line after a frame start",
         "kstem-2:["
         "other 1\n"
         "\n"
         "kstem-2:!\n",
         "other 1\n", ""},
        {"a line after a frame end",
         "kstem-3:[\n"
         "kstem-3:!"
         "other 2\n"
         "\n"
         "after\n",
         "other 2\nafter\n", ""},
        {"a complaint inside a frame", "kstem-4:[\n         line 0: f_sprintf: x\n\nkstem-4:!\n", "", ""},
        {"a frame whose end never came", "kstem-5:[\nkstem-6:[\nkstem-6:!\nuser\n", "user\n", ""},
        {"an awaited answer, a line after it",
         "kstem-9:[\n"
         "kstem-9:1:5kstem-9:."
         "other 3\n"
         "\n"
         "kstem-9:!\n",
         "other 3\n", "5"},
        {"an awaited answer of two lines", "kstem-9:[\nkstem-9:1:first\nsecondkstem-9:.\nkstem-9:!\n", "",
         "first\nsecond"},
        {"line ends of Windows", "a\r\nkstem-7:[\r\nkstem-7:!\r\nb\r\n", "a\nb\n", ""},
        {"the place of a loaded file", "\"/p/inline-3.gnu\" line 2: bad\n", "line 0: bad\n", ""},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bytewise ? ", read after each byte" : ", read at once"));
            const std::string path = folder.folder() + "error.txt";
            std::ofstream(path, std::ios::binary | std::ios::trunc).close();
            ErrorOutput output(path, "kstem", "/p/inline-");
            output.await_frame("kstem-9:");
            std::ofstream file(path, std::ios::binary | std::ios::app);
            for (std::size_t i = 0; i < c.written.size(); i += bytewise ? 1 : c.written.size()) {
                file.write(c.written.data() + i, static_cast<std::streamsize>(bytewise ? 1 : c.written.size()));
                file.flush();
                output.read_new();
            }
            EXPECT_EQ(output.take_unread(), c.messages);
            const std::optional<std::string> frame = output.take_frame("kstem-9:");
            if (c.answer.empty()) {
                EXPECT_FALSE(frame.has_value());
            } else {
                ASSERT_TRUE(frame.has_value());
                EXPECT_EQ(parse_answers(*frame, 1, "kstem-9:"), std::vector<std::string>{c.answer});
            }
            output.close();
        }
    }
}

// A line far longer than the bound, written in pieces: it is left out whole
// with what came before it untaken, counted, and a frame at its end is
// still found.
TEST(Messages, ALineLongerThanTheBoundIsLeftOutWhole) {
    struct Case {
        const char* what;
        std::string end_of_long_line;
        std::size_t left_out_after_long_part;  // bytes of end_of_long_line left out
    };
    const Case cases[] = {
        {"ended by a line end", "x\n", 2},
        {"ended by a frame start", "kstem-1:[\nkstem-1:!\n", 0},
    };
    const std::string before = "before\n";
    const std::string piece(64 * 1024, 'x');
    const std::size_t pieces = ErrorOutput::kept_bytes / piece.size() * 3 / 2;
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.folder() + "error.txt";
        std::ofstream(path, std::ios::binary | std::ios::trunc).close();
        ErrorOutput output(path, "kstem", "");
        std::ofstream file(path, std::ios::binary | std::ios::app);
        const auto write = [&](const std::string& text) {
            file << text;
            file.flush();
            output.read_new();
        };
        write(before);
        for (std::size_t i = 0; i < pieces; ++i) {
            write(piece);
        }
        write(c.end_of_long_line + "after\n");
        const std::size_t left_out = before.size() + pieces * piece.size() + c.left_out_after_long_part;
        EXPECT_EQ(output.take_unread(), "[... " + std::to_string(left_out) + " bytes left out ...]\nafter\n");
        write("next\n");
        EXPECT_EQ(output.take_unread(), "next\n");
        output.close();
    }
}
