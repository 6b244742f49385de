// The workbook runner's reading side on arbitrary bytes: CSV records with
// the separator their first line shows, or a spreadsheet file (.xlsx, .ods);
// the cells and formulas built from them (operators, built-in functions,
// references, other sheets), the calculation order and one calculation
// through a set of stand-in worksheet functions. Nothing may crash, hang or
// grow without bound; what write_csv writes must read back as the same
// records; and no cell may show a number that is not finite.
//
// Spreadsheet inputs come in three forms, so that mutations reach the XML
// readers rather than die in the zip container: bytes that are a zip archive
// themselves; "#xlsx\n" then the inside of a worksheet's <sheetData>,
// optionally followed by "\n#strings\n" and the shared strings' items; and
// "#ods\n" then the <table:table> elements of a spreadsheet's content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <cmath>

#include "tests/sheet/spreadsheet_books.h"
#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/book/book_file.h"
#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/book/csv.h"
#include "tools/korvel-sheet/run/evaluator.h"
#include "tools/korvel-sheet/book/workbook.h"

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
        if (args.empty() || args[0].shape() == ArgValue::Shape::missing) return CellValue::make_text("none");
        if (args[0].shape() == ArgValue::Shape::array)
            return CellValue::make_number(double(args[0].rows()) * double(args[0].columns()));
        return args[0].scalar();
    };
    f.after_call = [](const std::string& name, const std::vector<ArgValue>&, const CellAddress&, const CellValue&) {
        return std::vector<CallNote>{{name == "FAIL" ? CallNote::Level::error : CallNote::Level::warning, name}};
    };
    return f;
}

// Orders and calculates the whole book once, checking what holds for any book.
void calculate(Workbook& book) {
    const CalcOrder order = calc_order(book);
    if (order.cycles.empty() && order.order.size() != book.formula_cells().size()) std::abort();
    Evaluator evaluator(book, stand_in_functions());
    evaluator.check();
    evaluator.calculate(order.order);
    for (const CellAddress& at : book.formula_cells()) {
        const CellValue& v = book.cell(at)->value;
        if (v.kind() == CellValue::Kind::number && !std::isfinite(v.number())) std::abort();
    }
}

// The spreadsheet file an input stands for, or nothing when it is CSV.
std::optional<std::string> spreadsheet_bytes(std::string_view text) {
    auto after = [&](std::string_view head) { return text.substr(head.size()); };
    if (text.rfind("#xlsx\n", 0) == 0) {
        std::string_view rest = after("#xlsx\n");
        size_t split = rest.find("\n#strings\n");
        std::vector<std::string> strings;
        if (split != std::string_view::npos) strings.emplace_back(rest.substr(split + 10));
        // A second sheet for references to another sheet to find.
        return korvel_test::xlsx_book(
            {{"Sheet1", std::string(rest.substr(0, split))}, {"Two", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}},
            strings);
    }
    if (text.rfind("#ods\n", 0) == 0) return korvel_test::ods_book(std::string(after("#ods\n")));
    if (text.rfind("PK\x03\x04", 0) == 0) return std::string(text);
    return std::nullopt;
}

// A spreadsheet file: read, built, calculated, every sheet written out.
int run_spreadsheet(const std::string& bytes) {
    try {
        if (book_format(bytes, "fuzz") != BookFormat::spreadsheet) std::abort();
        SpreadsheetBook file = read_spreadsheet_book(bytes);
        Workbook& book = file.book;
        if (book.sheet_count() < 1 || size_t(book.sheet_count()) > max_sheets) std::abort();
        calculate(book);
        for (int s = 0; s < book.sheet_count(); ++s) (void)write_csv(book.evaluated_rows(s));
    } catch (const BookError&) {
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<std::string> bytes = spreadsheet_bytes(text)) return run_spreadsheet(*bytes);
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
    calculate(book);
    const std::vector<CsvRow> result = book.evaluated_rows();
    if (result.size() != rows.size()) std::abort();
    (void)write_csv(result);
    return 0;
}
