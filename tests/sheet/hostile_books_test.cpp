// Small files that stand for far more than they weigh: the real program runs
// each under a 2 GiB address-space limit and must refuse it with exit 2 and
// a message that names the bound it crossed, having stayed well below 1 GiB.
// The files are made here, at run time: some are tens of megabytes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/sheet/sheet_program.h"
#include "tests/sheet/spreadsheet_books.h"
#include "tests/support/text_file.h"

// An address-space limit cannot hold a sanitized program: its shadow memory
// alone reserves terabytes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVEL_SANITIZED 1
#endif
#endif

namespace {

using namespace korvel_test;

constexpr rlim_t address_space_limit = rlim_t(2) << 30;

struct HostileBook {
    const char* name;  // the file, its extension telling the format apart only to the reader
    std::function<std::string()> bytes;
    const char* bound;    // what the message must name
    size_t sparse_bytes;  // else: a file of this size that holds nothing, made without writing it
};

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::string shared_string_book() {
    std::string cells;
    for (int r = 1; r <= 100; ++r) {
        const std::string n = std::to_string(r);
        cells += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c></row>";
    }
    return xlsx_book({{"Data", cells}}, {"<t>" + std::string(size_t(16) << 20, 'a') + "</t>"});
}

std::string shared_formula_book() {
    // About 1 MB: B1+B1+... , each cell of the group shifting it afresh.
    const std::string formula = repeated("B1+", 350000) + "B1";
    std::string cells =
        "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A20000\" si=\"0\">" + formula + "</f></c></row>";
    for (int r = 2; r <= 20000; ++r) {
        const std::string n = std::to_string(r);
        cells += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><f t=\"shared\" si=\"0\"/></c></row>";
    }
    return xlsx_book({{"Data", cells}});
}

std::string repeated_columns_book() {
    return ods_book(
        "<table:table table:name=\"Data\"><table:table-row>"
        "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"16384\"><text:p>" +
        std::string(size_t(32) << 20, 'a') + "</text:p></table:table-cell></table:table-row></table:table>");
}

std::string repeated_rows_book() {
    return ods_book(
        "<table:table table:name=\"Data\"><table:table-row table:number-rows-repeated=\"1000000\">"
        "<table:table-cell office:value-type=\"string\"><text:p>" +
        std::string(1000, 'a') + "</text:p></table:table-cell></table:table-row></table:table>");
}

std::string repeated_spaces_book() {
    return ods_book(
        "<table:table table:name=\"Data\"><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>" +
        repeated("<text:s text:c=\"65536\"/>", 4096) + "</text:p></table:table-cell></table:table-row></table:table>");
}

const HostileBook hostile_books[] = {
    {"shared_string.xlsx", shared_string_book, "128 MiB", 0},
    {"shared_formula.xlsx", shared_formula_book, "128 MiB", 0},
    {"repeated_columns.ods", repeated_columns_book, "128 MiB", 0},
    {"repeated_rows.ods", repeated_rows_book, "128 MiB", 0},
    {"repeated_spaces.ods", repeated_spaces_book, "128 MiB", 0},
    {"comma_line.csv", [] { return std::string(size_t(10) << 20, ',') + "\n"; }, "more than 16384 fields", 0},
    {"long_line.csv", [] { return std::string(size_t(20) << 20, 'a') + "\n"; }, "longer than 16 MiB", 0},
    {"many_rows.csv", [] { return repeated("1\n", size_t(4) << 20); }, "more than 1048576 rows", 0},
    {"many_fields.csv", [] { return repeated(std::string(999, ',') + "\n", 1100); }, "more than 1048576 fields", 0},
    {"much_text.csv", [] { return repeated(std::string(size_t(1) << 20, 'a') + "\n", 130); }, "128 MiB", 0},
    {"huge.csv", nullptr, "larger than 512 MiB", size_t(600) << 20},
};

class HostileBooks : public SheetProgram, public ::testing::WithParamInterface<HostileBook> {
protected:
    struct Outcome {
        int exit_code = -1;  // -1: ended by a signal
        long peak_kib = 0;
        std::string err;
    };

    // Runs the program on the book in its own child, so that the limit is
    // the program's alone. The peak resident size is an upper bound: a
    // forked child counts the pages of this process it started with.
    Outcome run_limited(const std::string& book) {
        Outcome o;
        const std::string err_path = path("err.txt");
        pid_t child = fork();
        if (child == 0) {
            int out = open("/dev/null", O_WRONLY);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder_.c_str()) != 0) _exit(126);
            setenv("TMPDIR", (folder_ + "/tmp").c_str(), 1);
#ifndef KORVEL_SANITIZED
            const rlimit limit{address_space_limit, address_space_limit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
#endif
            execl(KORVEL_SHEET_PROGRAM, KORVEL_SHEET_PROGRAM, book.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child) return o;
        if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
        o.peak_kib = usage.ru_maxrss;
        o.err = read_file(err_path);
        return o;
    }
};

TEST_P(HostileBooks, RefusedAtTheBoundItNames) {
    const HostileBook& book = GetParam();
    size_t size = book.sparse_bytes;
    if (book.bytes) {
        const std::string bytes = book.bytes();
        write_file(path(book.name), bytes);
        size = bytes.size();
    } else {
        write_file(path(book.name), "");
        ASSERT_EQ(truncate(path(book.name).c_str(), off_t(size)), 0);
    }
    const Outcome o = run_limited(book.name);
    std::printf("%s: %zu bytes, exit %d, peak %ld MiB\n%s", book.name, size, o.exit_code, o.peak_kib >> 10,
                o.err.c_str());
    EXPECT_EQ(o.exit_code, 2) << o.err;
    EXPECT_NE(o.err.find(book.bound), std::string::npos) << "the message does not name the bound: " << o.err;
    EXPECT_EQ(o.err.find("bad_alloc"), std::string::npos) << o.err;
    // One line: the bound, not the file's contents.
    EXPECT_LT(o.err.size(), 400u) << o.err;
#ifndef KORVEL_SANITIZED
    EXPECT_LT(o.peak_kib, 1L << 20) << "peak resident size in KiB";
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, HostileBooks, ::testing::ValuesIn(hostile_books),
                         [](const ::testing::TestParamInfo<HostileBook>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

}  // namespace
