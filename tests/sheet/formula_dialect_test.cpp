#include <gtest/gtest.h>

#include "tools/korvel-sheet/formula/formula.h"
#include "tools/korvel-sheet/formula/formula_dialect.h"

using namespace korvel_sheet;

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
        // Text and quoted sheet names are never rewritten.
        {"PlotCommand(A1,\"_xll.x TRUE() ;\")", "=PlotCommand(A1,\"_xll.x TRUE() ;\")"},
        {"'_xll.TRUE()'!A1", "='_xll.TRUE()'!A1"},
        {"TRUE", "=TRUE"},
        {"_xll.", "=_xll."},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_from_xlsx(c.stored), c.formula) << c.stored;
}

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
    EXPECT_THROW(parse_formula(formula_from_ods("of:=SUM([Data.A1:Other.A9])")), FormulaSyntaxError);
}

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

TEST(FormulaDialect, QuotesSheetNamesOnlyWhereNeeded) {
    EXPECT_EQ(sheet_reference_name("Data"), "Data");
    EXPECT_EQ(sheet_reference_name("Sheet_1.x"), "Sheet_1.x");
    EXPECT_EQ(sheet_reference_name("My data"), "'My data'");
    EXPECT_EQ(sheet_reference_name("It's"), "'It''s'");
    EXPECT_EQ(sheet_reference_name("B2"), "'B2'");
    EXPECT_EQ(sheet_reference_name("1st"), "'1st'");
    EXPECT_EQ(sheet_reference_name("Größe"), "'Größe'");
}
