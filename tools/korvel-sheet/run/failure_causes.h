#ifndef KORVEL_SHEET_FAILURE_CAUSES_H
#define KORVEL_SHEET_FAILURE_CAUSES_H

// Why a cell failed, said once and where it lies: a failure that only
// passes on an upstream one names that cell, and a PlotVec that cannot use
// its ranges names the value that stops it.

#include <optional>
#include <string>

#include "tools/korvel-sheet/book/workbook.h"

namespace korvel_sheet {

// What a failed cell's line says instead of what the cell shows, or nothing
// when that is the cause itself:
// - "PlotVec: B13 holds the text "abc", not a number" (or an error value,
//   or TRUE / FALSE) for a PlotVec whose range holds what it cannot use;
// - "PlotVec: vec1 (A1:A4) has 4 values and vec2 (C1:C3) has 3, not the
//   same size" for a PlotVec whose ranges differ in length;
// - "fails because B5 fails" for a cell that reads a failed cell.
// `failed` tells whether a cell's value shows a failure.
std::optional<std::string> failure_cause(const Workbook& book, const CellAddress& at, bool (*failed)(const CellValue&));

// A check's message made to agree with the grid: "unknown function SINN
// (the cell shows #NAME?)" for a cell that shows something else, because
// the unknown name sits inside a call, says what the cell shows.
std::string agreeing_with_grid(const Workbook& book, const Diagnostic& d);

// A CSV error's message with a hint that fits a formula written unquoted:
// its comma split it into fields, so the whole formula must be quoted.
std::string csv_error_hint(const std::string& message, const std::string& text, int line);

}  // namespace korvel_sheet

#endif
