// Fitting a text of lines into a cell, without Excel.
#include <gtest/gtest.h>

#include "addin/cell_text_fit.h"

using KORVEL::fit_lines_to_cell;

// Three lines of 102, 101 and 101 bytes make 304, so the first goes whole and 202 remain. The last
// case holds 2 + 32766 = 32768 units, one too many; dropping a single unit would split the pair,
// so both go and 32766 remain.
TEST(CellTextFit, WholeLinesGoFromTheFrontAndALongLastLineKeepsItsTail) {
    const std::string line(100, 'a');
    const struct {
        const char* what;
        std::string text;
        // Chooses the limit: 254 bytes when false, 32767 UTF-16 units when true.
        bool version12;
        std::string shown;
    } cases[] = {
        {"fits", "one\ntwo\n", false, "one\ntwo\n"},
        {"three lines of 100 in 254 bytes", "x" + line + "\n" + line + "\n" + line + "\n", false,
         line + "\n" + line + "\n"},
        {"one line too long: its tail", std::string(200, 'b') + std::string(100, 'c'), false,
         std::string(154, 'b') + std::string(100, 'c')},
        {"a two-byte letter is never split", std::string(253, 'd') + "\xc3\xa9", false,
         std::string(252, 'd') + "\xc3\xa9"},
        {"version 12 counts UTF-16 units", std::string(40000, 'e'), true, std::string(32767, 'e')},
        {"a letter outside the BMP is two units, kept whole", "\xf0\x9f\x98\x80" + std::string(32766, 'f'), true,
         std::string(32766, 'f')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_lines_to_cell(c.text, c.version12), c.shown) << c.what;
    }
}
