#ifndef KORVEL_ADDIN_CALLER_KEY_H
#define KORVEL_ADDIN_CALLER_KEY_H

#include <string>

namespace KORVEL {

// The registry key of whatever called the worksheet function now running:
// the cell key of the top-left cell of the calling cell or range, or
// non_cell_key() for a caller that is not a cell (VBA). Asks Excel, so it is
// valid only inside a worksheet function; lets the kit's exceptions through.
std::string caller_key();

// The calling cell itself, for telling callers apart: its sheet's identifier,
// row and column in full ("<sheet>:<row>:<column>"), or "VBA" for a caller
// that is not a cell. Unlike a key, two sheets never share one.
std::string caller_cell();

}  // namespace KORVEL

#endif
