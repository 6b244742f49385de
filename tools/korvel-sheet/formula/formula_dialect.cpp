#include "tools/korvel-sheet/formula/formula_dialect.h"

#include "tools/korvel-sheet/formula/cell_address.h"
#include "tools/korvel-sheet/formula/formula_tokens.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

namespace {

using Token = FormulaToken;

bool is_symbol(const Token& t, char c) { return t.kind == Token::Kind::symbol && t.lead == c; }

// A name without the storage prefixes Excel puts before some function names.
std::string_view without_storage_prefix(std::string_view word) {
    for (bool again = true; again;) {
        again = false;
        for (std::string_view prefix : {"_xll.", "_xlfn.", "_xlws."})
            if (word.size() > prefix.size() && equals_ignoring_case(word.substr(0, prefix.size()), prefix)) {
                word.remove_prefix(prefix.size());
                again = true;
            }
    }
    return word;
}

// An OpenFormula bracket reference in the runner's syntax.
std::string runner_reference(const BracketReference& r) {
    std::string out = r.first.has_sheet ? sheet_reference_name(r.first.sheet) + "!" : "";
    out += r.first.cell;
    if (!r.range) return out;
    out += ":";
    // A range across sheets keeps both names, which the parser then refuses.
    if (r.second.has_sheet && (!r.first.has_sheet || r.second.sheet != r.first.sheet))
        out += sheet_reference_name(r.second.sheet) + "!";
    out += r.second.cell;
    return out;
}

// A stored formula in the runner's syntax, token by token: what lies
// between the tokens (blanks, line breaks) is kept as it is, and so is every
// token the runner's syntax writes the same way.
std::string rewrite_stored(std::string_view stored, FormulaDialect dialect) {
    std::string out = "=";
    out.reserve(stored.size() + 1);
    FormulaTokenizer tokens(stored, dialect);
    size_t copied = 0;  // stored's text up to here is in out
    int braces = 0;
    Token t;
    for (tokens.next(t); t.kind != Token::Kind::end; tokens.next(t)) {
        out += stored.substr(copied, t.begin - copied);
        copied = t.end;
        if (t.kind == Token::Kind::name) {
            const std::string_view word = without_storage_prefix(tokens.text(t));
            // LibreOffice writes the truth values as calls; the blanks
            // inside the parentheses go with them.
            if (equals_ignoring_case(word, "TRUE") || equals_ignoring_case(word, "FALSE")) {
                FormulaTokenizer ahead = tokens;
                const Token open = ahead.next();
                const Token close = ahead.next();
                if (is_symbol(open, '(') && is_symbol(close, ')')) {
                    tokens = ahead;
                    copied = close.end;
                }
            }
            out += word;
            continue;
        }
        if (dialect == FormulaDialect::open_formula && t.kind == Token::Kind::bracket) {
            out += runner_reference(read_bracket_reference(tokens.text(t), !t.broken));
            continue;
        }
        if (dialect == FormulaDialect::open_formula && t.kind == Token::Kind::symbol) {
            const char c = t.lead;
            if (c == '{') ++braces;
            if (c == '}') --braces;
            // Inside an array constant OpenFormula separates columns with ";"
            // and rows with "|"; Excel with "," and ";".
            if (c == ';') {
                out += ',';
                continue;
            }
            if (c == '|' && braces > 0) {
                out += ';';
                continue;
            }
        }
        out += tokens.text(t);
    }
    out += stored.substr(copied);
    return out;
}

struct RefParts {
    bool column_fixed = false, row_fixed = false;
    CellAddress at;
};

// A name that is one cell reference, with its $ marks.
bool read_reference(std::string_view word, RefParts& ref) {
    auto address = parse_cell_name(word);
    if (!address) return false;
    ref.at = *address;
    ref.column_fixed = word[0] == '$';
    size_t digits = word.find_first_of("0123456789");
    ref.row_fixed = word[digits - 1] == '$';
    return true;
}

}  // namespace

std::string sheet_reference_name(std::string_view sheet) {
    bool plain = !sheet.empty() && !(sheet[0] >= '0' && sheet[0] <= '9') && !parse_cell_name(sheet);
    for (char c : sheet)
        plain = plain &&
                ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.');
    if (plain) return std::string(sheet);
    std::string out = "'";
    for (char c : sheet) {
        out += c;
        if (c == '\'') out += c;
    }
    return out + "'";
}

std::string formula_from_xlsx(std::string_view stored) { return rewrite_stored(stored, FormulaDialect::ooxml); }

std::string formula_from_ods(std::string_view stored) {
    // The namespace prefix: "of:" for OpenFormula, "oooc:" in older files.
    size_t colon = stored.find(':');
    if (colon != std::string_view::npos && colon + 1 < stored.size() && stored[colon + 1] == '=') {
        bool prefix = colon > 0;
        for (size_t i = 0; i < colon; ++i) prefix = prefix && ((stored[i] | 0x20) >= 'a' && (stored[i] | 0x20) <= 'z');
        if (prefix) stored.remove_prefix(colon + 1);
    }
    if (!stored.empty() && stored[0] == '=') stored.remove_prefix(1);
    return rewrite_stored(stored, FormulaDialect::open_formula);
}

// The group's formula came from a .xlsx file and holds that file's names,
// so it is read by the .xlsx form's rules, which take the same tokens as the
// runner's syntax in every formula that parses.
std::string shift_formula(std::string_view formula, int rows, int columns) {
    FormulaTokenizer tokens(formula, FormulaDialect::ooxml);
    std::string out;
    out.reserve(formula.size());
    size_t copied = 0;
    Token t;
    for (tokens.next(t); t.kind != Token::Kind::end; tokens.next(t)) {
        out += formula.substr(copied, t.begin - copied);
        copied = t.end;
        RefParts ref;
        if (t.kind != Token::Kind::name || !read_reference(tokens.text(t), ref)) {
            out += tokens.text(t);
            continue;
        }
        // A name before "(" is a function, before "!" a sheet.
        FormulaTokenizer ahead = tokens;
        const Token next = ahead.next();
        if (is_symbol(next, '(') || is_symbol(next, '!')) {
            out += tokens.text(t);
            continue;
        }
        long row = ref.at.row + (ref.row_fixed ? 0 : rows);
        long column = ref.at.column + (ref.column_fixed ? 0 : columns);
        if (row < 0 || row >= max_rows || column < 0 || column >= max_columns) {
            out += "#REF!";
            continue;
        }
        out += (ref.column_fixed ? "$" : "") + column_name(int(column)) + (ref.row_fixed ? "$" : "") +
               std::to_string(row + 1);
    }
    out += formula.substr(copied);
    return out;
}

}  // namespace korvel_sheet
