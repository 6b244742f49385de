// B1, the data path: plot_Vectors into a pipe whose reader throws the data
// away, against (a) one fprintf per value, "%e " below 0.001 in magnitude and
// "%f " otherwise, as the rows are written, (b) writing the identical bytes
// already formatted, and (c) gnuplot-iostream sending the same rows.

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <string>
#include <vector>

#include <boost/tuple/tuple.hpp>
#include <gnuplot-iostream.h>
#include <korvel/korvel.h>

#include "data_columns.h"
#include "harness.h"
#include "tests/support/temp_folder.h"

using namespace korvel_bench;
using korvel_test::TempFolder;

namespace {

// (a): the plain C way, one fprintf per value.
void fprintf_rows(std::FILE* pipe, const Columns& data) {
    for (std::size_t r = 0; r < data.rows; ++r) {
        for (std::size_t c = 0; c < data.used; ++c) {
            const double v = data.column[c][r];
            std::fprintf(pipe, c_format(v), v);
        }
        std::fputc('\n', pipe);
    }
    std::fputs("e\n", pipe);
    std::fflush(pipe);
}

// (c): gnuplot-iostream's send1d of the columns, set to the same fixed
// notation with six decimals, so the rows carry the same text except for
// values below 0.001 in magnitude (it has no such rule).
void iostream_rows(Gnuplot& gp, Columns& d) {
    auto& c = d.column;
    switch (d.used) {
        case 1: gp.send1d(c[0]); break;
        case 2: gp.send1d(boost::tie(c[0], c[1])); break;
        case 6: gp.send1d(boost::tie(c[0], c[1], c[2], c[3], c[4], c[5])); break;
        default: throw std::logic_error("unsupported column count");
    }
}

// Whether plot_Vectors puts exactly block (the rows and the end marker) into
// a real pipe: cat takes gnuplot's place and keeps what it reads in capture.
bool same_bytes(Columns& d, const std::string& block, const std::string& capture, const std::string& sink) {
    KORVEL::set_path_exe("cat > " + shell_quoted(capture));
    {
        KORVEL::Plot plot;
        auto& v = d.column;
        plot.plot_Vectors(nullptr, v[0], v[1], v[2], v[3], v[4], v[5]);
    }  // waits for cat to finish
    KORVEL::set_path_exe(sink);
    std::ifstream in(capture, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return got.size() >= block.size() && got.compare(got.size() - block.size(), block.size(), block) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::string sink = shell_quoted(sibling_program("korvel-bench-sink"));

    KORVEL::set_path_exe(sink);
    KORVEL::Plot plot;
    std::FILE* c_pipe = ::popen(sink.c_str(), "we");
    std::FILE* bytes_pipe = ::popen(sink.c_str(), "we");
    Gnuplot gp(sink);
    gp << std::fixed << std::setprecision(6);
    if (plot.get_FILE() == nullptr || c_pipe == nullptr || bytes_pipe == nullptr) {
        std::fprintf(stderr, "cannot start the sink %s\n", sink.c_str());
        return 1;
    }

    TempFolder dir("-bench");
    const std::string capture = (dir.path() / "rows.txt").string();
    print_header("B1 data path: plot_Vectors into a draining pipe (target: ≥ 5× faster than (a))",
                 {"columns × rows", "vs (a) fprintf \"%e \" / \"%f \"", "vs (b) pre-formatted bytes",
                  "vs (c) gnuplot-iostream", "Korvel MB/s", "bytes = (a)'s", "target"});
    struct Size {
        std::size_t used;
        std::size_t rows;
        Spread spread;
    };
    std::vector<Size> sizes;
    for (const std::size_t rows : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
        for (const std::size_t used : {std::size_t{1}, std::size_t{2}, std::size_t{6}}) {
            sizes.push_back({used, rows, Spread::ordinary});
        }
    }
    // Data in SI units, where most values take "%e".
    const std::size_t si_rows = options.quick ? 1000 : 1000000;
    for (const std::size_t used : {std::size_t{1}, std::size_t{2}, std::size_t{6}}) {
        sizes.push_back({used, si_rows, Spread::si_units});
    }
    for (const Size& size : sizes) {
        if (options.quick && size.rows > 1000) {
            continue;
        }
        Columns data = random_columns(size.used, size.rows, size.spread);
        const std::string block = printf_block(data);
        auto& v = data.column;
        const std::vector<Case> cases = {
            {"korvel", [&] { plot.plot_Vectors(nullptr, v[0], v[1], v[2], v[3], v[4], v[5]); }},
            {"fprintf", [&] { fprintf_rows(c_pipe, data); }},
            {"bytes",
             [&] {
                 std::fwrite(block.data(), 1, block.size(), bytes_pipe);
                 std::fflush(bytes_pipe);
             }},
            {"gnuplot-iostream", [&] { iostream_rows(gp, data); }},
        };
        const std::vector<double> t = median_seconds(cases, options);
        const double speedup = t[1] / t[0];
        const bool identical = same_bytes(data, block, capture, sink);
        const int power = size.rows == 1000 ? 3 : size.rows == 100000 ? 5 : 6;
        print_row({std::to_string(size.used) + " × 10^" + std::to_string(power) +
                       (size.spread == Spread::si_units ? ", SI units" : ""),
                   times(speedup) + " faster", times(t[0] / t[2]) + " the time", times(t[3] / t[0]) + " faster",
                   fixed(static_cast<double>(block.size()) / t[0] / 1e6, 0), identical ? "yes" : "NO",
                   verdict(speedup >= 5.0 && identical)});
    }
    ::pclose(c_pipe);
    ::pclose(bytes_pipe);
    return 0;
}
