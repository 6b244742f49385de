// Writes the hand-made Excel-convention book to the path given, for the
// step that has LibreOffice convert the test books.
#include <cstdio>
#include <fstream>

#include "tests/sheet/spreadsheet_books.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_excel_book FILE.xlsx\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << korvel_test::excel_convention_book();
    return out.good() ? 0 : 1;
}
