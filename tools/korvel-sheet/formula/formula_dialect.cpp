#include "tools/korvel-sheet/formula/formula_dialect.h"

#include <vector>

#include "tools/korvel-sheet/formula/cell_address.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

namespace {

// One lexical piece of a formula: a "text" with its quotes, a 'quoted name'
// with its quotes, a word (name, reference, number), a run of blanks, or any
// other single character.
struct Piece {
    enum class Kind { text, quoted, word, blank, other };
    Kind kind;
    std::string_view s;
};

bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '$' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}

// The end of a quoted run that starts at `from` (on its opening quote); a
// doubled quote stays inside. An unclosed run ends with the text.
size_t quoted_end(std::string_view f, size_t from) {
    char q = f[from];
    size_t i = from + 1;
    while (i < f.size()) {
        if (f[i] == q) {
            if (i + 1 < f.size() && f[i + 1] == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return f.size();
}

std::vector<Piece> scan(std::string_view f) {
    std::vector<Piece> pieces;
    size_t i = 0;
    while (i < f.size()) {
        size_t start = i;
        Piece::Kind kind;
        if (f[i] == '"' || f[i] == '\'') {
            kind = f[i] == '"' ? Piece::Kind::text : Piece::Kind::quoted;
            i = quoted_end(f, i);
        } else if (is_word_char(f[i])) {
            kind = Piece::Kind::word;
            while (i < f.size() && is_word_char(f[i])) ++i;
        } else if (f[i] == ' ' || f[i] == '\t' || f[i] == '\n' || f[i] == '\r') {
            kind = Piece::Kind::blank;
            while (i < f.size() && (f[i] == ' ' || f[i] == '\t' || f[i] == '\n' || f[i] == '\r')) ++i;
        } else {
            kind = Piece::Kind::other;
            ++i;
        }
        pieces.push_back({kind, f.substr(start, i - start)});
    }
    return pieces;
}

// The index of the next piece after `i` that is not blank, or pieces.size().
size_t next_solid(const std::vector<Piece>& pieces, size_t i) {
    for (++i; i < pieces.size(); ++i)
        if (pieces[i].kind != Piece::Kind::blank) return i;
    return pieces.size();
}

bool is_char(const std::vector<Piece>& pieces, size_t i, char c) {
    return i < pieces.size() && pieces[i].kind == Piece::Kind::other && pieces[i].s[0] == c;
}

// A word without the storage prefixes Excel puts before some function names.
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

// Appends piece `i` to `out` with the rewrites both file formats share, and
// returns the index of the last piece it consumed.
size_t append_common(const std::vector<Piece>& pieces, size_t i, std::string& out) {
    const Piece& p = pieces[i];
    if (p.kind != Piece::Kind::word) {
        out += p.s;
        return i;
    }
    std::string_view word = without_storage_prefix(p.s);
    if (equals_ignoring_case(word, "TRUE") || equals_ignoring_case(word, "FALSE")) {
        size_t open = next_solid(pieces, i);
        size_t close = next_solid(pieces, open);
        if (is_char(pieces, open, '(') && is_char(pieces, close, ')')) {
            out += word;
            return close;
        }
    }
    out += word;
    return i;
}

std::string unquote(std::string_view quoted) {
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'' && quoted[i + 1] == '\'') ++i;
    }
    return out;
}

struct OdsPart {
    bool has_sheet = false;
    std::string sheet;
    std::string_view cell;
};

// One side of an OpenFormula reference: [$]Sheet.A1, .A1, 'My data'.$B$2.
OdsPart ods_part(std::string_view part) {
    OdsPart p;
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '\'')
            i = quoted_end(part, i) - 1;
        else if (part[i] == '.')
            dot = i;
    }
    if (dot == std::string_view::npos) {
        p.cell = part;
        return p;
    }
    p.cell = part.substr(dot + 1);
    std::string_view sheet = part.substr(0, dot);
    if (!sheet.empty() && sheet[0] == '$') sheet.remove_prefix(1);
    if (sheet.empty()) return p;
    p.has_sheet = true;
    p.sheet = sheet[0] == '\'' ? unquote(sheet) : std::string(sheet);
    return p;
}

// The inside of an OpenFormula [reference] in the runner's syntax.
std::string ods_reference(std::string_view inside) {
    size_t colon = std::string_view::npos;
    for (size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '\'')
            i = quoted_end(inside, i) - 1;
        else if (inside[i] == ':' && colon == std::string_view::npos)
            colon = i;
    }
    OdsPart first = ods_part(inside.substr(0, colon));
    std::string out = first.has_sheet ? sheet_reference_name(first.sheet) + "!" : "";
    out += first.cell;
    if (colon == std::string_view::npos) return out;
    OdsPart second = ods_part(inside.substr(colon + 1));
    out += ":";
    // A range across sheets keeps both names, which the parser then refuses.
    if (second.has_sheet && (!first.has_sheet || second.sheet != first.sheet))
        out += sheet_reference_name(second.sheet) + "!";
    out += second.cell;
    return out;
}

struct RefParts {
    bool column_fixed = false, row_fixed = false;
    CellAddress at;
};

// A word that is one cell reference, with its $ marks.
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

std::string formula_from_xlsx(std::string_view stored) {
    const std::vector<Piece> pieces = scan(stored);
    std::string out = "=";
    for (size_t i = 0; i < pieces.size(); ++i) i = append_common(pieces, i, out);
    return out;
}

std::string formula_from_ods(std::string_view stored) {
    // The namespace prefix: "of:" for OpenFormula, "oooc:" in older files.
    size_t colon = stored.find(':');
    if (colon != std::string_view::npos && colon + 1 < stored.size() && stored[colon + 1] == '=') {
        bool prefix = colon > 0;
        for (size_t i = 0; i < colon; ++i) prefix = prefix && ((stored[i] | 0x20) >= 'a' && (stored[i] | 0x20) <= 'z');
        if (prefix) stored.remove_prefix(colon + 1);
    }
    if (!stored.empty() && stored[0] == '=') stored.remove_prefix(1);

    const std::vector<Piece> pieces = scan(stored);
    std::string out = "=";
    int braces = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.kind == Piece::Kind::other && p.s[0] == '[') {
            // A reference: everything to the closing bracket, quoted sheet
            // names whole. The pieces are contiguous slices of `stored`.
            size_t from = size_t(p.s.data() - stored.data()) + 1;
            size_t j = i + 1;
            while (j < pieces.size() && !is_char(pieces, j, ']')) ++j;
            size_t to = j < pieces.size() ? size_t(pieces[j].s.data() - stored.data()) : stored.size();
            out += ods_reference(stored.substr(from, to - from));
            i = j;
            continue;
        }
        if (p.kind == Piece::Kind::other) {
            char c = p.s[0];
            if (c == '{') ++braces;
            if (c == '}') --braces;
            // Inside an array constant OpenFormula separates columns with ";"
            // and rows with "|"; Excel with "," and ";".
            if (c == ';')
                out += ",";
            else if (c == '|' && braces > 0)
                out += ";";
            else
                out += c;
            continue;
        }
        i = append_common(pieces, i, out);
    }
    return out;
}

std::string shift_formula(std::string_view formula, int rows, int columns) {
    const std::vector<Piece> pieces = scan(formula);
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        RefParts ref;
        size_t next = next_solid(pieces, i);
        // A word before "(" is a function, before "!" a sheet name.
        if (p.kind != Piece::Kind::word || is_char(pieces, next, '(') || is_char(pieces, next, '!') ||
            !read_reference(p.s, ref)) {
            out += p.s;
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
    return out;
}

}  // namespace korvel_sheet
