#ifndef KORVEL_HOST_COERCE_H
#define KORVEL_HOST_COERCE_H

#include <cstdint>
#include <optional>
#include <string>

#include "host/value.h"

namespace xlhost {

// A number as Excel shows it in a General cell: up to 15 significant
// digits, exponent form (1E+20, 1.5E-07) for very large or small values.
std::string excel_number_text(double d);

// Excel's coercion of a cell value to one of the xltype bits in `wanted`
// (xltypeNum, Str, Bool, Err, Multi, Nil); nothing when it cannot be done.
// A value already of a wanted type comes back unchanged; an array asked for
// a scalar gives its first cell's coercion.
std::optional<Value> coerce_value(const Value& value, std::uint32_t wanted);

}  // namespace xlhost

#endif
