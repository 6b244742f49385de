#ifndef KORVEL_REGISTRY_HANDLE_H
#define KORVEL_REGISTRY_HANDLE_H

// The texts by which worksheet cells name a live plot: the handle
// name@key@version, the registry keys inside it, and the key of a cell.

#include <cstdint>
#include <string>

namespace KORVEL {

// What parse_int answers when the text holds no 32-bit integer.
inline constexpr int parse_int_failure = -1234567898;

// name + "@" + key + "@" + version; nothing is validated.
std::string make_handle(const std::string& name, const std::string& key, int version);

// Splits at the first and the last "@". False when the text is not of the
// name@key@version shape; throws "#Err: can't find version in handle: " +
// handle when the shape is right but the version is not an integer.
bool split_handle(const std::string& handle, std::string& name, std::string& key);

// The integer an input string stream reads from the front of text, or
// parse_int_failure.
int parse_int(const std::string& text);

// The worksheet's letters of a 0-based column: A..Z, AA..ZZ, AAA..XFD.
std::string column_letters(int column);

// Column letters, the 1-based row and "_", then the decimal text of the sheet
// identifier from its seventh character on. A sheet identifier of fewer than
// six digits throws std::out_of_range.
std::string cell_key(int row, int column, std::uintptr_t sheet_id);

// The key shared by every caller that is not a worksheet cell (VBA).
std::string non_cell_key();

}  // namespace KORVEL

#endif
