#ifndef KORVEL_SHEET_GNUPLOT_MESSAGES_H
#define KORVEL_SHEET_GNUPLOT_MESSAGES_H

// What gnuplot writes to its error output, sorted into what a run must say.

#include <string>
#include <vector>

#include "tools/korvel-sheet/run/evaluator.h"

namespace korvel_sheet {

// The notes for whole lines of gnuplot's error output, in order:
// - a "line N: ..." message holding "warning:" is a warning, any other such
//   message an error (also when it names a loaded file: "\"f.gp\" line 3: ...");
//   both read "gnuplot: line N: ...", trimmed;
// - the command gnuplot echoes before a message ("gnuplot> set output ...")
//   goes with it, at its level, and so do the lines that continue an error
//   up to the blank line gnuplot ends it with ("system error: ...");
// - every other line (fit's report, print output, the caret under an echoed
//   command, what a terminal says) is a detail.
// Blank lines give no note.
std::vector<CallNote> gnuplot_notes(const std::string& text);

}  // namespace korvel_sheet

#endif
