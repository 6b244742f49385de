#ifndef KORVEL_SHEET_FORMULA_DIALECT_H
#define KORVEL_SHEET_FORMULA_DIALECT_H

// Formulas as spreadsheet files store them, brought to the runner's syntax
// (Excel's A1 notation, "," between arguments, Sheet!A1 references) before
// they are parsed. These are rewrites of the text, token by token, with the
// tokenizer the parser reads through (formula_tokens.h) set to the file's
// dialect: texts, quoted sheet names and the blanks between tokens pass
// through untouched, and the book keeps the result as the cell's formula.

#include <string>
#include <string_view>

namespace korvel_sheet {

// A .xlsx <f> text (no leading "="): Excel's storage prefixes `_xll.` (add-in
// functions) and `_xlfn.` / `_xlws.` (newer built-ins) are dropped, and the
// functions TRUE() and FALSE(), as LibreOffice writes them, become the values.
std::string formula_from_xlsx(std::string_view stored);

// An .ods table:formula text: OpenFormula, as in `of:=PLOTVEC([.B6];;[.A10:.A50])`.
// The namespace prefix goes, `[.A1]` becomes A1, `[.A1:.B2]` A1:B2,
// `[Data.A1]` Data!A1, `['My data'.B2]` 'My data'!B2, ";" becomes ",", and
// TRUE() / FALSE() and the prefixes as for .xlsx.
std::string formula_from_ods(std::string_view stored);

// The formula of a .xlsx shared-formula group moved from the group's first
// cell by `rows` and `columns`: every relative part of a reference shifts,
// the parts marked with $ stay. A reference pushed off the sheet becomes
// #REF!, as Excel shows it. `formula` is in the runner's syntax, as
// formula_from_xlsx made it.
std::string shift_formula(std::string_view formula, int rows, int columns);

// A sheet name as a reference writes it: bare when it is a plain name,
// otherwise in single quotes with inner quotes doubled.
std::string sheet_reference_name(std::string_view sheet);

}  // namespace korvel_sheet

#endif
