#include <gtest/gtest.h>

#include "tools/korvel-sheet/csv.h"

using korvel_sheet::CsvError;
using korvel_sheet::CsvRow;
using korvel_sheet::detect_delimiter;
using korvel_sheet::read_csv;
using korvel_sheet::undetected_delimiter;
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
        {"\xEF\xBB\xBF"
         "A1,B1\n",
         {{"A1", "B1"}}},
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
    std::vector<CsvRow> rows = {
        {"plain", "with, comma", "with \"quote\"", "two\nlines", ""}, {"Plot@A1_896@0"}, {"", "", "x"}};
    std::string text = write_csv(rows);
    EXPECT_EQ(text,
              "plain,\"with, comma\",\"with \"\"quote\"\"\",\"two\nlines\",\n"
              "Plot@A1_896@0\n"
              ",,x\n");
    EXPECT_EQ(read_csv(text), rows);
}

TEST(Csv, DetectsTheSeparatorFromTheFirstLine) {
    struct Case {
        const char* text;
        char delimiter;
        char undetected;
    } cases[] = {
        {"a,b,c\n", ',', '\0'},
        {"a;b;c\n", ';', '\0'},
        {"a\tb\tc\n", '\t', '\0'},
        {"just one field\n", ',', '\0'},
        {"", ',', '\0'},
        // Decimal commas of a ';' file do not count against it.
        {"1,5;2,25\n", ';', '\0'},
        {"x;1,5\n", ';', '\0'},
        // A semicolon in a text of a comma file is not a separator.
        {"Title; subtitle,x\n", ',', '\0'},
        {"\"a;b\",c\n", ',', '\0'},
        {"=PlotCreate(\"a;b\")\n", ',', '\0'},
        // Only the first line counts, and a quoted line break does not end it.
        {"a,b\nc;d;e;f\n", ',', '\0'},
        {"\"two\nlines;\";x\n", ';', '\0'},
        {"\xEF\xBB\xBF"
         "a;b\n",
         ';', '\0'},
        {"a\tb,c\n", '\t', '\0'},
        {"a,b,c\td\n", ',', '\0'},
        // A separator the reader does not take is named for a hint.
        {"a|b|c\n", ',', '|'},
        {"a|b,c\n", ',', '\0'},
        {"\"a|b\"\n", ',', '\0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detect_delimiter(c.text), c.delimiter) << c.text;
        EXPECT_EQ(undetected_delimiter(c.text), c.undetected) << c.text;
    }
}

TEST(Csv, ReadsOtherSeparatorsWithTheSameQuoting) {
    EXPECT_EQ(read_csv("a;\"b;c\";\"say \"\"hi\"\"\"\r\n1,5;;x\r\n", ';'),
              (std::vector<CsvRow>{{"a", "b;c", "say \"hi\""}, {"1,5", "", "x"}}));
    EXPECT_EQ(read_csv("a\t\"b\tc\"\n\"two\nlines\"\t,\n", '\t'),
              (std::vector<CsvRow>{{"a", "b\tc"}, {"two\nlines", ","}}));
    EXPECT_THROW(read_csv("\"a\",b\n", ';'), CsvError);
}
