#ifndef KORVEL_BENCH_WORKBOOK_H
#define KORVEL_BENCH_WORKBOOK_H

// Korvel's built library opened in the Excel host emulator, for the
// benchmarks that go through the worksheet functions. The benchmark also
// links the library, so the emulator's load finds the copy already loaded
// and KORVEL::set_path_exe / set_path_temp act on the add-in's plots.

#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"

namespace korvel_bench {

class Workbook {
public:
    Workbook() : host_(KORVEL_LIBRARY_PATH, xlhost::Mode::excel12) {
        if (host_.auto_open() != 1) {
            throw std::runtime_error("xlAutoOpen failed");
        }
    }

    xlhost::Host& host() { return host_; }

    // The text the cell shows; throws when the function answers anything else
    // or an error text, since a benchmark must not time failures.
    std::string call(const std::string& function, const std::vector<xlhost::Value>& args = {}) {
        const xlhost::Value v = host_.call(function, args);
        if (v.kind != xlhost::Value::Kind::text || v.text_value.rfind("#Err", 0) == 0) {
            throw std::runtime_error(function + " answered " + v.describe());
        }
        return v.text_value;
    }

private:
    xlhost::Host host_;
};

inline xlhost::Value text(const std::string& t) { return xlhost::Value::text(t); }

}  // namespace korvel_bench

#endif
