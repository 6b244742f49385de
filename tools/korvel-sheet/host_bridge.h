#ifndef KORVEL_SHEET_HOST_BRIDGE_H
#define KORVEL_SHEET_HOST_BRIDGE_H

// Runs workbooks on the Excel host emulator: values cross between the
// workbook's cells and the emulator's, and every formula calls from its own
// cell on one sheet.

#include <cstdint>
#include <string>

#include "host/host.h"
#include "tools/korvel-sheet/sheet_runner.h"

namespace korvel_sheet {

// The identifier of the one sheet of every run. Keys of plots end in the
// tail of its decimal text: 305419896 gives cell keys such as C5_896.
inline constexpr std::uintptr_t sheet_id = 0x12345678;

xlhost::Value to_host_value(const ArgValue& a);
xlhost::Value to_host_value(const CellValue& v);
// What a cell shows for a function's result: the top-left cell of an array,
// #NUM! for a null result.
CellValue from_host_value(const xlhost::Value& v);

// Loads an add-in into a new emulated Excel (version 12 interface), opens it
// and offers its accepted registrations. Throws std::exception on failure.
LoadedAddin load_addin_in_host(const std::string& path);

}  // namespace korvel_sheet

#endif
