// The workbook runner's reading side on arbitrary bytes: CSV records with
// the separator their first line shows, the cells and formulas built from
// them (operators, built-in functions, references), the calculation order and
// one calculation through a set of stand-in worksheet functions. Nothing may
// crash, hang or grow without bound; what write_csv writes must read back as
// the same records; and no cell may show a number that is not finite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <cmath>

#include "tools/korvel-sheet/calc_order.h"
#include "tools/korvel-sheet/csv.h"
#include "tools/korvel-sheet/evaluator.h"
#include "tools/korvel-sheet/workbook.h"

using namespace korvel_sheet;

namespace {

// Two functions the formulas may call: ECHO answers its first argument (or
// the size of a block), FAIL throws as a host that refuses a call does; each
// call of FAIL leaves an error note and ECHO a warning.
SheetFunctions stand_in_functions() {
    SheetFunctions f;
    f.find = [](const std::string& written) -> std::optional<std::string> {
        std::string upper;
        for (char c : written) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (upper == "ECHO" || upper == "FAIL") return upper;
        return std::nullopt;
    };
    f.call = [](const std::string& name, const std::vector<ArgValue>& args, const CellAddress& caller) {
        if (name == "FAIL") throw std::runtime_error("refused at " + cell_name(caller));
        if (args.empty() || args[0].kind == ArgValue::Kind::missing) return CellValue::make_text("none");
        if (args[0].kind == ArgValue::Kind::block)
            return CellValue::make_number(double(args[0].rows) * args[0].columns);
        return args[0].scalar;
    };
    f.after_call = [](const std::string& name, const CellAddress&, const CellValue&) {
        return std::vector<CallNote>{{name == "FAIL" ? CallNote::Level::error : CallNote::Level::warning, name}};
    };
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const char delimiter = detect_delimiter(text);
    const char undetected = undetected_delimiter(text);
    if (undetected != '\0' && undetected != '|') std::abort();
    std::vector<CsvRow> rows;
    try {
        rows = read_csv(text, delimiter);
    } catch (const CsvError& e) {
        if (e.line < 1) std::abort();
        return 0;
    }
    // A first field that begins with a byte order mark loses it on re-reading,
    // as the reader skips one there; every other record must come back whole,
    // written with commas whatever the separator read.
    const bool leading_mark = !rows.empty() && rows[0][0].rfind("\xEF\xBB\xBF", 0) == 0;
    if (!leading_mark && read_csv(write_csv(rows)) != rows) std::abort();

    Workbook book(rows, delimiter == ';');
    const CalcOrder order = calc_order(book);
    if (order.cycles.empty() && order.order.size() != book.formula_cells().size()) std::abort();
    Evaluator evaluator(book, stand_in_functions());
    evaluator.check();
    evaluator.calculate(order.order);
    for (const CellAddress& at : book.formula_cells()) {
        const CellValue& v = book.cell(at)->value;
        if (v.kind == CellValue::Kind::number && !std::isfinite(v.number)) std::abort();
    }
    const std::vector<CsvRow> result = book.evaluated_rows();
    if (result.size() != rows.size()) std::abort();
    (void)write_csv(result);
    return 0;
}
