#ifndef KORVEL_SHEET_WATCH_H
#define KORVEL_SHEET_WATCH_H

// korvel-sheet --watch: the workbook is calculated once, and after each save
// recalculated as Excel recalculates after an edit, through the same plots,
// so that their windows stay open and show what the book now says.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/korvel-sheet/run/sheet_runner.h"

namespace korvel_sheet {

// The cells whose content differs between two readings of a book, in
// row-major order sheet by sheet: a formula whose text changed, a value
// that changed, a cell that was filled or emptied.
std::vector<CellAddress> changed_cells(const Workbook& before, const Workbook& after);

// Whether a gnuplot command line, or the text of a formula that builds one,
// points the plot at a file: `set output` or `set table` (not into a
// datablock), in any of their abbreviations (`set o`, `set tab`).
bool names_output_file(const std::string& text);

// Blocks until the workbook may have been saved again: true, or false when
// the watch is to end.
using NextSave = std::function<bool()>;

// Says what the plots' gnuplots wrote on their standard output since it was
// last asked, as lines.
using ChildOutput = std::function<void(std::ostream& said)>;

// Calculates the workbook, then after each save that next_save reports
// recalculates what changed and what depends on it, in order. A plot whose
// creating cell changed or is gone is removed first, as PlotRemove removes
// it; a plot whose commands point it at a file is calculated again from its
// creating cell on, so that the file is written whole. Each run writes one
// line on `err` with what it did, its messages and its failures, and what
// gnuplot wrote on its standard output (child_output, when given); a file
// that cannot run leaves the last good state as it was. The grid goes to
// options.output_path after each good run, when one is named. Returns the
// exit code of the last good run (2 when none ran, or the add-in would not
// load).
int watch_workbook(const RunOptions& options, const AddinLoader& load, const std::string& default_addin,
                   const NextSave& next_save, const ChildOutput& child_output, std::ostream& err);

}  // namespace korvel_sheet

#endif
