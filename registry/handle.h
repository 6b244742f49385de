#ifndef KORVEL_REGISTRY_HANDLE_H
#define KORVEL_REGISTRY_HANDLE_H

// The texts by which worksheet cells name a live plot: the handle
// name@key@version, the registry keys inside it, and the key of a cell.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

// The one integer the handle rules refuse as a version, as they refuse a
// version text that holds no integer at all. Kept for compatibility: handle
// texts stored in workbooks have always had this version refused, and the
// same text must give the same error whichever release reads it.
inline constexpr int refused_version = -1234567898;

// name + "@" + key + "@" + version; nothing is validated.
std::string make_handle(const std::string& name, const std::string& key, int version);

// Splits at the first and the last "@". False when the text is not of the
// name@key@version shape; throws "#Err: can't find version in handle: " +
// handle when the shape is right but the version is not an integer (or is
// refused_version).
bool split_handle(const std::string& handle, std::string& name, std::string& key);

// The integer an input string stream reads from the front of text; nothing
// when the stream reads none, or none that fits 32 bits.
std::optional<int> parse_int(const std::string& text);

// The worksheet's letters of a 0-based column: A..Z, AA..ZZ, AAA..XFD.
std::string column_letters(int column);

// Column letters, the 1-based row and "_", then the decimal text of the sheet
// identifier from its seventh character on. A sheet identifier of fewer than
// six digits throws std::out_of_range.
std::string cell_key(int row, int column, std::uintptr_t sheet_id);

// Every key the cell may be filed under, shortest first: cell_key's, then
// each with one more digit of the sheet identifier, up to the whole of it.
// Two sheets whose identifiers end alike part at the first digit in which
// they differ. Throws as cell_key does.
std::vector<std::string> cell_keys(int row, int column, std::uintptr_t sheet_id);

// The key shared by every caller that is not a worksheet cell (VBA).
std::string non_cell_key();

}  // namespace KORVEL

#endif
