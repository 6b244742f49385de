/*
 * Tests how formulas stored in xlsx and ods files become formulas in the runner's own syntax. It
 * starts at the bottom with the tokenizer, which cuts the same characters differently for each
 * dialect, and with the splitting of bracketed references. On top of these it checks the two
 * conversions, the moving of relative references for shared formulas, and the quoting of sheet
 * names. Expected results are whole strings, so that text which must stay untouched is checked
 * along with what changes.
 */
#include <gtest/gtest.h>

#include "tools/korvel-sheet/formula/formula.h"
#include "tools/korvel-sheet/formula/formula_dialect.h"
#include "tools/korvel-sheet/formula/formula_tokens.h"

using namespace korvel_sheet;

namespace {

// The tokens of a formula, one word each: the kind's letter, the token as
// written, "~" after a broken one, and "+" before one that stands right
// after the token before it.
std::string tokens_of(std::string_view formula, FormulaDialect dialect) {
    // Indexed by the numeric value of the token kind, so the letters must stand in the order of
    // that enum. The end kind needs no letter because the loop stops on it.
    static const char kinds[] = "$Ntqne[s";
    FormulaTokenizer tokens(formula, dialect);
    std::string out;
    // No token can begin at npos, so the first one never gets a "+".
    size_t last_end = std::string_view::npos;
    for (FormulaToken t = tokens.next(); t.kind != FormulaToken::Kind::end; t = tokens.next()) {
        if (!out.empty()) out += ' ';
        // Blanks yield no token of their own, and this mark is the one trace they leave: in "B1,
        // ,Data" the second comma has no "+".
        if (t.begin == last_end) out += '+';
        out += kinds[int(t.kind)];
        out += ':';
        out += tokens.text(t);
        if (t.broken) out += '~';
        last_end = t.end;
    }
    return out;
}

}  // namespace

TEST(FormulaTokens, CutsEachDialectIntoItsTokens) {
    const FormulaDialect excel = FormulaDialect::excel, ooxml = FormulaDialect::ooxml,
                         open = FormulaDialect::open_formula;
    // The dialects differ on purpose in these rows. #n/a is one error token in excel, but ooxml
    // cuts #N/A into four. Excel splits 1A1 into a number and a name, where ooxml leaves 5x whole.
    // In open formulas a quoted sheet name hides a closing bracket, so ['a]b'.C3] stays one token.
    // The literals with hex escapes are split before an e, which would otherwise count as a
    // further hex digit.
    struct Case {
        FormulaDialect dialect;
        const char* formula;
        const char* tokens;
    } cases[] = {
        {excel, "=PlotVec(B1, ,Data!$A$1:A9)",
         "s:= +n:PlotVec +s:( +n:B1 +s:, s:, +n:Data +s:! +n:$A$1 +s:: +n:A9 +s:)"},
        {excel, R"(='My data'!B2&"a ""b""")", R"(s:= +q:'My data' +s:! +n:B2 +s:& +t:"a ""b""")"},
        {excel, "=1<=2<>3>=.5e1%", "s:= +N:1 +s:<= +N:2 +s:<> +N:3 +s:>= +N:.5e1 +s:%"},
        {excel, "=#n/a+#REF!A1", "s:= +e:#n/a +s:+ +e:#REF! +n:A1"},
        // What the grammar refuses is marked for the parser to name.
        {excel, "=#X \"open", "s:= +e:#~ +n:X t:\"open~"},
        {excel, "=1e+ .", "s:= +N:1e+~ N:.~"},
        {excel, "=Sheet.1!A1 1A1", "s:= +n:Sheet.1 +s:! +n:A1 N:1 +n:A1"},
        // The runner's syntax knows no line break, no bracket and no
        // non-ASCII name; the stored forms keep them in one token.
        {excel, "=A1\n+[x]\xc3\xa9", "s:= +n:A1 +s:\n +s:+ +s:[ +n:x +s:] +s:\xc3 +s:\xa9"},
        {ooxml,
         "A1\n+ Gr\xc3\xb6\xc3\x9f"
         "e!A1",
         "n:A1 s:+ n:Gr\xc3\xb6\xc3\x9f"
         "e +s:! +n:A1"},
        {ooxml, "_xll.PlotVec(TRUE( ),#N/A,1E+5x)",
         "n:_xll.PlotVec +s:( +n:TRUE +s:( s:) +s:, +s:# +n:N +s:/ +n:A +s:, +N:1E +s:+ +N:5x +s:)"},
        {ooxml, "'never closed", "q:'never closed~"},
        {open, "of:=SUM([.A1:.B2];['a]b'.C3];{1;2|3})",
         "n:of +s:: +s:= +n:SUM +s:( +[:[.A1:.B2] +s:; +[:['a]b'.C3] +s:; +s:{ +N:1 +s:; +N:2 +s:| +N:3 +s:} +s:)"},
        {open, "[.A1", "[:[.A1~"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens_of(c.formula, c.dialect), c.tokens) << c.formula;
}

// Dots and colons inside quotes do not separate anything, so 'a:b'.A1 is one cell and not a range.
// A doubled quote becomes a single one, and the dollar before a sheet name is dropped while those
// of the cell are kept.
TEST(FormulaTokens, TakesBracketReferencesApart) {
    struct Case {
        const char* bracket;
        const char* parts;  // sheet|cell, then :sheet|cell for a range; "-" for no sheet
    } cases[] = {
        {"[.A1]", "-|A1"},
        {"[$Data.$A$1:.B2]", "Data|$A$1:-|B2"},
        {"['It''s'.A1:'x.y'.B2]", "It's|A1:x.y|B2"},
        {"['a:b'.A1]", "a:b|A1"},
        {"[Data.A1", "Data|A1"},
    };
    auto part = [](const BracketReference::Part& p) {
        return (p.has_sheet ? p.sheet : std::string("-")) + "|" + std::string(p.cell);
    };
    for (const Case& c : cases) {
        const std::string_view bracket = c.bracket;
        // The second argument says whether the closing bracket is there. For "[Data.A1" it is
        // false, and the last character must then still count as part of the cell.
        const BracketReference r = read_bracket_reference(bracket, bracket.back() == ']');
        // The second part is read only for a range.
        EXPECT_EQ(part(r.first) + (r.range ? ":" + part(r.second) : ""), c.parts) << c.bracket;
    }
}

// The prefixes that mark add-in and newer functions are removed, wherever in the nesting they
// stand, and an equals sign is put in front. TRUE() and FALSE() lose their parentheses together
// with blanks and breaks inside them. A bare "_xll." has no name after it and is left as it is.
TEST(FormulaDialect, ReadsXlsxFormulasAsExcelAndLibreOfficeStoreThem) {
    struct Case {
        const char* stored;
        const char* formula;
    } cases[] = {
        {"_xll.PlotCreate(\"Sine\",FALSE,640,480)", "=PlotCreate(\"Sine\",FALSE,640,480)"},
        {"plotcreate(\"Sine\",0,640,480)", "=plotcreate(\"Sine\",0,640,480)"},
        {"_xll.PlotVec(_xll.PlotCreate(),,A1:A3)", "=PlotVec(PlotCreate(),,A1:A3)"},
        {"_xlfn._xlws.SORT(A1:A3)", "=SORT(A1:A3)"},
        {"IF(TRUE(),1,FALSE ( ))", "=IF(TRUE,1,FALSE)"},
        // Line breaks between tokens stay; inside the truth values' calls they go.
        {"IF(TRUE(\n),1,\r\nFALSE())", "=IF(TRUE,1,\r\nFALSE)"},
        // Text and quoted sheet names are never rewritten.
        {"PlotCommand(A1,\"_xll.x TRUE() ;\")", "=PlotCommand(A1,\"_xll.x TRUE() ;\")"},
        {"'_xll.TRUE()'!A1", "='_xll.TRUE()'!A1"},
        {"TRUE", "=TRUE"},
        {"_xll.", "=_xll."},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_from_xlsx(c.stored), c.formula) << c.stored;
}

// Semicolons between arguments become commas. Inside braces the semicolon separates columns and
// the bar rows, so {1;2|3;4} turns into {1,2;3,4}. Sheet names are quoted anew by need: 'a.b'
// loses its quotes, while 'A1' and '2024' keep them because they would read as a cell and a
// number. When both ends of a range name the same sheet, it is written once.
TEST(FormulaDialect, ReadsOpenFormula) {
    struct Case {
        const char* stored;
        const char* formula;
    } cases[] = {
        {"of:=PLOTVEC([.B6];;[.A10:.A50])", "=PLOTVEC(B6,,A10:A50)"},
        {"of:=plotcreate(\"Sine\";0;640;480)", "=plotcreate(\"Sine\",0,640,480)"},
        {"of:=[.$A$1]+[Data.B2]", "=$A$1+Data!B2"},
        {"of:=SUM([$Data.$A$1:.$A$9])", "=SUM(Data!$A$1:$A$9)"},
        {"of:=SUM(['My data'.A1:'My data'.A9])", "=SUM('My data'!A1:A9)"},
        {"of:=['It''s'.B2]", "='It''s'!B2"},
        {"of:=[$'Plot sheet'.A1]", "='Plot sheet'!A1"},
        {"of:=['a.b'.C3]", "=a.b!C3"},
        {"of:=['a]b'.C3]&[.A1 ]", "='a]b'!C3&A1 "},
        {"of:=['2024'.C3]", "='2024'!C3"},
        {"of:=['A1'.C3]", "='A1'!C3"},
        {"of:=_xll.plotcommand([.A1];\"x;y [.A1]\")", "=plotcommand(A1,\"x;y [.A1]\")"},
        {"of:=IF(TRUE();1;2)", "=IF(TRUE,1,2)"},
        {"of:={1;2|3;4}", "={1,2;3,4}"},
        {"oooc:=SUM([.A1:.A2])", "=SUM(A1:A2)"},
        {"=[.A1]", "=A1"},
        // A range across sheets keeps both names, which the parser refuses.
        {"of:=SUM([Data.A1:Other.A9])", "=SUM(Data!A1:Other!A9)"},
        {"of:=[.A1", "=A1"},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_from_ods(c.stored), c.formula) << c.stored;
    // The conversion itself does not object to a range across sheets; the refusal comes from
    // parsing its result.
    EXPECT_THROW(parse_formula(formula_from_ods("of:=SUM([Data.A1:Other.A9])")), FormulaSyntaxError);
}

// Only parts without a dollar move: two rows down and one column right, A2 becomes B4, B$1 becomes
// C$1 and $C3 becomes $C5. A reference pushed off any edge of the sheet turns into #REF!, whereas
// $A$1 survives even offsets larger than the sheet.
TEST(FormulaDialect, ShiftsRelativeReferencesOfSharedFormulas) {
    struct Case {
        const char* formula;
        int rows, columns;
        const char* shifted;
    } cases[] = {
        {"=A2^2+$A$2", 3, 0, "=A5^2+$A$2"},
        {"=A2*B$1+$C3", 2, 1, "=B4*C$1+$C5"},
        {"=SUM(A1:A10)/COUNT(Data!B1:B10)", 1, 0, "=SUM(A2:A11)/COUNT(Data!B2:B11)"},
        {"='My data'!A1&\"A1\"", 4, 0, "='My data'!A5&\"A1\""},
        // Function names that look like cells, numbers and sheet names stay.
        {"=LOG10(A1)+1E5+ATAN2(B1,C1)", 1, 1, "=LOG10(B2)+1E5+ATAN2(C2,D2)"},
        {"=A1!B1", 1, 0, "=A1!B2"},
        {"=A1", -1, 0, "=#REF!"},
        {"=XFD1", 0, 1, "=#REF!"},
        {"=A1048576", 1, 0, "=#REF!"},
        {"=$A$1", 5000000, 5000, "=$A$1"},
    };
    for (const Case& c : cases) EXPECT_EQ(shift_formula(c.formula, c.rows, c.columns), c.shifted) << c.formula;
}

// A name goes bare only if it reads back as a name. B2 would be taken for a cell and 1st starts
// like a number. Größe is quoted too, since the runner's tokenizer cuts letters outside ASCII into
// single bytes.
TEST(FormulaDialect, QuotesSheetNamesOnlyWhereNeeded) {
    EXPECT_EQ(sheet_reference_name("Data"), "Data");
    EXPECT_EQ(sheet_reference_name("Sheet_1.x"), "Sheet_1.x");
    EXPECT_EQ(sheet_reference_name("My data"), "'My data'");
    EXPECT_EQ(sheet_reference_name("It's"), "'It''s'");
    EXPECT_EQ(sheet_reference_name("B2"), "'B2'");
    EXPECT_EQ(sheet_reference_name("1st"), "'1st'");
    EXPECT_EQ(sheet_reference_name("Größe"), "'Größe'");
}
