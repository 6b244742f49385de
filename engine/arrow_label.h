#ifndef KORVEL_ENGINE_ARROW_LABEL_H
#define KORVEL_ENGINE_ARROW_LABEL_H

#include <string>

namespace KORVEL {

// The "set arrow " line of command_arrow; a coordinate equal to
// no_value_number becomes the matching marked mouse point.
std::string arrow_command_text(int n, const std::string& style, double x1, double y1, double x2, double y2);

// The "set label " line of command_label; the label text goes between double
// quotes unchanged, so gnuplot's own escapes in it (\n) take effect.
std::string label_command_text(const std::string& label, int n, const std::string& style, double x, double y);

}  // namespace KORVEL

#endif
