#ifndef KORVEL_ADDIN_CALLER_KEY_H
#define KORVEL_ADDIN_CALLER_KEY_H

#include <cstdint>
#include <optional>
#include <string>

#include "registry/plot_registry.h"

namespace KORVEL {

// Where the caller's plot is filed, and the sheet that owns it.
struct CallerKey {
    std::string key;
    std::optional<std::uintptr_t> sheet_id;  // in full; none for a caller that is not a cell
};

// The registry key of whatever called the worksheet function now running:
// for a cell or range, the key the registry gives its top-left cell (the
// key of that cell's own plot, or a free one); non_cell_key() for a caller
// that is not a cell (VBA). Asks Excel, so it is valid only inside a
// worksheet function; lets the kit's exceptions through.
CallerKey caller_key(const PlotRegistry& registry);

// The calling cell itself, for telling callers apart: its sheet's identifier,
// row and column in full ("<sheet>:<row>:<column>"), or "VBA" for a caller
// that is not a cell. Unlike a key, two sheets never share one.
std::string caller_cell();

}  // namespace KORVEL

#endif
