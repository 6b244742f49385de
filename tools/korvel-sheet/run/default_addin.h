#ifndef KORVEL_SHEET_DEFAULT_ADDIN_H
#define KORVEL_SHEET_DEFAULT_ADDIN_H

#include <string>

namespace korvel_sheet {

// The libkorvel.so that korvel-sheet loads when no --addin is given: the one
// installed beside the program (bin/../lib), else the one of the build tree it
// was built in; empty when neither exists.
std::string default_addin_path();

}  // namespace korvel_sheet

#endif
