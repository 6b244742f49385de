#ifndef KORVEL_BENCH_BOOK_H
#define KORVEL_BENCH_BOOK_H

// The shared test workbook, as the benchmarks that go through the worksheet
// functions open it. The benchmark also links the library, so the
// emulator's load finds the copy already loaded and KORVEL::set_path_exe /
// set_path_temp act on the add-in's plots.

#include <string>

#include "tests/support/workbook.h"

namespace korvel_bench {

using korvel_test::TempFolder;
using korvel_test::Workbook;

// The library opened in the emulator with its temp folder and gnuplot left as
// the benchmark set them; throws when xlAutoOpen fails.
inline korvel_test::BookSetup benchmark_book() {
    korvel_test::BookSetup setup;
    setup.set_temp = false;
    setup.must_open = true;
    return setup;
}

inline xlhost::Value text(const std::string& t) { return xlhost::Value::text(t); }

}  // namespace korvel_bench

#endif
