// korvel-sheet on spreadsheet files: the books LibreOffice wrote in the
// fixture step (the examples from their CSV, the example of two sheets, the
// hand-made Excel-convention book converted to .ods), books built byte by
// byte, and damaged or hostile files.

#include <cmath>
#include <cstdint>

#include "tests/sheet/sheet_program.h"
#include "tests/sheet/spreadsheet_books.h"
#include "tools/korvel-sheet/book/csv.h"
#include "tools/korvel-sheet/book/workbook.h"

namespace {

using korvel_test::differing_pixels;
using korvel_test::expect_plot_png;
using korvel_test::read_file;
using korvel_test::RunResult;
using korvel_test::SheetProgram;
using korvel_test::write_file;

// This folder comes from the build. The tests expect a subfolder per format in it, `xlsx` and
// `ods`, with a book under the same base name in each.
const std::string books = KORVEL_SHEET_BOOKS_DIR;

// A grid as a spreadsheet holds it: a value cell has no text of its own, so a
// number shows in the General format ("85.00" and "85" are one cell), and a
// row ends at its last cell that holds something.
std::vector<korvel_sheet::CsvRow> as_cells(const std::string& csv) {
    // Both grids of a comparison go through here, so a difference in number format between a .csv
    // and a converted book does not count. "a,85.00,," becomes the two fields "a" and "85", while
    // an empty field between filled ones stays and keeps the columns in place.
    std::vector<korvel_sheet::CsvRow> rows = korvel_sheet::read_csv(csv);
    for (korvel_sheet::CsvRow& row : rows) {
        for (std::string& field : row)
            if (auto n = korvel_sheet::read_number(field))
                field = korvel_sheet::display_text(korvel_sheet::CellValue::make_number(*n));
        while (!row.empty() && row.back().empty()) row.pop_back();
    }
    // A row of nothing but empty fields ends up empty but is not removed, so two grids are equal
    // only if they have the same number of rows.
    return rows;
}

// The lines of `text` that begin with `head`.
std::string lines_starting(const std::string& text, const std::string& head) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline. Without this, `end + 1` would wrap from npos to 0
        // and the loop would start over forever.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // rfind with position 0 can match only at the start of the line, so `head` further inside
        // does not count. The newline is put back even if the text ended without one.
        if (line.rfind(head, 0) == 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

}  // namespace

TEST_F(SheetProgram, ExamplesSavedByLibreOfficeGiveTheGridAndPictureOfTheirCsv) {
    // `example` is the base name shared by the .csv, .xlsx and .ods; `picture` is the file its
    // commands write in the private folder.
    struct Case {
        const char* example;
        const char* picture;
    } cases[] = {{"sine", "sine.png"}, {"series", "series.png"}, {"annotated", "annotated.png"}};
    for (const Case& c : cases) {
        // The quotes reach the shell that `run` starts, so the examples folder may have blanks in
        // its path.
        RunResult from_csv = run(std::string("'" KORVEL_EXAMPLES_DIR "/") + c.example + ".csv'");
        ASSERT_EQ(from_csv.exit_code, 0) << from_csv.err;
        // The spreadsheet runs below draw to the same name. Moving the CSV's picture away keeps it
        // as the reference; otherwise the next run would overwrite it. The rename also fails if
        // the CSV run drew nothing.
        ASSERT_EQ(std::rename(path(c.picture).c_str(), path("from-csv.png").c_str()), 0) << c.example;
        for (const char* format : {"xlsx", "ods"}) {
            SCOPED_TRACE(std::string(c.example) + "." + format);
            RunResult r = run("'" + books + "/" + format + "/" + c.example + "." + format + "'");
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(as_cells(r.out), as_cells(from_csv.out)) << r.out;
            expect_plot_png(path(c.picture), 640, 480);
            // Zero demands identical pixels, and it also fails on the -1 that `differing_pixels`
            // returns when it gets no count.
            EXPECT_EQ(differing_pixels(path(c.picture), path("from-csv.png")), 0);
        }
    }
}

TEST_F(SheetProgram, TwoSheetBookDrawsThePlotSheetFromTheDataSheet) {
    // The title holds a comma, so its CSV field is quoted. Each later row is a label and the key
    // of one step of the plot: all seven share `Damped@B2_896`, and the last number rises from 0
    // to 6.
    const std::string plots =
        "\"Damped oscillation: the data on the sheet My data, the plot here\"\n"
        "plot,Damped@B2_896@0\nterminal,Damped@B2_896@1\noutput,Damped@B2_896@2\nlabels,Damped@B2_896@3\n"
        "plot command,Damped@B2_896@4\ndata,Damped@B2_896@5\nclose file,Damped@B2_896@6\n";
    // Kept outside the loop, so that the .xlsx and the .ods output can be compared with each other
    // at the end.
    std::string all_sheets[2];
    for (int i = 0; i < 2; ++i) {
        const std::string format = i == 0 ? "xlsx" : "ods";
        SCOPED_TRACE(format);
        const std::string book = "'" + books + "/" + format + "/damped." + format + "'";
        RunResult r = run(book);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, plots);
        expect_plot_png(path("damped.png"), 640, 480);

        // The sheet is called "My data"; asking for it in lower case shows that the lookup ignores
        // case.
        r = run("--sheet 'my data' " + book);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<korvel_sheet::CsvRow> rows = korvel_sheet::read_csv(r.out);
        // One row for the output name, two more before the data, then 41 points: k runs from 3 to
        // 43, so x runs from 0 to 10 in steps of 0.25.
        ASSERT_EQ(rows.size(), 44u) << r.out;
        EXPECT_EQ(rows[0], (korvel_sheet::CsvRow{"output", "damped.png"}));
        // The columns are the data sheet's own formulas, calculated here.
        for (size_t k = 3; k < rows.size(); ++k) {
            ASSERT_EQ(rows[k].size(), 2u) << r.out;
            double x = 0.25 * double(k - 3);
            // Multiples of 0.25 are exact in binary, so x must match exactly. The y value passes
            // through exp and cos, whose last digits may round differently, hence the small
            // tolerance below.
            EXPECT_EQ(korvel_sheet::read_number(rows[k][0]), x);
            EXPECT_NEAR(*korvel_sheet::read_number(rows[k][1]), std::exp(-x / 4) * std::cos(x), 1e-14) << rows[k][1];
        }

        r = run("--all-sheets " + book);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // Only the beginning is compared, as the remaining rows of My data follow. The sheets come
        // in book order, each under its own heading line.
        EXPECT_EQ(r.out.rfind("== Plots ==\n" + plots + "== My data ==\noutput,damped.png\n", 0), 0u) << r.out;
        all_sheets[i] = r.out;
    }
    EXPECT_EQ(all_sheets[0], all_sheets[1]);
}

TEST_F(SheetProgram, RunsTheHandMadeExcelBookAndLibreOfficesReadingOfIt) {
    write_file(path("excel.xlsx"), korvel_test::excel_convention_book());
    // The y column follows x^2 + $A$2 with A2 = 0, so x = 4 in A6 gives 16 in B6. The last field
    // of the first row is the plot's key, read from the other sheet.
    const std::string data = "x,y = x²,TRUE,squares,Squares@A1_897@0\n0,0,#N/A\n1,1\n2,4\n3,9\n4,16\n";
    // With no option only the first sheet, Data, is printed. The picture is drawn by the second
    // sheet, so that one must be calculated as well.
    RunResult r = run("excel.xlsx");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, data);
    expect_plot_png(path("squares.png"), 320, 240);

    r = run("--all-sheets excel.xlsx");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The book stores #NAME? as the last result of each plot cell, so these keys can only come
    // from calculating the `_xll.` formulas anew.
    EXPECT_EQ(r.out, "== Data ==\n" + data +
                         "== Plot sheet ==\nSquares@A1_897@0\nSquares@A1_897@1\nSquares@A1_897@2\n"
                         "Squares@A1_897@3\nSquares@A1_897@4\nSquares@A1_897@5\n");
    // LibreOffice expands the shared formula itself when it saves the book as
    // .ods, and keeps the `_xll.` names: the same book, read its way.
    RunResult converted = run("--all-sheets '" + books + "/ods/excel_conventions.ods'");
    EXPECT_EQ(converted.exit_code, 0) << converted.err;
    // `r` still holds the output of the .xlsx run, because `run` copies the output file into its
    // result before a later run overwrites it.
    EXPECT_EQ(converted.out, r.out);
    // The format is read from the content, whatever the name says.
    write_file(path("excel.data"), korvel_test::excel_convention_book());
    EXPECT_EQ(run("excel.data").out, data);
}

TEST_F(SheetProgram, NamesTheSheetInMessagesAndGivesEachSheetItsKeys) {
    // The cells carry a formula but no stored value, so whatever the grid shows was calculated by
    // the program.
    auto cell = [](const std::string& formula) { return "<table:table-cell table:formula=\"of:=" + formula + "\"/>"; };
    write_file(path("book.ods"),
               korvel_test::ods_book("<table:table table:name=\"Plots\"><table:table-row>" + cell("PLOTCREATE()") +
                                     cell("NOSUCH([.A1])") +
                                     "</table:table-row></table:table>"
                                     "<table:table table:name=\"Data\"><table:table-row>" +
                                     cell("PLOTCREATE()") + cell("[Plots.A1]") + "</table:table-row></table:table>"));
    RunResult r = run("-v --all-sheets book.ods");
    // One failed formula gives exit code 1 but still prints the whole grid, unlike the code 2 and
    // empty output of a request that cannot be met.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Both plots are created in A1 of their own sheet, and the number after the cell name (896 on
    // the first sheet, 897 on the second) keeps their keys apart. Data!B1 shows the key of the
    // first plot, as it refers to Plots!A1.
    EXPECT_EQ(r.out, "== Plots ==\nPlot@A1_896@0,#NAME?\n== Data ==\nPlot@A1_897@0,Plot@A1_896@0\n");
    // With -v other lines may be written too. Filtering by the sheet name still proves that Plots
    // gives exactly one message, with sheet and cell in it.
    EXPECT_EQ(lines_starting(r.err, "korvel-sheet: book.ods: Plots!"),
              "korvel-sheet: book.ods: Plots!B1: unknown function NOSUCH (the cell shows #NAME?)\n")
        << r.err;

    r = run("--sheet Nowhere book.ods");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "korvel-sheet: book.ods: no sheet named Nowhere; its sheets are Plots, Data\n");
    EXPECT_EQ(r.out, "");

    // The same book leaves stderr empty without -v, as the first test checks, so this note belongs
    // to the verbose output.
    r = run("-v '" + books + "/xlsx/sine.xlsx'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(
        r.err.find("korvel-sheet: " + books + "/xlsx/sine.xlsx: left out, as calculating needs none of them: styles"),
        std::string::npos)
        << r.err;
}

TEST_F(SheetProgram, RefusesDamagedAndHostileFilesWithExitTwo) {
    const std::string good = korvel_test::excel_convention_book();
    std::string corrupt = good;
    // XOR with a nonzero value changes each of the 64 bytes for certain, and the file keeps its
    // length.
    for (size_t i = good.size() / 3; i < good.size() / 3 + 64; ++i) corrupt[i] = char(corrupt[i] ^ 0x5A);
    // Declared as what it is: 65 MiB of blanks in one sheet.
    const std::string bomb = korvel_test::xlsx_book({{"Bomb", std::string(size_t(65) << 20, ' ')}});
    // The same bomb whose headers claim 512 bytes: the uncompressed size in
    // its local header (offset 22) and in the central directory (offset 24).
    std::string lying = bomb;
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
    // sign into the higher bytes. The bytes 00 02 00 00 read as 512.
    auto little_endian = [&](size_t at) {
        return uint32_t((unsigned char)lying[at]) | uint32_t((unsigned char)lying[at + 1]) << 8 |
               uint32_t((unsigned char)lying[at + 2]) << 16 | uint32_t((unsigned char)lying[at + 3]) << 24;
    };
    // Only entries that claim at least 65 MiB are rewritten, which singles out the sheet and
    // leaves the small members true. Four bytes replace four, so no offset in the archive moves.
    for (const auto& [signature, offset] : {std::pair<std::string, size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}})
        for (size_t at = lying.find(signature); at != std::string::npos; at = lying.find(signature, at + 4))
            if (little_endian(at + offset) >= uint32_t(65) << 20)
                lying.replace(at + offset, 4, std::string("\x00\x02\x00\x00", 4));
    // Only 100 cells, but each in XFD, the 16384th column: a grid reaching that far needs 100 *
    // 16384 = 1638400 places.
    std::string wide;
    for (int r = 1; r <= 100; ++r)
        wide += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
    // Expanded, `b` would give just 7 * 10 = 70 characters. The expected message shows that the
    // declaration itself is refused, however small its entities are.
    const std::string doctype =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>";
    // Built by hand because `xlsx_book` puts its own XML header and <worksheet> around the cells,
    // which leaves no place for a DOCTYPE.
    std::string entity_book = korvel_test::make_zip(
        {{"xl/workbook.xml",
          "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
          "Target=\"worksheets/s.xml\"/></Relationships>"},
         {"xl/worksheets/s.xml", doctype}});

    // `message` is a fragment of the expected error. The row cases lie one past the last row,
    // 1048576. The repeated cell stands for 1048576 * 16384 = 17179869184 cells in a few bytes of
    // XML, and the bad repeat count does not fit in 32 bits. `named.xlsx` holds CSV text: here the
    // extension makes it an error, whereas a workbook under another name is read.
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"truncated.xlsx", good.substr(0, good.size() / 2), "not a readable zip archive"},
        {"corrupt.xlsx", corrupt, "damaged or truncated"},
        {"bomb.xlsx", bomb, "bytes, more than the 64 MiB korvel-sheet reads (a zip bomb"},
        {"lying.xlsx", lying, "xl/worksheets/sheet1.xml unpacks to more than the 64 MiB korvel-sheet reads"},
        {"beyond.xlsx", korvel_test::xlsx_book({{"S", "<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>"}}),
         "the cell reference A1048577 lies outside the sheet"},
        {"rows.xlsx", korvel_test::xlsx_book({{"S", "<row r=\"1048577\"/>"}}),
         "sheet S: row 1048577 lies outside the sheet"},
        {"wide.xlsx", korvel_test::xlsx_book({{"Wide", wide}}), "sheet Wide spreads its cells over 1638400 places"},
        {"repeated.ods",
         korvel_test::ods_book(
             "<table:table table:name=\"Big\"><table:table-row table:number-rows-repeated=\"1048576\">"
             "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
             "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"),
         "sheet Big takes the workbook past 1048576 cells"},
        {"count.ods",
         korvel_test::ods_book(
             "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"99999999999\"/>"
             "</table:table>"),
         "sheet T: the repeat count '99999999999' is not valid"},
        {"entity.xlsx", entity_book, "xl/worksheets/s.xml cannot be read: it holds a document type declaration"},
        {"text.odt", korvel_test::make_zip({{"mimetype", "application/vnd.oasis.opendocument.text", true}}),
         "an OpenDocument file of type application/vnd.oasis.opendocument.text, not a spreadsheet"},
        {"other.zip", korvel_test::make_zip({{"readme.txt", "hello"}}),
         "a zip archive that is neither a .xlsx nor an .ods"},
        {"old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'),
         "an old binary spreadsheet (.xls)"},
        {"named.xlsx", "=PlotCreate()\n", "not a .xlsx workbook: it is no zip archive"},
        {"nostrings.xlsx", korvel_test::xlsx_book({{"S", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"}}),
         "sheet S, cell A1: shared string 5 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(c.name), c.bytes);
        // The names have neither blanks nor quotes, so they go to the shell as they are.
        RunResult r = run(c.name);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        // A refused file must leave nothing on stdout, not even the rows read before the error was
        // found.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("korvel-sheet: " + std::string(c.name) + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
