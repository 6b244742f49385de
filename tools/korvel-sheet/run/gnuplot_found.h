#ifndef KORVEL_SHEET_GNUPLOT_FOUND_H
#define KORVEL_SHEET_GNUPLOT_FOUND_H

#include <string>

namespace korvel_sheet {

// The gnuplot that the add-in will start, as one line for --version: the
// program found on PATH and the version it reports, or that none was found.
std::string describe_gnuplot_on_path();

}  // namespace korvel_sheet

#endif
