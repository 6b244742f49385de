#ifndef KORVEL_SHEET_STANDARD_OUTPUT_H
#define KORVEL_SHEET_STANDARD_OUTPUT_H

// korvel-sheet's standard output carries the CSV and nothing else. gnuplot
// and any other child inherit descriptor 1, and gnuplot writes there: what
// `set print '-'` prints, and a picture when no `set output` names a file.

#include <string>

namespace korvel_sheet {

// Moves the standard output to a new descriptor that no child inherits, and
// points descriptor 1 at the standard error. Returns the new descriptor, or
// -1 when the program was started without a standard output.
int keep_stdout_for_csv();

// Writes all of the text to a descriptor; false with errno set on failure.
bool write_all(int fd, const std::string& text);

}  // namespace korvel_sheet

#endif
