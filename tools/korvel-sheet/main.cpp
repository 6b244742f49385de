// korvel-sheet: calculates a workbook of Korvel formulas (CSV, .xlsx or
// .ods) on the Excel host emulator and prints the values, once or on every
// save (--watch).

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/korvel-sheet/run/book_watch.h"
#include "tools/korvel-sheet/run/default_addin.h"
#include "tools/korvel-sheet/run/gnuplot_found.h"
#include "tools/korvel-sheet/run/host_bridge.h"
#include "tools/korvel-sheet/run/sheet_runner.h"
#include "tools/korvel-sheet/run/standard_output.h"
#include "tools/korvel-sheet/run/watch.h"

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

std::set<std::string> entries_of(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().string());
    return names;
}

// The folders the run made in --temp that hold nothing but the add-in's
// mouse scripts, which it writes at load for every plot to come: with the
// plots closed they serve nobody, and --temp is to be left as it was. A
// folder that holds anything else, such as the folder of a kept plot's
// gnuplot still running, stays.
void remove_left_behind(const std::string& folder, const std::set<std::string>& before) {
    for (const std::string& made : entries_of(folder)) {
        std::error_code ec;
        if (before.count(made) || !std::filesystem::is_directory(made, ec)) continue;
        bool only_scripts = true;
        std::vector<std::filesystem::path> scripts;
        for (const auto& entry : std::filesystem::directory_iterator(made, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(ec) && name.rfind("mouse_keep_", 0) == 0 && entry.path().extension() == ".gnu")
                scripts.push_back(entry.path());
            else
                only_scripts = false;
        }
        if (!only_scripts || ec) continue;
        for (const auto& script : scripts) std::filesystem::remove(script, ec);
        std::filesystem::remove(made, ec);
    }
}

// What is left to do once the plots have closed, which happens as the
// program exits: the add-in's plots end with the library, not with the host.
struct AfterPlots {
    int child_output = -1;
    std::string temp_folder;
    std::set<std::string> temp_before;
};
AfterPlots after_plots;

void when_plots_closed() {
    // gnuplot has written all it will write.
    report_child_output(after_plots.child_output, std::cerr);
    if (!after_plots.temp_folder.empty()) remove_left_behind(after_plots.temp_folder, after_plots.temp_before);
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
    const int child_output = capture_child_output();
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

    // Registered before the add-in loads, so that it runs after the add-in's
    // own exit work has closed the plots.
    after_plots.child_output = child_output;
    after_plots.temp_folder = options.temp_folder;
    if (!options.temp_folder.empty()) after_plots.temp_before = entries_of(options.temp_folder);
    std::atexit(when_plots_closed);
    if (options.watch) {
        std::error_code ec;
        if (!std::filesystem::exists(options.workbook_path, ec))
            return refuse(options.workbook_path + ": no such file");
        try {
            BookWatch saves(options.workbook_path);
            // What gnuplot wrote to its standard output goes into each run's line.
            return watch_workbook(
                options, load_addin_in_host, default_addin_path(), [&] { return saves.next_save(); },
                [&](std::ostream& said) { report_child_output(child_output, said); }, std::cerr);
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
    if (options.output_path.empty()) {
        if (!write_all(csv_fd, grid.str())) return refuse(std::string("cannot write the CSV: ") + std::strerror(errno));
    } else {
        output_file << grid.str();
        output_file.close();
        if (!output_file) return refuse("cannot write " + options.output_path);
    }
    return code;
}
