#ifndef KORVEL_SHEET_IGNORE_CASE_H
#define KORVEL_SHEET_IGNORE_CASE_H

// Names and the texts TRUE and FALSE match in any letter case, as in Excel.

#include <cctype>
#include <string_view>

namespace korvel_sheet {

inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

}  // namespace korvel_sheet

#endif
