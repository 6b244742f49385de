#include "engine/arrow_label.h"

#include "engine/korvel.h"
#include "engine/plot_core.h"
#include "engine/text_or_empty.h"
#include "engine/text_routines.h"

namespace KORVEL {

namespace {

// Exact comparison: only the marker itself stands for the mouse point.
std::string coordinate_text(double value, const char* mouse_variable) {
    return value == no_value_number ? std::string(mouse_variable) : to_text(value);
}

std::string tag_text(int n) { return n > 0 ? to_text(n) + " " : std::string(); }

}  // namespace

// The doubled blanks of both lines (before "from" and "at", before the style,
// and the blanks that stand for an empty style) are kept for compatibility:
// gnuplot ignores them, but recordings of the command stream that are
// compared byte for byte, the golden streams among them, hold these bytes.
std::string arrow_command_text(int n, const std::string& style, double x1, double y1, double x2, double y2) {
    return "set arrow " + tag_text(n) + " from " + coordinate_text(x1, "mouse_x_a") + "," +
           coordinate_text(y1, "mouse_y_a") + " to " + coordinate_text(x2, "mouse_x_b") + "," +
           coordinate_text(y2, "mouse_y_b") + " " + (style.empty() ? std::string(" head filled ") : style);
}

std::string label_command_text(const std::string& label, int n, const std::string& style, double x, double y) {
    return "set label " + tag_text(n) + "\"" + label + "\"" + " " + " at " + coordinate_text(x, "mouse_x_b") + "," +
           coordinate_text(y, "mouse_y_b") + " " + (style.empty() ? std::string(" ") : style);
}

Plot& Plot::command_arrow(const int& n, const char* style, const double& x1, const double& y1, const double& x2,
                          const double& y2) {
    if (core) {
        core->command(arrow_command_text(n, text_or_empty(style), x1, y1, x2, y2));
        core->command("refresh");
    }
    return *this;
}

Plot& Plot::command_label(const char* label, const int& n, const char* style, const double& x, const double& y) {
    if (core) {
        core->command(label_command_text(text_or_empty(label), n, text_or_empty(style), x, y));
        core->command("refresh");
    }
    return *this;
}

}  // namespace KORVEL
