#ifndef KORVEL_SHEET_STANDARD_OUTPUT_H
#define KORVEL_SHEET_STANDARD_OUTPUT_H

// korvel-sheet's standard output carries the CSV and nothing else. gnuplot
// and any other child inherit descriptor 1, and gnuplot writes there: what
// `set print '-'` prints, and a picture when no `set output` names a file.

#include <cstddef>
#include <ostream>
#include <string>

namespace korvel_sheet {

// Moves the standard output to a new descriptor that no child inherits, and
// points descriptor 1 at the standard error. Returns the new descriptor, or
// -1 when the program was started without a standard output.
int keep_stdout_for_csv();

// Points descriptor 1 at a file without a name, so that what the children
// write there is read once they are done rather than copied raw onto the
// terminal. Returns the file's descriptor, or -1 when descriptor 1 stays as
// it was.
int capture_child_output();

// What the children wrote to the captured file since the last call: its
// text copied to `err`, and in place of a picture's bytes (a terminal with
// no output file writes its picture there) one line that says how many.
void report_child_output(int fd, std::ostream& err);

// gnuplot's standard output, sorted: the text it holds, and how many of its
// bytes belong to pictures or other binary output.
struct SortedOutput {
    std::string text;
    std::size_t binary_bytes = 0;
};
SortedOutput sort_child_output(const std::string& bytes);

// Writes all of the text to a descriptor; false with errno set on failure.
bool write_all(int fd, const std::string& text);

}  // namespace korvel_sheet

#endif
