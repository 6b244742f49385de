#include <gtest/gtest.h>

#include "tools/korvel-sheet/csv.h"

using korvel_sheet::CsvError;
using korvel_sheet::CsvRow;
using korvel_sheet::read_csv;
using korvel_sheet::write_csv;

TEST(Csv, ReadsRecordsAndQuotedFields) {
    struct Case {
        const char* text;
        std::vector<CsvRow> rows;
    } cases[] = {
        {"a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a\rb\r", {{"a"}, {"b"}}},
        {"\"x, y\",\"say \"\"hi\"\"\"\n", {{"x, y", "say \"hi\""}}},
        {"\"two\nlines\",z\n", {{"two\nlines", "z"}}},
        {"\"crlf\r\ninside\"\r\n", {{"crlf\r\ninside"}}},
        {",,\n", {{"", "", ""}}},
        {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"\"\"\n", {{""}}},
        {"\xEF\xBB\xBF" "A1,B1\n", {{"A1", "B1"}}},
        {"=PlotCreate(\"Sine\"),x\n", {{"=PlotCreate(\"Sine\")", "x"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_csv(c.text), c.rows) << c.text;
}

TEST(Csv, ReportsMalformedQuotingWithItsLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"a\nb,\"never closed\n\n", 2},
        {"a\n\"x\"y,b\n", 2},
        {"\"multi\nline\"oops\n", 2},
    };
    for (const Case& c : cases) {
        try {
            read_csv(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos);
        }
    }
}

TEST(Csv, WritesWhatItReadsBack) {
    std::vector<CsvRow> rows = {{"plain", "with, comma", "with \"quote\"", "two\nlines", ""},
                                {"Plot@A1_896@0"},
                                {"", "", "x"}};
    std::string text = write_csv(rows);
    EXPECT_EQ(text,
              "plain,\"with, comma\",\"with \"\"quote\"\"\",\"two\nlines\",\n"
              "Plot@A1_896@0\n"
              ",,x\n");
    EXPECT_EQ(read_csv(text), rows);
}
