// The .xlsx and .ods readers on files built byte by byte: what each kind of
// cell becomes, and how repeated and hidden content is read.
#include <gtest/gtest.h>

#include <map>

#include "tests/sheet/spreadsheet_books.h"
#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/book/spreadsheet_file.h"

using namespace korvel_sheet;

namespace {

// "A1" -> what the cell holds: "=formula", or the value as a CSV field shows it
// with its kind ("n:1.5", "t:text", "b:TRUE", "e:#N/A").
std::map<std::string, std::string> cells_of(const SourceSheet& sheet) {
    // Keyed by cell name, so a comparison does not depend on the order in which the reader
    // delivers cells. A cell that is missing from the sheet is missing here too.
    std::map<std::string, std::string> out;
    for (const SourceCell& c : sheet.cells) {
        // The last branch takes in every kind other than the first three, so "e:" stands for
        // whatever is left over.
        const char* kind = c.value.kind() == CellValue::Kind::number    ? "n:"
                           : c.value.kind() == CellValue::Kind::text    ? "t:"
                           : c.value.kind() == CellValue::Kind::boolean ? "b:"
                                                                        : "e:";
        // A formula wins over its stored result, which is dropped here. `formula` already begins
        // with "=", so it needs no mark of its own.
        out[cell_name(c.at)] = c.is_formula ? c.formula : kind + display_text(c.value);
    }
    return out;
}

std::string ods_cell(const std::string& attributes, const std::string& inside = "") {
    return "<table:table-cell " + attributes + ">" + inside + "</table:table-cell>";
}

}  // namespace

TEST(SpreadsheetReader, ReadsTheHandMadeExcelBook) {
    SourceBook book = read_spreadsheet(korvel_test::excel_convention_book());
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name, "Data");
    EXPECT_EQ(book.sheets[1].name, "Plot sheet");
    // Looking up an absent cell with [] gives an empty string, so a cell the reader lost shows up
    // as a failed comparison.
    std::map<std::string, std::string> data = cells_of(book.sheets[0]);
    EXPECT_EQ(data["A1"], "t:x");
    EXPECT_EQ(data["B1"], "t:y = x²");  // rich text runs joined
    EXPECT_EQ(data["C1"], "b:TRUE");
    EXPECT_EQ(data["D1"], "t:squares");
    EXPECT_EQ(data["E1"], "='Plot sheet'!A1");  // the cached text is not the cell
    EXPECT_EQ(data["C2"], "e:#N/A");
    EXPECT_EQ(data["B2"], "=A2^2+$A$2");
    // B6 only refers to the formula written in B2. Four rows down, the relative A2 becomes A6
    // while $A$2 stays.
    EXPECT_EQ(data["B6"], "=A6^2+$A$2");
    // The `_xll.` prefix is gone, and the empty second argument and the references stay as
    // written.
    EXPECT_EQ(cells_of(book.sheets[1])["A5"], "=PlotVec(A4,,Data!A2:A6,Data!$B$2:$B$6)");
}

TEST(SpreadsheetReader, ReadsXlsxCellsAsExcelWritesThem) {
    SourceBook book = read_spreadsheet(korvel_test::xlsx_book(
        {{"S",
          // Cells and rows without a reference follow the one before.
          "<row><c><v>1.5E-3</v></c><c t=\"b\"><v>0</v></c></row>"
          "<row r=\"3\"><c r=\"B3\" t=\"d\"><v>2024-02-29T12:00:00</v></c><c t=\"e\"><v>#DIV/0!</v></c>"
          "<c t=\"inlineStr\"><is><r><t>a</t></r><r><t xml:space=\"preserve\"> "
          "b</t></r><rPh><t>x</t></rPh></is></c></row>"
          "<row r=\"4\"><c r=\"A4\" s=\"3\"/><c r=\"B4\"><f t=\"shared\" ref=\"B4:D4\" si=\"7\">A4+A$4+Other!A1</f></c>"
          "<c r=\"C4\"><f t=\"shared\" si=\"7\"/></c><c r=\"D4\"><f t=\"shared\" si=\"7\"></f></c>"
          "<c r=\"E4\"><f t=\"array\" ref=\"E4:E5\">_xll.PlotVec(A1,,A1:A2)</f></c>"
          "<c r=\"F4\"><f t=\"dataTable\" ref=\"F4\" r1=\"A1\"/><v>7</v></c></row>"}},
        {}));
    std::map<std::string, std::string> cells = cells_of(book.sheets.at(0));
    // The date becomes a day number: 2024-02-29 is 45351 and noon adds 0.5. In D3 the runs are
    // joined and the phonetic text "x" is left out. C4 and D4 are B4's formula moved one and two
    // columns, so A$4 turns into B$4 and C$4, and the reference to the other sheet moves too. A4
    // has only a style and yields no cell. F4's data table is no formula to calculate, so its
    // stored 7 is kept.
    EXPECT_EQ(cells, (std::map<std::string, std::string>{
                         {"A1", "n:0.0015"},
                         {"B1", "b:FALSE"},
                         {"B3", "n:45351.5"},
                         {"C3", "e:#DIV/0!"},
                         {"D3", "t:a b"},
                         {"B4", "=A4+A$4+Other!A1"},
                         {"C4", "=B4+B$4+Other!B1"},
                         {"D4", "=C4+C$4+Other!C1"},
                         {"E4", "=PlotVec(A1,,A1:A2)"},
                         {"F4", "n:7"},
                     }));
    // The only trace of styles in this book is the `s` attribute of A4.
    EXPECT_NE(std::find(book.ignored.begin(), book.ignored.end(), "styles"), book.ignored.end());
}

TEST(SpreadsheetReader, ReadsOdsCellsWithTheirRepeatsAndTexts) {
    // The columns come from counting: the repeated 2 fills A to C, the two empty cells take D and
    // E, 25% is F, the covered cell takes G, and the text lands in H. The percentage is read from
    // its value, not from the text shown. In H1, paragraphs are joined by a newline and the
    // comment's text is left out.
    const std::string row1 =
        ods_cell("office:value-type=\"float\" office:value=\"2\" table:number-columns-repeated=\"3\"") +
        ods_cell("table:number-columns-repeated=\"2\"") +
        ods_cell("office:value-type=\"percentage\" office:value=\"0.25\"", "<text:p>25%</text:p>") +
        "<table:covered-table-cell/>" +
        ods_cell("office:value-type=\"string\"",
                 "<text:p>two<text:s "
                 "text:c=\"3\"/>blanks<text:tab/>and</text:p><text:p><text:span>lines</text:span></text:p>"
                 "<office:annotation><text:p>a comment</text:p></office:annotation>");
    // 1900-03-01 is day 61 because Excel's count includes a 29 February 1900: 31 + 29 + 1.
    // Eighteen hours are 18/24 = 0.75 of a day. The error type outranks the plain string type
    // beside it, and a string-value attribute outranks the paragraph.
    const std::string row2 =
        ods_cell("office:value-type=\"date\" office:date-value=\"1900-03-01\"") +
        ods_cell("office:value-type=\"time\" office:time-value=\"PT18H00M00S\"") +
        ods_cell("office:value-type=\"boolean\" office:boolean-value=\"true\"") +
        ods_cell("office:value-type=\"string\" calcext:value-type=\"error\"", "<text:p>#N/A</text:p>") +
        ods_cell("office:value-type=\"string\" office:string-value=\"kept\"", "<text:p>shown</text:p>") +
        ods_cell(
            "table:formula=\"of:=SUM([.A1:.C1];['Other sheet'.A1])\" office:value-type=\"float\" office:value=\"9\"");
    // The rows add up to a full sheet, 1 + 2 + 1048573 = 1048576, so the empty tail must be passed
    // over without making cells.
    SourceBook book = read_spreadsheet(korvel_test::ods_book(
        "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"1024\"/>"
        "<table:table-row>" +
        row1 +
        "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\">" +
        row2 +
        "</table:table-row>"
        // The unused rest of the sheet, as LibreOffice writes it.
        "<table:table-row table:number-rows-repeated=\"1048573\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row></table:table>"
        "<table:table table:name=\"Other sheet\"/>"));
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[1].name, "Other sheet");
    EXPECT_TRUE(book.sheets[1].cells.empty());
    // D1, E1 and G1 are absent: empty and covered cells move the column on but are not stored.
    std::map<std::string, std::string> expected = {
        {"A1", "n:2"}, {"B1", "n:2"}, {"C1", "n:2"}, {"F1", "n:0.25"}, {"H1", "t:two   blanks\tand\nlines"},
    };
    for (const char* row : {"2", "3"}) {
        expected[std::string("A") + row] = "n:61";
        expected[std::string("B") + row] = "n:0.75";
        expected[std::string("C") + row] = "b:TRUE";
        expected[std::string("D") + row] = "e:#N/A";
        expected[std::string("E") + row] = "t:kept";
        // The formula is the same in both rows, since repeating a row copies its text without
        // moving the references. The OpenDocument notation is turned into Excel's: brackets go,
        // ";" becomes "," and ".A1" after a sheet name becomes "!A1".
        expected[std::string("F") + row] = "=SUM(A1:C1,'Other sheet'!A1)";
    }
    EXPECT_EQ(cells_of(book.sheets[0]), expected);
}

TEST(SpreadsheetReader, RefusesWhatIsNoWorkbookOfEitherKind) {
    // Each case breaks one rule. In the boolean case, 16384 empty cells use up the columns A to
    // XFD, so the filled cell after them is the first one outside. The last case puts A1 into row
    // 2, a valid reference in the wrong row.
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"PK\x03\x04 and then nothing", "not a readable zip archive"},
        {korvel_test::make_zip({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}), "the workbook has no sheet"},
        {korvel_test::make_zip({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"}}),
         "xl/workbook.xml lists a sheet without a name or a part"},
        {korvel_test::make_zip({{"xl/workbook.xml", "<workbook><sheets>"}}), "xl/workbook.xml is not well-formed XML"},
        {korvel_test::make_zip({{"content.xml", "<x/>"}}), "the spreadsheet has no sheet"},
        {korvel_test::ods_book(
             "<table:table table:name=\"T\"><table:table-row><table:table-cell office:value-type=\"float\"/>"
             "</table:table-row></table:table>"),
         "sheet T, cell A1: a float cell without a valid office:value"},
        {korvel_test::ods_book(
             "<table:table table:name=\"T\"><table:table-row><table:table-cell "
             "table:number-columns-repeated=\"16384\"/><table:table-cell office:value-type=\"boolean\" "
             "office:boolean-value=\"true\"/></table:table-row></table:table>"),
         "the sheet holds cells beyond column XFD"},
        {korvel_test::xlsx_book({{"S", "<row r=\"1\"><c r=\"A1\"><v>x1</v></c></row>"}}),
         "sheet S, cell A1: 'x1' is not a number"},
        {korvel_test::xlsx_book({{"S", "<row r=\"1\"><c r=\"B1\"><f t=\"shared\" si=\"3\"/></c></row>"}}),
         "sheet S, cell B1: the shared formula 3 is used before it is defined"},
        {korvel_test::xlsx_book({{"S", "<row r=\"2\"><c r=\"A1\"><v>1</v></c></row>"}}),
         "sheet S: the cell reference A1 lies outside the sheet or its row"},
    };
    for (const Case& c : cases) {
        try {
            read_spreadsheet(c.bytes);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run, while an exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const BookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
