/*
 * Checks a line-by-line model of gnuplot's input, GnuplotReader, which has to know whether gnuplot
 * will take the next line as a command, as inline data, or as something else. Rows of script text
 * go through take(), which splits them into lines and feeds one reader, optionally with a canned
 * answer table standing in for gnuplot's variables. One large table serves two tests: the first
 * compares the reader's place and block count with the expected ones, the second feeds the same
 * scripts to an installed gnuplot, so that an expectation cannot merely agree with the model. The
 * remaining tests cover state that outlives a line: the last inline read, pauses, folder changes,
 * terminal, output and print files, and multiplot.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gnuplot_reader.h"
#include "tests/support/temp_folder.h"

using namespace KORVEL;

namespace {

using Answers = std::map<std::string, long long>;

// The two modes differ even when the answer table is empty: with none the reader has nobody to
// ask, with answers it asks and gets nothing back. Both must end in open_data for "plot for
// [i=1:n] '-'", but only the second records the question "int(n)".
enum class Query {
    none,     // take_line gets no query
    answers,  // answers from the case's table, nothing for other questions
};

// What real gnuplot is shown of a case, to confirm the model's count.
enum class Real {
    // The gnuplot run skips the case, for example because it ends inside an unfinished datablock
    // or loads a file that the test does not create.
    no,
    count,      // after the case's lines and blocks_expected blocks, gnuplot reads a command
    eats_line,  // the line after the case's lines is taken as a keypress
};

// The reader as it stands after the last line, with the questions it put on the way. The list
// stays empty under Query::none, since no recording query is installed then.
struct Outcome {
    GnuplotReader reader;
    std::vector<std::string> asked;
};

// Splits at each '\n' and keeps whatever follows the last one, even if empty, so the result always
// has at least one line and "a\n" gives "a" and "". The table relies on this: "plot '-' binary
// format='%double'; plot '-'" ends in open_data, while the same text with a final '\n' adds an
// empty line that moves the reader on to the second plot's inline data. A '\r' is left in the
// line, because the reader itself has to cope with it.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) return lines;
        from = end + 1;
    }
}

// Feeds the text to a fresh reader, one take_line call per line, so that state carries over from
// line to line but never from case to case.
Outcome take(const std::string& text, Query mode = Query::none, const Answers& answers = {}) {
    Outcome outcome;
    IntegerQuery query;
    if (mode == Query::answers) {
        // Captures by reference, so the query is usable only while outcome and answers live; it is
        // a local used in the loop below.
        query = [&](const std::vector<std::string>& expressions) {
            std::vector<std::optional<long long>> values;
            for (const std::string& e : expressions) {
                outcome.asked.push_back(e);
                const auto found = answers.find(e);
                // Each expression gets exactly one value, in the order asked. An unknown one
                // yields an empty optional instead of being left out, as otherwise the later
                // values would move to the wrong index.
                values.push_back(found == answers.end() ? std::nullopt : std::optional<long long>(found->second));
            }
            return values;
        };
    }
    for (const std::string& line : lines_of(text)) outcome.reader.take_line(line, query);
    return outcome;
}

// Turns a place into text so that a failed comparison prints names instead of numbers. The switch
// has no default, which lets a compiler that warns about unhandled enumerators point out a new
// place that is missing here.
const char* place_name(ReaderPlace place) {
    switch (place) {
        case ReaderPlace::command: return "command";
        case ReaderPlace::inline_data: return "inline_data";
        case ReaderPlace::open_data: return "open_data";
        case ReaderPlace::datablock: return "datablock";
        case ReaderPlace::brace_block: return "brace_block";
        case ReaderPlace::continued: return "continued";
        case ReaderPlace::pause_key: return "pause_key";
    }
    return "?";
}

// Runs gnuplot on `input` with the dumb terminal and returns what it printed.
std::string run_gnuplot(const std::string& input) {
    korvel_test::TempFolder folder("-reader");
    const std::string script = folder.folder() + "input.gp";
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before gnuplot opens it. Plots go to /dev/null to keep their drawing out of the
    // text that the test searches.
    std::ofstream(script) << "set terminal dumb\nset output '/dev/null'\n" << input;
    // The script arrives on standard input, not as a file argument, so that '-' data and pause
    // read from the same stream as the commands. gnuplot prints to standard error by default,
    // hence 2>&1; without it neither the marker nor an error message would be seen. A gnuplot that
    // hangs is ended after 20 seconds, and the missing marker then fails the case.
    const std::string command = "cd '" + folder.folder() + "' && timeout 20 gnuplot < input.gp 2>&1";
    std::string output;
    // If the pipe cannot be opened the output stays empty, which the caller sees as a missing
    // marker and so as a failure.
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Printed by the last line of every script. If gnuplot still wanted data at that point, it would
// take the print line as a row and the marker would not appear.
const char marker[] = "KORVEL_READ_A_COMMAND";
// Printed by the line that a pause should swallow, so finding it in the output means the pause did
// not take that line.
const char eaten[] = "KORVEL_NOT_EATEN";

// Three rows that every command of the table reads (plot, splot, fit, stats,
// matrix), then the line that ends a block.
const char rows[] = "1 2 3\n2 4.1 5\n3 5.9 7\ne\n";

// An aggregate filled by position: the order of the members is the order of the values in the
// table's rows, and the defaults let a row stop after blocks. A new member belongs at the end,
// with a default, or the existing rows shift.
struct Case {
    const char* lines;
    ReaderPlace place;
    // Blocks still to come after the last line, not all that the command reads. "plot '-', '-'"
    // followed by one block ended with e and some rows of the next leaves 1; there "1e5 2", a
    // blank line and "# e" do not end the block. It is 0 wherever the place is not inline_data.
    int blocks;
    Real real = Real::no;
    // Goes only to the real gnuplot, ahead of the lines. The model never sees it, so in a row with
    // "n=3\n" here it has to ask for n.
    const char* gnuplot_setup = "";  // defines what the answers stand for
    Query query = Query::none;
    Answers answers = {};
    // The exact texts of the questions, in order; compared only under Query::answers. An empty
    // list is then a check too: nothing may be asked, as in "n=3; plot for [i=1:n] '-'", where the
    // line itself gives n.
    std::vector<std::string> asked = {};
};

// Some counts worked out: [i=10:1:-4] runs over 10, 6 and 2, so 3 blocks; [i=1.5:3.7] is cut to 1
// to 3, also 3; [i=1:3] with [j=i:3] gives 3+2+1 = 6. An empty range differs by command: "plot for
// [i=1:2] for [j=3:1] '-'" still reads one block, whereas "do for [i=3:1]" runs nothing and reads
// none. Values known from the line are put into the question, so m=2 turns m*n into "int((2) *
// n)", while after "n=n+1" the count stays unknown without a question, even though an answer is on
// offer.
const Case cases[] = {
    // Sources.
    {"plot '-'", ReaderPlace::inline_data, 1, Real::count},
    {"plot sin(x)", ReaderPlace::command, 0, Real::count},
    {"print '-'; print \"plot '-'\"", ReaderPlace::command, 0, Real::count},
    {"plot sin(x) title '-', '-' t \"-\"", ReaderPlace::inline_data, 1, Real::count},
    {"plot \"-\" using 1:2, '-' u 1:3 title \"a,b\"", ReaderPlace::inline_data, 2, Real::count},
    {"plot [0:5][-1:10] '-' with lines", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-', ''", ReaderPlace::inline_data, 2, Real::count},
    {"plot '-', '', \"\"", ReaderPlace::inline_data, 3, Real::count},
    {"plot $d, '-'", ReaderPlace::inline_data, 1, Real::count, "$d << EOD\n1 2\nEOD\n"},
    {"plot sin(x), cos(x) with lines", ReaderPlace::command, 0, Real::count},
    {"plot '-' matrix with image", ReaderPlace::inline_data, 1, Real::count},
    {"splot '-' matrix", ReaderPlace::inline_data, 1, Real::count},
    {"splot '-' nonuniform matrix", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-' binary format='%double' endian=little", ReaderPlace::open_data, 0},
    {"plot \"-\" binary array=(2) format='%float'", ReaderPlace::open_data, 0},
    {"p '-'", ReaderPlace::inline_data, 1, Real::count},
    {"plo '-', '-'", ReaderPlace::inline_data, 2, Real::count},
    {"sp '-'", ReaderPlace::inline_data, 1, Real::count},
    {"spl '-' using 1:2:3", ReaderPlace::inline_data, 1, Real::count},
    // fit and stats.
    {"fit f(x) '-' via a", ReaderPlace::inline_data, 1, Real::count, "f(x)=a*x\na=1\nset fit quiet\n"},
    {"fit [0:5] f(x) '-' using 1:2 via a,b", ReaderPlace::inline_data, 1, Real::count,
     "f(x)=a*x+b\na=1\nb=0\nset fit quiet\n"},
    {"f f(x) '-' via a", ReaderPlace::inline_data, 1, Real::count, "f(x)=a*x\na=1\nset fit quiet\n"},
    {"fi a*x+b '-' u 1:2 via a, b", ReaderPlace::inline_data, 1, Real::count, "a=1\nb=0\nset fit quiet\n"},
    {"stats '-' using 1", ReaderPlace::inline_data, 1, Real::count},
    {"stats '-' nooutput", ReaderPlace::inline_data, 1, Real::count},
    {"st [0:10] '-' u 2 nooutput", ReaderPlace::inline_data, 1, Real::count},
    {"stats '-' binary format='%double'", ReaderPlace::open_data, 0},
    {"f(x) = x**2", ReaderPlace::command, 0, Real::count},
    // Iterations.
    {"plot for [i=1:3] '-'", ReaderPlace::inline_data, 3, Real::count},
    {"plot for [i=1:10:3] '-'", ReaderPlace::inline_data, 4, Real::count},
    {"plot for [i=3:1:-1] '-'", ReaderPlace::inline_data, 3, Real::count},
    {"plot for [i=10:1:-4] '-'", ReaderPlace::inline_data, 3, Real::count},
    {"plot sin(x), for [i=3:1] '-'", ReaderPlace::inline_data, 1, Real::count},
    {"plot for [i=1:2] for [j=3:1] '-'", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-', for [s in ''] ''", ReaderPlace::inline_data, 2, Real::count},
    {"plot sin(x), for [i=3:1] 'nofile.dat'", ReaderPlace::command, 0},
    {"plot for [i=1.5:3.7] '-'", ReaderPlace::inline_data, 3, Real::count},
    {"plot for [i=1:2] for [j=1:3] '-'", ReaderPlace::inline_data, 6, Real::count},
    {"plot for [i=1:3] for [j=i:3] '-'", ReaderPlace::inline_data, 6, Real::count},
    {"plot for [s in \"a b  c\"] '-'", ReaderPlace::inline_data, 3, Real::count},
    {"plot '-', for [i=1:2] '-'", ReaderPlace::inline_data, 3, Real::count},
    {"plot '-', for [i=1:2] ''", ReaderPlace::inline_data, 3, Real::count},
    {"plot for [i=1:5] sin(i*x)", ReaderPlace::command, 0, Real::count},
    {"plot for [i=1:n] '-'",
     ReaderPlace::inline_data,
     3,
     Real::count,
     "n=3\n",
     Query::answers,
     {{"int(n)", 3}},
     {"int(n)"}},
    {"plot for [i=1:n] '-'", ReaderPlace::open_data, 0, Real::no, "", Query::answers, {}, {"int(n)"}},
    {"plot for [i=1:n] '-'", ReaderPlace::open_data, 0},
    {"plot for [i=1:n*2] '-'",
     ReaderPlace::inline_data,
     4,
     Real::count,
     "n=2\n",
     Query::answers,
     {{"int(n * 2)", 4}},
     {"int(n * 2)"}},
    {"plot for [i=k:n:s] '-'",
     ReaderPlace::inline_data,
     3,
     Real::count,
     "k=7\nn=1\ns=-3\n",
     Query::answers,
     {{"int(k)", 7}, {"int(n)", 1}, {"int(s)", -3}},
     {"int(k)", "int(n)", "int(s)"}},
    {"plot for [s in list] '-'",
     ReaderPlace::inline_data,
     2,
     Real::count,
     "list='x y'\n",
     Query::answers,
     {{"words(list)", 2}},
     {"words(list)"}},
    {"n=3; plot for [i=1:n] '-'", ReaderPlace::inline_data, 3, Real::count, "", Query::answers, {}, {}},
    {"m=2; plot for [i=1:m*n] '-'",
     ReaderPlace::inline_data,
     4,
     Real::count,
     "n=2\n",
     Query::answers,
     {{"int((2) * n)", 4}},
     {"int((2) * n)"}},
    {"n=n+1; plot for [i=1:n] '-'", ReaderPlace::open_data, 0, Real::no, "", Query::answers, {{"int(n)", 3}}, {}},
    {"plot for [i=1:3:0] '-'", ReaderPlace::command, 0, Real::count},
    // Datablocks.
    {"$d << EOD", ReaderPlace::datablock, 0},
    {"$d << EOD\n1 2\nplot '-'\n EOD\ne", ReaderPlace::datablock, 0},
    {"$d << EOD\n1 2\nEOD", ReaderPlace::command, 0, Real::count},
    {"$d << END\nplot '-'\nEND\r", ReaderPlace::command, 0, Real::count},
    {"$d << EOD\nEOD  ", ReaderPlace::command, 0, Real::count},
    {"$d << EOD\nEODX", ReaderPlace::command, 0, Real::count},
    {"$data<<stop\nplot '-'\nstop", ReaderPlace::command, 0, Real::count},
    {"$d << EOD; plot '-'\n1 2\nEOD", ReaderPlace::inline_data, 1, Real::count},
    // Brace blocks: gnuplot runs them once closed; their data follows.
    {"do for [i=1:2] {", ReaderPlace::brace_block, 0},
    {"do for [i=1:2] {\nplot '-'", ReaderPlace::brace_block, 0},
    {"do for [i=1:2] {\nplot '-'\n}", ReaderPlace::inline_data, 2, Real::count},
    {"do for [i=1:3] { plot '-' }", ReaderPlace::inline_data, 3, Real::count},
    {"do for [i=3:1] { plot '-' }", ReaderPlace::command, 0, Real::count},
    {"do for [i=1:2] {\n print '}'\n plot '-' # }\n}", ReaderPlace::inline_data, 2, Real::count},
    {"do for [i=1:2] {\n do for [j=1:3] {\n  plot '-'\n }\n}", ReaderPlace::inline_data, 6, Real::count},
    {"do for [i=1:3] { if (i==2) { plot '-', '-' } }", ReaderPlace::inline_data, 2, Real::count},
    {"do for [i=1:n] {\nplot '-'\n}",
     ReaderPlace::inline_data,
     2,
     Real::count,
     "n=2\n",
     Query::answers,
     {{"int(n)", 2}},
     {"int(n)"}},
    {"do for [i=1:n] {\nprint i\n}", ReaderPlace::command, 0, Real::count, "n=2\n", Query::answers, {}, {}},
    {"if (1) {\nplot '-'\n} ; print 'after'", ReaderPlace::inline_data, 1, Real::count},
    {"{\nplot '-'\n}", ReaderPlace::inline_data, 1, Real::count},
    {"if (c) {\n plot '-'\n} else {\n plot '-', '-'\n}",
     ReaderPlace::inline_data,
     2,
     Real::count,
     "c=0\n",
     Query::answers,
     {{"((c)!=0)", 0}},
     {"((c)!=0)"}},
    {"if (c) {\n plot '-'\n} else {\n plot '-', '-'\n}",
     ReaderPlace::inline_data,
     1,
     Real::count,
     "c=5\n",
     Query::answers,
     {{"((c)!=0)", 1}},
     {"((c)!=0)"}},
    {"if (c) {\n plot '-'\n} else {\n plot '-', '-'\n}",
     ReaderPlace::open_data,
     0,
     Real::no,
     "",
     Query::answers,
     {},
     {"((c)!=0)"}},
    {"if (c) { print 1 } else { print 2 }", ReaderPlace::command, 0, Real::count, "c=1\n", Query::answers, {}, {}},
    {"c=0; if (c) { plot '-' } else { plot '-', '-' }",
     ReaderPlace::inline_data,
     2,
     Real::count,
     "",
     Query::answers,
     {},
     {}},
    {"if (2 > 1 && 0 == 0) { plot '-' }", ReaderPlace::inline_data, 1, Real::count},
    {"if (0) {\n plot '-'\n} else if (1) {\n plot '-'\n}", ReaderPlace::command, 0, Real::count},
    {"if (0) plot '-'; plot '-'", ReaderPlace::command, 0, Real::count},
    {"if (1) plot '-'; plot '-'", ReaderPlace::inline_data, 2, Real::count},
    {"if (c) plot '-'",
     ReaderPlace::inline_data,
     1,
     Real::count,
     "c=1\n",
     Query::answers,
     {{"((c)!=0)", 1}},
     {"((c)!=0)"}},
    {"i=0; while (i<2) { plot '-'; i=i+1 }", ReaderPlace::open_data, 0},
    {"i=0; while (i<2) { i=i+1 }", ReaderPlace::command, 0, Real::count},
    // Statements, comments and continuations.
    {"print 1; plot '-'; plot '-'", ReaderPlace::inline_data, 2, Real::count},
    {"plot sin(x) # '-'", ReaderPlace::command, 0, Real::count},
    {"# plot '-'", ReaderPlace::command, 0, Real::count},
    {"plot '-' # ; plot '-'", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-' \r", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-',\\", ReaderPlace::continued, 0},
    {"plot '-',\\\n'-'", ReaderPlace::inline_data, 2, Real::count},
    {"plot '-',\\\r\n '-'", ReaderPlace::inline_data, 2, Real::count},
    {"print 1 # a comment \\\nplot '-'", ReaderPlace::command, 0, Real::count},
    {"print 'a;\\\nb'; plot '-'", ReaderPlace::inline_data, 1, Real::count},
    // What the caller feeds.
    {"eval \"plot '-'\"", ReaderPlace::command, 0},
    {"load 'other.gnu'", ReaderPlace::command, 0},
    {"call 'other.gnu' 1 2", ReaderPlace::command, 0},
    {"@macro", ReaderPlace::command, 0},
    // Inline data itself.
    {"plot '-'\n1 2\n  e  ", ReaderPlace::command, 0, Real::count},
    {"plot '-'\n1 2\nend", ReaderPlace::command, 0, Real::count},
    {"plot '-'\n1 2\nE", ReaderPlace::command, 0, Real::count},
    {"plot '-', '-'\n1 2\ne\n1e5 2\n\n# e", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-' binary format='%double'\nprint 1", ReaderPlace::command, 0},
    {"plot '-' binary format='%double'; plot '-'", ReaderPlace::open_data, 0},
    {"plot '-' binary format='%double'; plot '-'\n", ReaderPlace::inline_data, 1},
    {"plot '-'\nplot sin(x)\ne", ReaderPlace::command, 0},
    // replot.
    {"replot", ReaderPlace::command, 0, Real::count},
    {"plot '-'\n1 2\ne\nreplot", ReaderPlace::command, 0, Real::count},
    {"plot '-'\n1 2\ne\nreplot '-'", ReaderPlace::command, 0, Real::count},
    {"plot sin(x)\nreplot '-'", ReaderPlace::inline_data, 1, Real::count},
    {"plot sin(x)\nrep '-', '-'", ReaderPlace::inline_data, 2, Real::count},
    {"plot sin(x)\nreplot '-'\n1 2\ne\nreplot", ReaderPlace::command, 0, Real::count},
    {"plot sin(x)\nreplot cos(x)\nreplot", ReaderPlace::command, 0, Real::count},
    {"plot '-'\n1 2\ne\nreset\nreplot", ReaderPlace::inline_data, 1, Real::count},
    {"plot '-'\n1 2\ne\nreset\nreplot '-'", ReaderPlace::inline_data, 2, Real::count},
    {"plot '-', '-'\n1 2\ne\n1 2\ne\nreset\nreplot", ReaderPlace::inline_data, 2, Real::count},
    {"plot '-'\n1 2\ne\nreset errors\nreplot", ReaderPlace::command, 0, Real::count},
    {"plot '-'\n1 2\ne\nplot ''", ReaderPlace::inline_data, 1, Real::count},
    // pause.
    {"set term dumb\npause -1", ReaderPlace::pause_key, 0, Real::eats_line},
    {"set term dumb\npause -1 'Hit return'", ReaderPlace::pause_key, 0, Real::eats_line},
    {"set term dumb\npause mouse", ReaderPlace::pause_key, 0, Real::eats_line},
    {"set term dumb\npause mouse button1,keypress", ReaderPlace::pause_key, 0, Real::eats_line},
    {"pause -1", ReaderPlace::pause_key, 0},
    {"pause 0.01", ReaderPlace::command, 0, Real::count},
    {"pause mouse", ReaderPlace::command, 0},
};

TEST(GnuplotReader, TableOfLines) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const Outcome outcome = take(c.lines, c.query, c.answers);
        EXPECT_STREQ(place_name(outcome.reader.place()), place_name(c.place));
        EXPECT_EQ(outcome.reader.blocks_expected(), c.blocks);
        // Only the command place counts as a boundary; an open block, a continued line and a pause
        // waiting for a key do not.
        EXPECT_EQ(outcome.reader.at_boundary(), c.place == ReaderPlace::command);
        if (c.query == Query::answers) {
            EXPECT_EQ(outcome.asked, c.asked);
        }
        // A copy goes on from the same place, and the original is untouched.
        if (c.place == ReaderPlace::inline_data) {
            // The reader's total for the last inline read may include blocks that have already
            // ended, so it has to be at least the number still expected, not equal to it.
            EXPECT_EQ(outcome.reader.blocks_of_last_inline_read() >= c.blocks, true);
            GnuplotReader rows_fed = outcome.reader;
            GnuplotReader blocks_fed = outcome.reader;
            for (int block = 0; block < c.blocks; ++block) {
                // Checked before each block, so a reader that leaves inline data too early fails
                // here; one that stays too long fails the boundary check after the loop. One copy
                // gets the rows as text and finds the closing e itself, the other is told of whole
                // blocks, and both must finish after the same number.
                EXPECT_EQ(rows_fed.place(), ReaderPlace::inline_data);
                rows_fed.take_text(rows);
                blocks_fed.take_block();
            }
            EXPECT_TRUE(rows_fed.at_boundary());
            EXPECT_TRUE(blocks_fed.at_boundary());
            EXPECT_EQ(outcome.reader.blocks_expected(), c.blocks);
        }
    }
}

// Builds each script as setup, lines, blocks times the sample rows, then the marker. For "plot for
// [i=1:3] '-'" that is three copies of the rows. A count that is wrong in either direction shows
// up: too few blocks and the marker line is taken as data, too many and gnuplot meets "1 2 3" as a
// command.
TEST(GnuplotReader, RealGnuplotReadsAsTheTableSays) {
    for (const Case& c : cases) {
        if (c.real == Real::no) continue;
        SCOPED_TRACE(c.lines);
        std::string input = c.gnuplot_setup + std::string(c.lines) + "\n";
        // Must come directly after the case's lines, since the pause takes whatever line is next.
        if (c.real == Real::eats_line) input += std::string("print '") + eaten + "'\n";
        for (int block = 0; block < c.blocks; ++block) input += rows;
        input += std::string("print '") + marker + "'\n";
        const std::string output = run_gnuplot(input);
        EXPECT_NE(output.find(marker), std::string::npos) << output;
        // Catches a count that is too high, which the marker alone would miss: gnuplot can
        // complain about surplus rows and still go on to print it.
        EXPECT_EQ(output.find("invalid command"), std::string::npos) << output;
        EXPECT_EQ(output.find(eaten), std::string::npos) << output;
    }
}

// The two values follow different rules. The flag describes the latest plot or replot only, while
// the block count keeps the last inline read through later commands that read none: after a
// finished "plot '-'" and then "plot sin(x)" they are false and 1.
TEST(GnuplotReader, LastInlineReadAndReplot) {
    struct Expect {
        const char* lines;
        bool plot_read_inline;
        // Adds up all the reads of one line, so "plot '-'; plot for [i=1:3] '-'" gives 1+3 = 4,
        // and stats counts as well. It is 0 beside a true flag when the loop's end is unknown, as
        // with [i=1:n] and no query.
        int blocks_of_last_read;
    };
    const Expect expects[] = {
        {"plot sin(x)", false, 0},
        {"plot '-', '-'", true, 2},
        {"plot '-'\n1 2\ne\nplot sin(x)", false, 1},
        {"plot '-'\n1 2\ne\nreplot", false, 1},
        {"plot sin(x)\nreplot '-'", true, 1},
        {"plot '-'\n1 2\ne\nreset\nreplot", true, 1},
        {"plot '-'; plot for [i=1:3] '-'", true, 4},
        {"plot for [i=1:n] '-'", true, 0},
        {"stats '-'\n1\ne\nplot sin(x)", false, 1},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.lines);
        const Outcome outcome = take(e.lines);
        EXPECT_EQ(outcome.reader.last_plot_read_inline(), e.plot_read_inline);
        EXPECT_EQ(outcome.reader.blocks_of_last_inline_read(), e.blocks_of_last_read);
    }
}

// Rows that set no terminal rely on the reader starting with a window terminal. A pause after
// inline data on the same line takes effect only once the data has ended: "plot '-'; pause mouse"
// is first in inline_data with no mouse pause, and the pause begins after the closing e.
TEST(GnuplotReader, PauseTakesTheNextInput) {
    struct Expect {
        const char* lines;
        ReaderPlace place;
        bool pause_mouse;
    };
    const Expect expects[] = {
        // A window terminal takes one character as the key; the rest of the
        // line is a command.
        {"pause -1\nxplot '-'", ReaderPlace::inline_data, false},
        {"pause -1\n\nplot '-'", ReaderPlace::inline_data, false},
        {"set term qt\npause -1 'go'\n plot '-'", ReaderPlace::inline_data, false},
        // dumb takes the whole line.
        {"set term dumb\npause -1\nplot '-'", ReaderPlace::command, false},
        {"set term dumb\npause -1\nplot '-'\nplot '-'", ReaderPlace::inline_data, false},
        {"set term pngcairo\npause mouse close\nplot '-'", ReaderPlace::command, false},
        // A window waits for the mouse; the lines meanwhile are commands.
        {"pause mouse", ReaderPlace::command, true},
        {"set term x11\npause mouse any\nplot '-'", ReaderPlace::inline_data, true},
        {"plot '-'; pause mouse", ReaderPlace::inline_data, false},
        {"plot '-'; pause mouse\n1 2\ne", ReaderPlace::command, true},
        {"pause 3", ReaderPlace::command, false},
        {"set term dumb\nplot '-'; pause -1\n1 2\ne", ReaderPlace::pause_key, false},
        {"set term dumb\nplot '-'; pause -1\n1 2\ne\nprint 1", ReaderPlace::command, false},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.lines);
        Outcome outcome = take(e.lines);
        EXPECT_STREQ(place_name(outcome.reader.place()), place_name(e.place));
        EXPECT_EQ(outcome.reader.in_pause_mouse(), e.pause_mouse);
        // Also called for rows where no mouse pause is open, and there too the flag must be false
        // afterwards.
        outcome.reader.resume_from_mouse();
        EXPECT_FALSE(outcome.reader.in_pause_mouse());
    }
}

// The flag belongs to the latest line alone, so a following "print 1" clears it. A cd inside a
// brace block counts at the line that closes the block, because gnuplot runs nothing of it before
// then.
TEST(GnuplotReader, FolderChanges) {
    const std::pair<const char*, bool> expects[] = {
        {"cd '/tmp'", true},
        {"print 1; cd \"..\"", true},
        {"print 'cd x'", false},
        {"# cd 'x'", false},
        {"cdx = 1", false},
        {"if (1) { cd 'x' }", true},
        {"do for [i=1:2] {\ncd 'x'", false},
        {"do for [i=1:2] {\ncd 'x'\n}", true},
        {"cd 'x'\nprint 1", false},
    };
    for (const auto& [lines, changed] : expects) {
        SCOPED_TRACE(lines);
        EXPECT_EQ(take(lines).reader.last_line_changed_folder(), changed);
    }
}

// Every row starts from a new reader, whose terminal is "wxt". A "set term pop" without a push
// returns to that one, not to the terminal set just before, and a "set term" inside "if (0)"
// changes nothing. Commands may be shortened, as in "se o" or "set t", but "set mul" is too short
// to start a multiplot.
TEST(GnuplotReader, TerminalOutputPrintMultiplot) {
    struct Expect {
        const char* lines;
        const char* terminal;
        bool screen;
        // The last file named, kept after the output is closed, so 'a.png' remains while
        // output_open turns false. A name that is an expression, such as 'plot'.i.'.png', leaves
        // this empty with the output open, so the two must be read together.
        std::optional<std::string> output_file;
        bool output_open;
        // Set only for a literal file name. Printing to '-', to a pipe or to a datablock leaves it
        // empty, and a bare "set print" or "unset print" clears it.
        std::optional<std::string> print_file;
        bool multiplot;
    };
    const std::optional<std::string> none;
    const Expect expects[] = {
        {"", "wxt", true, none, false, none, false},
        {"set terminal pngcairo size 640,480", "pngcairo", false, none, false, none, false},
        {"set term dumb\nset t qt", "qt", true, none, false, none, false},
        {"set te x11", "x11", true, none, false, none, false},
        {"set term windows", "windows", true, none, false, none, false},
        {"set term aqua", "aqua", true, none, false, none, false},
        {"set term dumb\nset term push\nset term pngcairo\nset term pop", "dumb", false, none, false, none, false},
        {"set term dumb\nset term pop", "wxt", true, none, false, none, false},
        {"if (0) { set term dumb }", "wxt", true, none, false, none, false},
        {"set output 'a.png'", "wxt", true, "a.png", true, none, false},
        {"set out \"b c.png\"", "wxt", true, "b c.png", true, none, false},
        {"se o 'O''Brien.png'", "wxt", true, "O'Brien.png", true, none, false},
        {"set output 'a.png'\nunset output", "wxt", true, "a.png", false, none, false},
        {"set output 'a.png'\nset output", "wxt", true, "a.png", false, none, false},
        {"set output 'a.png'\nuns o", "wxt", true, "a.png", false, none, false},
        {"set output 'plot'.i.'.png'", "wxt", true, none, true, none, false},
        {"set output name", "wxt", true, none, true, none, false},
        {"set print 'p.txt'", "wxt", true, none, false, "p.txt", false},
        {"set print \"p.txt\" append", "wxt", true, none, false, "p.txt", false},
        {"set pr 'q.txt'", "wxt", true, none, false, "q.txt", false},
        {"set print '-'", "wxt", true, none, false, none, false},
        {"set print '| cat'", "wxt", true, none, false, none, false},
        {"set print $lines", "wxt", true, none, false, none, false},
        {"set print 'p.txt'\nset print", "wxt", true, none, false, none, false},
        {"set print 'p.txt'\nunset print", "wxt", true, none, false, none, false},
        {"set multiplot layout 2,1", "wxt", true, none, false, none, true},
        {"set multi\nunset multi", "wxt", true, none, false, none, false},
        {"set mul", "wxt", true, none, false, none, false},
        {"set term pngcairo; set output 'x.png'; set multiplot", "pngcairo", false, "x.png", true, none, true},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.lines);
        const GnuplotReader reader = take(e.lines).reader;
        EXPECT_EQ(reader.terminal(), e.terminal);
        EXPECT_EQ(reader.screen_terminal(), e.screen);
        EXPECT_EQ(reader.output_file(), e.output_file);
        EXPECT_EQ(reader.output_open(), e.output_open);
        EXPECT_EQ(reader.print_file(), e.print_file);
        EXPECT_EQ(reader.in_multiplot(), e.multiplot);
        EXPECT_TRUE(reader.at_boundary());
    }
}

// State carries over between calls: the first ends one of two blocks and leaves 1, the second
// finishes the other and goes on to a command in the same text. The last call uses "\r\n" line
// ends, and its closed loop runs twice with one read each, hence 2.
TEST(GnuplotReader, TextIsTakenLineByLine) {
    GnuplotReader reader;
    reader.take_text("plot '-', '-'\n1 2\ne\n");
    EXPECT_EQ(reader.blocks_expected(), 1);
    reader.take_text("3 4\ne\nprint 1\n");
    EXPECT_TRUE(reader.at_boundary());
    reader.take_text("do for [i=1:2] {\r\n  plot '-'\r\n}\r\n");
    EXPECT_EQ(reader.blocks_expected(), 2);
}

}  // namespace
