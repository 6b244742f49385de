#ifndef KORVEL_BENCH_EXCEL_VALUES_H
#define KORVEL_BENCH_EXCEL_VALUES_H

// Values as Excel holds them when it calls a worksheet function registered
// with Q, for benchmarks that call the add-in's entry points directly: then
// the time measured is the add-in's alone, not the emulator's conversions of
// its own values into Excel's.

#include <string>
#include <vector>

#include "xlkit/xl_types.h"

namespace korvel_bench {

// A counted UTF-16 text; the benchmarks' texts are ASCII.
struct ExcelText {
    std::u16string units;
    xl::XLOPER12 oper{};
    explicit ExcelText(const std::string& ascii) {
        units.push_back(static_cast<char16_t>(ascii.size()));
        units.append(ascii.begin(), ascii.end());
        oper.val.str = units.data();
        oper.xltype = xl::xltypeStr;
    }
};

// One column of number cells.
struct ExcelColumn {
    std::vector<xl::XLOPER12> cells;
    xl::XLOPER12 oper{};
    explicit ExcelColumn(const std::vector<double>& numbers) : cells(numbers.size()) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            cells[i].val.num = numbers[i];
            cells[i].xltype = xl::xltypeNum;
        }
        oper.val.array.lparray = cells.data();
        oper.val.array.rows = static_cast<xl::RW>(cells.size());
        oper.val.array.columns = 1;
        oper.xltype = xl::xltypeMulti;
    }
};

inline xl::XLOPER12 excel_missing() {
    xl::XLOPER12 oper{};
    oper.xltype = xl::xltypeMissing;
    return oper;
}

// The ASCII text of a text result, or "" for any other result.
inline std::string text_of(const xl::XLOPER12* result) {
    if (result == nullptr || (result->xltype & xl::xltypeMask) != xl::xltypeStr) {
        return std::string();
    }
    return std::string(result->val.str + 1, result->val.str + 1 + result->val.str[0]);
}

using Entry2 = xl::XLOPER12* (*)(xl::XLOPER12*, xl::XLOPER12*);
using Entry8 = xl::XLOPER12* (*)(xl::XLOPER12*, xl::XLOPER12*, xl::XLOPER12*, xl::XLOPER12*, xl::XLOPER12*,
                                 xl::XLOPER12*, xl::XLOPER12*, xl::XLOPER12*);

}  // namespace korvel_bench

#endif
