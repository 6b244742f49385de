// Where gnuplot stands in a workbook's lines: a round trip sent while it
// reads data would become part of that data.

#include <gtest/gtest.h>

#include "tools/korvel-sheet/gnuplot_input.h"

using namespace korvel_sheet;

// Tests how gnuplot's need for inline data is worked out from the lines it is sent. One test
// counts the blocks that a single statement reads. The other feeds a sequence of lines and blocks
// to one object and asks after each step whether gnuplot is back to awaiting a command.
TEST(GnuplotInput, CountsTheInlineBlocksAPlotReads) {
    struct Case {
        const char* statement;
        int blocks;
    } cases[] = {
        {"plot '-' with lines", 1},
        {"plot \"-\" using 1:2, '' using 1:3", 2},  // '' repeats '-': a second block
        {"p '-', sin(x), '-' title 'b'", 2},
        {"splot [0:1][0:1] '-' with points", 1},
        {"plot for [i=1:2] 'data.txt' using 1:i, '' using 1:3", 0},
        {"plot 'data.txt', '-' title 'a, b' , sin(x)", 1},
        {"plot sin(x) title '-'", 0},
        {"plot $d using 1:2", 0},
        {"replot '-'", 0},  // replot reuses what gnuplot read before
        {"print '-'", 0},
        {"pause 0", 0},
        {"set title \"plot '-'\"", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(inline_blocks_read_by(c.statement), c.blocks) << c.statement;
}

// State carries over between the steps of a case. After "plot '-', ''" two blocks are owed, so the
// first "<vec>" still leaves false and only the second gives true.
TEST(GnuplotInput, FollowsWhatGnuplotReadsNext) {
    using Step = std::pair<const char*, bool>;  // lines sent ("<vec>": one PlotVec block), awaits a command after
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"commands", {{"set grid", true}, {"plot sin(x); set key left", true}}},
        {"inline data from PlotVec",
         {{"plot '-' with lines", false}, {"<vec>", true}, {"plot '-', ''", false}, {"<vec>", false}, {"<vec>", true}}},
        {"inline data sent as commands", {{"plot '-'", false}, {"1 2", false}, {"e", true}}},
        {"one command with its data", {{"plot '-'\n1 2\n3 4\ne", true}}},
        {"a plot after other statements on its line", {{"set grid; plot '-' # a comment", false}, {"<vec>", true}}},
        {"a datablock", {{"$d << EOD", false}, {"1 2", false}, {"plot '-'", false}, {"EOD", true}}},
        {"a block in braces", {{"do for [i=1:3] {", false}, {"print i", false}, {"}", true}, {"print '{'", true}}},
        {"a continued line", {{"plot sin(x), \\", false}, {"'-'", false}, {"<vec>", true}}},
        {"a PlotVec with no plot waiting", {{"<vec>", true}}},
        {"a comment that names '-'", {{"plot sin(x) # '-'", true}}},
    };
    for (const Case& c : cases) {
        // A fresh object per case keeps a block or brace left open by a failing case out of the
        // next one.
        GnuplotInput input;
        for (const Step& s : c.steps) {
            // The std::string makes this compare characters; two const char* would compare
            // addresses.
            if (std::string(s.first) == "<vec>")
                input.send_inline_block();
            else
                input.send_lines(s.first);
            // Checked after each step because a wrong state in the middle can still end right:
            // "plot '-'" inside $d is text, and only EOD closes the datablock.
            EXPECT_EQ(input.awaits_command(), s.second) << c.what << ", after: " << s.first;
        }
    }
}
