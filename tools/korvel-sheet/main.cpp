// korvel-sheet: calculates a CSV workbook of Korvel formulas on the Excel
// host emulator and prints the values.

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/korvel-sheet/default_addin.h"
#include "tools/korvel-sheet/host_bridge.h"
#include "tools/korvel-sheet/sheet_runner.h"

int main(int argc, char** argv) {
    using namespace korvel_sheet;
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
    try {
        return run_workbook(options, load_addin_in_host, default_addin_path(), std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Nothing above should throw; if something does, say so and fail cleanly.
        std::cerr << "korvel-sheet: " << e.what() << "\n";
        return exit_not_run;
    }
}
