/*
 * Checks the CSV reader, the writer and the separator detection against tables of literal texts.
 * Well-formed text is compared with the exact rows expected, while malformed or oversized text
 * must raise a CsvError that carries the right line number and a matching message. The size bounds
 * are tested from both sides, and the writer's output goes back through the reader to prove that
 * nothing is lost. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "tools/korvel-sheet/book/csv.h"

using korvel_sheet::CsvError;
using korvel_sheet::CsvRow;
using korvel_sheet::detect_delimiter;
using korvel_sheet::read_csv;
using korvel_sheet::undetected_delimiter;
using korvel_sheet::write_csv;

// LF, CRLF and a lone CR all end a record, and the last record needs no terminator. Breaks inside
// quotes are kept byte for byte. A blank line is a record with one empty field, so "a\n\nb\n"
// gives three rows, while an empty text gives none. A quote opens a quoted field only at the
// field's start, which is why =PlotCreate("Sine") keeps its quotes. The byte order mark is a
// separate literal because the A after it would otherwise be read as part of the hex escape.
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
            // Without this a text that is wrongly accepted would pass unnoticed; unlike a fatal
            // failure it lets the remaining cases run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos);
        }
    }
}

// Each bound on an untrusted text: a text right at it is read whole, one
// byte, field or line more is refused at the line that crosses it, naming it.
TEST(Csv, RefusesATextPastEachBoundAtTheLineThatCrossesIt) {
    using korvel_sheet::max_book_cells;
    using korvel_sheet::max_book_text_bytes;
    using korvel_sheet::max_csv_line_bytes;
    const size_t rows = size_t(korvel_sheet::max_rows), columns = size_t(korvel_sheet::max_columns);
    // Repeats a line n times, each with its own break. The memory is reserved up front because the
    // largest text here exceeds 128 MiB.
    auto lines = [](const std::string& line, size_t n) {
        std::string text;
        text.reserve((line.size() + 1) * n);
        for (size_t i = 0; i < n; ++i) text += line + "\n";
        return text;
    };
    const std::string fields_per_line(1023, ',');  // 1024 fields a line
    struct Case {
        const char* bound;
        std::string at_bound;  // read whole
        std::string over;      // appended: refused
        int line;              // where
        const char* named;
    } cases[] = {
        {"rows", lines("", rows), "x\n", int(rows) + 1, "more than 1048576 rows"},
        {"columns", std::string(columns - 1, ','), ",", 1, "more than 16384 fields"},
        {"line", std::string(max_csv_line_bytes, 'a'), "a", 1, "longer than 16 MiB"},
        {"quoted line", "\"" + std::string(max_csv_line_bytes - 2, '\n') + "\"", "", 1, ""},
        {"quoted line over", "", "\"" + std::string(max_csv_line_bytes - 1, '\n') + "\"", 1, "longer than 16 MiB"},
        {"fields", lines(fields_per_line, max_book_cells / 1024), "x\n", int(max_book_cells / 1024) + 1,
         "more than 1048576 fields"},
        {"text", lines(std::string(max_csv_line_bytes, 'a'), max_book_text_bytes / max_csv_line_bytes), "a",
         int(max_book_text_bytes / max_csv_line_bytes) + 1, "more than 128 MiB"},
    };
    for (const Case& c : cases) {
        // The quoted bound needs two cases, since a byte appended after the closing quote would be
        // a quoting error instead. One leaves over empty and tests acceptance, the other leaves
        // at_bound empty and tests refusal.
        if (!c.at_bound.empty()) {
            EXPECT_NO_THROW(read_csv(c.at_bound)) << c.bound;
        }
        if (c.over.empty()) continue;
        try {
            read_csv(c.at_bound + c.over);
            ADD_FAILURE() << c.bound << ": not refused";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line, c.line) << c.bound;
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.bound << ": " << e.what();
        }
    }
}

// The writer quotes a field for a comma, a quote or a line break and leaves others bare, empty
// ones included. The last record also ends with a break.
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
    // Both functions get the same text, because a comma result alone is ambiguous: it is also the
    // fallback when no separator is found. For "a|b|c" the second function names the bar, but for
    // "a|b,c" the comma is real and it returns '\0'.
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
    // With ';' as separator the comma is ordinary text, so here it follows a closing quote and
    // must be refused.
    EXPECT_THROW(read_csv("\"a\",b\n", ';'), CsvError);
}
