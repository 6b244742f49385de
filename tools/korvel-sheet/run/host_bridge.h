#ifndef KORVEL_SHEET_HOST_BRIDGE_H
#define KORVEL_SHEET_HOST_BRIDGE_H

// Runs workbooks on the Excel host emulator: values cross between the
// workbook's cells and the emulator's, and every formula calls from its own
// cell on its own sheet.

#include <cstdint>
#include <string>

#include "host/host.h"
#include "tools/korvel-sheet/run/sheet_runner.h"

namespace korvel_sheet {

// The identifier of a workbook's first sheet, and of the one sheet of a CSV
// workbook. Keys of plots end in the tail of its decimal text from the
// seventh digit on: 305419896 gives cell keys such as C5_896.
inline constexpr std::uintptr_t sheet_id = 0x12345678;

// The identifier of the sheet with this index: the same first six digits as
// `sheet_id`, and the last three counting on from it, so that the same cell
// on two sheets has two keys, as in Excel.
std::uintptr_t sheet_id_of(int sheet);

// Loads an add-in into a new emulated Excel (version 12 interface), opens it
// and offers its accepted registrations. Throws std::exception on failure.
LoadedAddin load_addin_in_host(const std::string& path);

}  // namespace korvel_sheet

#endif
