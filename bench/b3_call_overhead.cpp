// B3, the cost of one call: one PlotCommand through the Excel host emulator
// (argument marshalling, the frame, handle parse, registry lookup, the kit's
// conversions, the write) against a bare fprintf and fflush of the same line
// into the same kind of pipe.

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <korvel/korvel.h>

#include "book.h"
#include "excel_values.h"
#include "harness.h"

using namespace korvel_bench;

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::string sink = shell_quoted(sibling_program("korvel-bench-sink"));
    KORVEL::set_path_exe(sink);

    Workbook book(benchmark_book());
    const std::string handle = book.checked_call("PlotCreate");
    std::FILE* pipe = ::popen(sink.c_str(), "we");
    if (pipe == nullptr) {
        std::fprintf(stderr, "cannot start the sink %s\n", sink.c_str());
        return 1;
    }
    const std::string line = "set xrange [0:10]";
    const std::vector<xlhost::Value> args = {text(handle), text(line)};
    const Case bare = {"fprintf+fflush", [&] {
                           std::fprintf(pipe, "%s\n", line.c_str());
                           std::fflush(pipe);
                       }};
    const std::vector<double> through =
        median_seconds({{"PlotCommand", [&] { book.host().call("PlotCommand", args); }}, bare}, options, 0.02);
    book.host().check();

    // Then the add-in's entry point called as Excel calls it, without the
    // emulator's conversion of its own values into Excel's. These calls free
    // the emulator's last result behind its back, so they come last.
    const auto entry = reinterpret_cast<Entry2>(book.host().symbol("xlPlotCommand"));
    ExcelText handle_arg(handle), line_arg(line);
    const xl::XLOPER12* answer = entry(&handle_arg.oper, &line_arg.oper);
    if (text_of(answer).rfind("Plot@", 0) != 0) {
        std::fprintf(stderr, "xlPlotCommand did not answer a handle\n");
        return 1;
    }
    // The least any write can cost that keeps a dead gnuplot's SIGPIPE from
    // ending the host without touching the host's own signal handling: the
    // same write with SIGPIPE blocked and restored around it.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const Case guarded = {"guarded fprintf+fflush", [&] {
                              sigset_t saved;
                              pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
                              std::fprintf(pipe, "%s\n", line.c_str());
                              std::fflush(pipe);
                              pthread_sigmask(SIG_SETMASK, &saved, nullptr);
                          }};
    const std::vector<double> direct_t = median_seconds(
        {{"entry point", [&] { entry(&handle_arg.oper, &line_arg.oper); }}, bare, guarded}, options, 0.02);

    const double ratio = through[0] / through[1];
    const double direct = direct_t[0] / direct_t[1];
    print_header("B3 call overhead: one PlotCommand (target: ≤ 3× a bare fprintf + fflush of the same line)",
                 {"case", "time / bare fprintf + fflush", "target"});
    print_row({"PlotCommand through the emulator", times(ratio), "≤ 3×: " + verdict(ratio <= 3.0)});
    print_row({"xlPlotCommand called as Excel calls it (no emulator marshalling)", times(direct),
               "≤ 3×: " + verdict(direct <= 3.0)});
    print_row({"the same write with SIGPIPE blocked and restored around it (the floor of a signal-safe write)",
               times(direct_t[2] / direct_t[1]), "-"});
    print_row(
        {"bare fprintf + fflush into the same kind of pipe (" + fixed(through[1] * 1e6, 2) + " µs here)", "1×", "-"});
    ::pclose(pipe);
    return 0;
}
