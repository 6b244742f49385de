// The formula tokenizer in each dialect, the parser and the rewrites of the
// stored forms on arbitrary bytes. Nothing may crash or read outside the
// text; the tokens of any text must tile it: each starts at or after the end
// of the one before, is not empty, and only the dialect's blanks lie between
// them; a quoted token or bracket that is not broken ends with its closing
// character; a syntax error points into the formula.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/korvel-sheet/formula/formula.h"
#include "tools/korvel-sheet/formula/formula_dialect.h"
#include "tools/korvel-sheet/formula/formula_tokens.h"

using namespace korvel_sheet;

namespace {

void fail(const char* why, std::string_view text) {
    std::fprintf(stderr, "formula fuzz: %s in [%.*s]\n", why, int(text.size()), text.data());
    std::abort();
}

bool is_blank(char c, FormulaDialect dialect) {
    return c == ' ' || c == '\t' || (dialect != FormulaDialect::excel && (c == '\n' || c == '\r'));
}

void check_tiling(std::string_view text, FormulaDialect dialect) {
    FormulaTokenizer tokens(text, dialect);
    size_t last_end = 0;
    for (FormulaToken t = tokens.next();; t = tokens.next()) {
        if (t.begin < last_end || t.begin > text.size()) fail("a token out of order", text);
        for (size_t i = last_end; i < t.begin; ++i)
            if (!is_blank(text[i], dialect)) fail("a skipped character that is no blank", text);
        if (t.kind == FormulaToken::Kind::end) {
            if (t.begin != text.size()) fail("the end before the end of the text", text);
            return;
        }
        if (t.end <= t.begin || t.end > text.size()) fail("an empty or overlong token", text);
        if (t.lead != text[t.begin]) fail("a token's first character misread", text);
        const char last = text[t.end - 1];
        const bool quoted = t.kind == FormulaToken::Kind::text || t.kind == FormulaToken::Kind::quoted_name;
        if (!t.broken && quoted && (t.size() < 2 || last != text[t.begin])) fail("an unclosed quote", text);
        if (!t.broken && t.kind == FormulaToken::Kind::bracket && last != ']') fail("an unclosed bracket", text);
        last_end = t.end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (FormulaDialect d : {FormulaDialect::excel, FormulaDialect::ooxml, FormulaDialect::open_formula})
        check_tiling(text, d);
    for (const std::string& formula : {"=" + text, formula_from_xlsx(text), formula_from_ods(text)}) {
        try {
            parse_formula(formula);
        } catch (const FormulaSyntaxError& e) {
            if (e.position > formula.size()) fail("an error past the end", formula);
        }
    }
    shift_formula("=" + text, 3, -2);
    return 0;
}
