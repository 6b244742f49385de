#include "tools/korvel-sheet/workbook.h"

#include <charconv>
#include <cmath>

#include "tools/korvel-sheet/ignore_case.h"

namespace korvel_sheet {

std::string format_diagnostic(const Diagnostic& d) { return cell_name(d.cell) + ": " + d.message; }



std::optional<double> read_number(std::string_view field, bool decimal_comma) {
    size_t b = field.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::nullopt;
    field = field.substr(b, field.find_last_not_of(' ') - b + 1);
    size_t i = 0;
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') negative = field[i++] == '-';
    auto digits = [&] {
        size_t n = 0;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i, ++n;
        return n;
    };
    size_t start = i;
    size_t mantissa = digits();
    size_t point = std::string_view::npos;
    if (i < field.size() && (field[i] == '.' || (decimal_comma && field[i] == ','))) {
        point = i++;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != field.size()) return std::nullopt;
    std::string digits_text(field.substr(start));
    if (point != std::string_view::npos) digits_text[point - start] = '.';
    double n = 0;
    auto [end, ec] = std::from_chars(digits_text.data(), digits_text.data() + digits_text.size(), n);
    if (ec != std::errc() || end != digits_text.data() + digits_text.size() || !std::isfinite(n)) return std::nullopt;
    return negative ? -n : n;
}

CellValue read_value_field(const std::string& field, bool decimal_comma) {
    if (auto n = read_number(field, decimal_comma)) return CellValue::make_number(*n);
    if (equals_ignoring_case(field, "TRUE") || equals_ignoring_case(field, "FALSE"))
        return CellValue::make_boolean(equals_ignoring_case(field, "TRUE"));
    for (ErrorCode e : error_codes)
        if (equals_ignoring_case(field, error_text(e))) return CellValue::make_error(e);
    return CellValue::make_text(field);
}

Workbook::Workbook(const std::vector<CsvRow>& rows, bool decimal_comma) {
    rows_.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        rows_[r].resize(rows[r].size());
        for (size_t c = 0; c < rows[r].size(); ++c) {
            Cell& cell = rows_[r][c];
            cell.source = rows[r][c];
            const CellAddress at{int(r), int(c)};
            if (cell.source.empty()) continue;
            if (cell.source[0] != '=') {
                cell.value = read_value_field(cell.source, decimal_comma);
                continue;
            }
            if (r >= size_t(max_rows) || c >= size_t(max_columns)) {
                syntax_errors_.push_back({at, "the formula lies outside the sheet"});
                continue;
            }
            try {
                cell.formula = parse_formula(cell.source);
                formula_cells_.push_back(at);
            } catch (const FormulaSyntaxError& e) {
                syntax_errors_.push_back({at, std::string("syntax error in ") + cell.source + ": " + e.what()});
                cell.value = CellValue::make_error(ErrorCode::name);
            }
        }
    }
}

const Cell* Workbook::cell(const CellAddress& a) const {
    if (a.row < 0 || size_t(a.row) >= rows_.size()) return nullptr;
    const auto& row = rows_[size_t(a.row)];
    if (a.column < 0 || size_t(a.column) >= row.size()) return nullptr;
    return &row[size_t(a.column)];
}

Cell* Workbook::cell(const CellAddress& a) {
    return const_cast<Cell*>(static_cast<const Workbook*>(this)->cell(a));
}

CellValue Workbook::value(const CellAddress& a) const {
    const Cell* c = cell(a);
    return c ? c->value : CellValue{};
}

std::vector<CsvRow> Workbook::evaluated_rows() const {
    std::vector<CsvRow> out(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r)
        for (const Cell& c : rows_[r])
            out[r].push_back(!c.source.empty() && c.source[0] == '=' ? display_text(c.value) : c.source);
    return out;
}

}  // namespace korvel_sheet
