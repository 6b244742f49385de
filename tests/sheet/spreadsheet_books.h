#ifndef KORVEL_TESTS_SPREADSHEET_BOOKS_H
#define KORVEL_TESTS_SPREADSHEET_BOOKS_H

// Spreadsheet files written byte by byte: the parts a .xlsx or .ods needs
// around the cells a test gives, and the one hand-made book with Excel's own
// conventions (the `_xll.` prefix, a shared formula, shared strings).

#include <string>
#include <vector>

#include "tests/support/zip_writer.h"

namespace korvel_test {

struct XlsxSheet {
    std::string name;
    std::string sheet_data;  // the inside of <sheetData>
};

// A .xlsx as Excel lays one out; `shared_strings` are the <si> items' XML.
inline std::string xlsx_book(const std::vector<XlsxSheet>& sheets,
                             const std::vector<std::string>& shared_strings = {}) {
    const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg_rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<workbook xmlns=\"" +
                           main_ns + "\" xmlns:r=\"" + rel_ns + "\"><sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"" + pkg_rel_ns + "\">";
    std::vector<ZipMember> members;
    for (size_t i = 0; i < sheets.size(); ++i) {
        std::string n = std::to_string(i + 1);
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        members.push_back({"xl/worksheets/sheet" + n + ".xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"" +
                               main_ns + "\" xmlns:r=\"" + rel_ns + "\"><sheetData>" + sheets[i].sheet_data +
                               "</sheetData></worksheet>"});
    }
    workbook += "</sheets></workbook>";
    if (!shared_strings.empty()) {
        std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<sst xmlns=\"" + main_ns +
                          "\" count=\"" + std::to_string(shared_strings.size()) + "\" uniqueCount=\"" +
                          std::to_string(shared_strings.size()) + "\">";
        for (const std::string& s : shared_strings) sst += "<si>" + s + "</si>";
        members.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
        rels += "<Relationship Id=\"rId100\" Type=\"" + rel_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        types +=
            "<Override PartName=\"/xl/sharedStrings.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    }
    rels += "</Relationships>";
    types += "</Types>";
    std::vector<ZipMember> all = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"" +
                            pkg_rel_ns + "\"><Relationship Id=\"rId1\" Type=\"" + rel_ns +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels", rels},
    };
    all.insert(all.end(), members.begin(), members.end());
    return make_zip(all);
}

// An .ods around the given <table:table> elements.
inline std::string ods_book(const std::string& tables) {
    std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "office:version=\"1.3\"><office:body><office:spreadsheet>" +
        tables + "</office:spreadsheet></office:body></office:document-content>";
    return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true}, {"content.xml", content}});
}

// The hand-made book. Sheet "Data": x in A2:A6, y = x^2 + $A$2 in B2:B6 as one
// shared formula (written in B2, referred to by B3:B6), TRUE, an error value
// and an inline string; and a cell that reads the other sheet. Sheet
// "Plot sheet": a plot through the add-in's functions, each stored with the
// `_xll.` prefix Excel gives add-in functions, drawing Data's columns into
// squares.png (the name built from the inline string).
inline std::string excel_convention_book() {
    std::string data =
        "<row r=\"1\" spans=\"1:5\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>squares</t></is></c>"
        "<c r=\"E1\" t=\"str\"><f>'Plot sheet'!A1</f><v>Squares@A1_897@0</v></c></row>"
        "<row r=\"2\" spans=\"1:3\"><c r=\"A2\"><v>0</v></c>"
        "<c r=\"B2\"><f t=\"shared\" ref=\"B2:B6\" si=\"0\">A2^2+$A$2</f><v>0</v></c>"
        "<c r=\"C2\" t=\"e\"><v>#N/A</v></c></row>";
    for (int r = 3; r <= 6; ++r) {
        std::string n = std::to_string(r), x = std::to_string(r - 2), y = std::to_string((r - 2) * (r - 2));
        data += "<row r=\"" + n + "\" spans=\"1:2\"><c r=\"A" + n + "\"><v>" + x + "</v></c><c r=\"B" + n +
                "\"><f t=\"shared\" si=\"0\"/><v>" + y + "</v></c></row>";
    }
    const char* plot[] = {
        "_xll.PlotCreate(\"Squares\",FALSE,320,240)",
        "_xll.PlotCommand(A1,\"set terminal pngcairo size 320,240\")",
        "_xll.PlotCommand(A2,\"set output '\"&amp;Data!D1&amp;\".png'\")",
        "_xll.PlotCommand(A3,\"plot '-' using 1:2 with linespoints title 'x^2'\")",
        "_xll.PlotVec(A4,,Data!A2:A6,Data!$B$2:$B$6)",
        "_xll.PlotCommand(A5,\"unset output\")",
    };
    std::string plots;
    for (int r = 1; r <= 6; ++r) {
        std::string n = std::to_string(r);
        plots += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"str\"><f>" + plot[r - 1] + "</f><v>#NAME?</v></c></row>";
    }
    return xlsx_book({{"Data", data}, {"Plot sheet", plots}},
                     {"<t>x</t>", "<r><rPr><b/></rPr><t>y</t></r><r><t xml:space=\"preserve\"> = x²</t></r>"});
}

}  // namespace korvel_test

#endif
