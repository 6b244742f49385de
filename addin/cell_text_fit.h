#ifndef KORVEL_ADDIN_CELL_TEXT_FIT_H
#define KORVEL_ADDIN_CELL_TEXT_FIT_H

#include <string>

namespace KORVEL {

// The end of a text of lines, made to fit a cell: 32767 UTF-16 units under
// version 12, 254 bytes under version 4. Whole lines go from the front
// first, so the newest line stays last; a last line that alone is too long
// keeps its tail, never split inside a character.
std::string fit_lines_to_cell(const std::string& text, bool version12);

}  // namespace KORVEL

#endif
