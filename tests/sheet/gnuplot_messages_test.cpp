// How gnuplot's error output is sorted. The texts are what gnuplot 5.4
// writes when it reads its commands from a pipe, as Korvel starts it.

#include <gtest/gtest.h>

#include "tools/korvel-sheet/run/gnuplot_messages.h"
#include "tools/korvel-sheet/run/plot_message_reader.h"

using namespace korvel_sheet;

namespace {

// "E text", "W text" or "D text" per note.
std::vector<std::string> sorted(const std::string& text) {
    std::vector<std::string> out;
    // The whole text goes in at once because an echoed command takes its level from what follows
    // its caret: an error makes it E, a warning W, and neither leaves it D. The caret line itself
    // is D in each case.
    for (const CallNote& n : gnuplot_notes(text)) {
        // A level that is neither error nor warning is marked D, so a level added to the enum
        // would pass here as a detail.
        const char* mark = n.level == CallNote::Level::error ? "E " : n.level == CallNote::Level::warning ? "W " : "D ";
        // The mark is put before the text without trimming it, so the spaces ahead of a caret
        // count in the comparison. They keep the caret under the same column of the echoed
        // command.
        out.push_back(mark + n.text);
    }
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(GnuplotMessages, SortsWhatGnuplotWrites) {
    struct Case {
        const char* what;
        const char* text;
        // Expected notes in the order gnuplot wrote them, each with its mark. Blank lines have no
        // entry, so "42\n\nFinal set..." goes from the note for 42 straight to the next one.
        Lines notes;
    } cases[] = {
        {"an error gnuplot finds while evaluating: no echo",
         "         line 0: undefined variable: foo\n\n\n",
         {"E gnuplot: line 0: undefined variable: foo"}},
        {"an error with the echoed command and its caret",
         "gnuplot> set style data lines junk\n                              ^\n"
         "         line 0: unexpected or unrecognized token: junk\n\n",
         {"E gnuplot> set style data lines junk", "D                               ^",
          "E gnuplot: line 0: unexpected or unrecognized token: junk"}},
        {"padding after line N:, and a system error that continues the message",
         "gnuplot> set output \"/no/dir/a.png\"\n                                   ^\n"
         "         line 0:          cannot open file; output not changed\nsystem error: No such file or directory\n\n",
         {"E gnuplot> set output \"/no/dir/a.png\"", "D                                    ^",
          "E gnuplot: line 0: cannot open file; output not changed",
          "E gnuplot: system error: No such file or directory"}},
        {"a missing file beside a function: a warning alone",
         "         line 0: warning: Cannot find or open file \"missing.dat\"\n",
         {"W gnuplot: line 0: warning: Cannot find or open file \"missing.dat\""}},
        {"a missing file as the only curve: the warning, then an error",
         "         line 0: warning: Cannot find or open file \"missing.dat\"\n         line 0: No data in plot\n\n",
         {"W gnuplot: line 0: warning: Cannot find or open file \"missing.dat\"",
          "E gnuplot: line 0: No data in plot"}},
        {"an error in a loaded file",
         "gnuplot> set x foo\n             ^\n         \"s.gp\" line 1: unrecognized option - see 'help set'.\n\n",
         {"E gnuplot> set x foo", "D              ^",
          "E gnuplot: \"s.gp\" line 1: unrecognized option - see 'help set'."}},
        {"print output and fit's report are details, blank lines nothing",
         "42\n\nFinal set of parameters            Asymptotic Standard Error\n"
         "a               = 2.04             +/- 0.06481      (3.177%)   \n",
         {"D gnuplot: 42", "D gnuplot: Final set of parameters            Asymptotic Standard Error",
          "D gnuplot: a               = 2.04             +/- 0.06481      (3.177%)"}},
        {"what only looks like a message is a detail",
         "see line 3: here\nWarning: empty x range [1:1], adjusting to [0.99:1.01]\n\"f\" line x: no\n",
         {"D gnuplot: see line 3: here", "D gnuplot: Warning: empty x range [1:1], adjusting to [0.99:1.01]",
          "D gnuplot: \"f\" line x: no"}},
        {"an echo that no message follows is a detail",
         "gnuplot> plot x\n            ^\n\n42\n",
         {"D gnuplot> plot x", "D             ^", "D gnuplot: 42"}},
        {"a warning after an echo carries the echo as a warning",
         "gnuplot> set key foo\n         ^\n         line 0: warning: ignored\nafter\n",
         {"W gnuplot> set key foo", "D          ^", "W gnuplot: line 0: warning: ignored", "D gnuplot: after"}},
        {"CRLF and a last line without its end",
         "         line 2: bad\r\n\r\nlast",
         {"E gnuplot: line 2: bad", "D gnuplot: last"}},
        {"a message after output that had no line end, as gnuplot 5.4 writes it",
         "abc         line 0: warning: Cannot find or open file \"nofile\"\n         line 0: No data in plot\n\n",
         {"D gnuplot: abc", "W gnuplot: line 0: warning: Cannot find or open file \"nofile\"",
          "E gnuplot: line 0: No data in plot"}},
        {"an error glued to print output is still an error",
         "x          line 0: undefined variable: foo\n\n",
         {"D gnuplot: x", "E gnuplot: line 0: undefined variable: foo"}},
        {"nothing", "", {}},
    };
    // Whole lists are compared, so a missing, extra or reordered note fails as surely as a wrong
    // level or text.
    for (const Case& c : cases) EXPECT_EQ(sorted(c.text), c.notes) << c.what;
}
