// korvel-sheet: calculates a CSV workbook of Korvel formulas on the Excel
// host emulator and prints the values.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/korvel-sheet/book_watch.h"
#include "tools/korvel-sheet/default_addin.h"
#include "tools/korvel-sheet/gnuplot_found.h"
#include "tools/korvel-sheet/host_bridge.h"
#include "tools/korvel-sheet/sheet_runner.h"
#include "tools/korvel-sheet/standard_output.h"
#include "tools/korvel-sheet/watch.h"

namespace {

using namespace korvel_sheet;

int refuse(const std::string& message) {
    std::cerr << "korvel-sheet: " << message << "\n";
    return exit_not_run;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    try {
        options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "korvel-sheet: " << e.what() << "\n" << usage_text;
        return exit_not_run;
    }
    if (options.help) {
        std::cout << usage_text;
        return exit_ok;
    }
    if (options.version) {
        std::cout << "korvel-sheet " KORVEL_SHEET_VERSION "\n" << describe_gnuplot_on_path() << "\n";
        return exit_ok;
    }

    const int csv_fd = keep_stdout_for_csv();
    // A watch runs on: what gnuplot prints there goes on to the terminal.
    const int child_output = options.watch ? -1 : capture_child_output();
    std::ofstream output_file;
    if (!options.output_path.empty()) {
        if (same_file(options.output_path, options.workbook_path))
            return refuse(options.output_path + ": the output would overwrite the workbook");
        output_file.open(options.output_path, std::ios::binary | std::ios::trunc);
        if (!output_file) return refuse("cannot write " + options.output_path + ": " + std::strerror(errno));
    }
    if (!options.temp_folder.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.temp_folder, ec))
            return refuse("--temp " + options.temp_folder + ": no such folder");
        // The add-in takes its temporary folder from TMPDIR when it loads,
        // and gnuplot inherits it.
        ::setenv("TMPDIR", options.temp_folder.c_str(), 1);
    }

    if (options.watch) {
        std::error_code ec;
        if (!std::filesystem::exists(options.workbook_path, ec))
            return refuse(options.workbook_path + ": no such file");
        try {
            BookWatch saves(options.workbook_path);
            return watch_workbook(
                options, load_addin_in_host, default_addin_path(), [&] { return saves.next_save(); }, std::cerr);
        } catch (const std::exception& e) {
            return refuse(e.what());
        }
    }

    std::ostringstream grid;
    int code = exit_not_run;
    try {
        code = run_workbook(options, load_addin_in_host, default_addin_path(), grid, std::cerr);
    } catch (const std::exception& e) {
        // Nothing above should throw; if something does, say so and fail cleanly.
        return refuse(e.what());
    }
    // The plots have closed with the add-in: gnuplot has written all.
    report_child_output(child_output, std::cerr);
    if (options.output_path.empty()) {
        if (!write_all(csv_fd, grid.str())) return refuse(std::string("cannot write the CSV: ") + std::strerror(errno));
    } else {
        output_file << grid.str();
        output_file.close();
        if (!output_file) return refuse("cannot write " + options.output_path);
    }
    return code;
}
