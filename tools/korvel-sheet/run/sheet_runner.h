#ifndef KORVEL_SHEET_SHEET_RUNNER_H
#define KORVEL_SHEET_SHEET_RUNNER_H

// One run of korvel-sheet: options, workbook, add-in, calculation, output.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/korvel-sheet/run/evaluator.h"

namespace korvel_sheet {

// Exit codes: all went well; the grid was calculated but some cells failed
// (an error shown, an unknown function, a refused call); the workbook could
// not be run at all.
inline constexpr int exit_ok = 0;
inline constexpr int exit_cell_errors = 1;
inline constexpr int exit_not_run = 2;

struct RunOptions {
    int recalc = 0;  // extra whole-workbook calculations after the first
    // CELL=VALUE texts (--edit), in order: put into the book after the whole
    // calculations, then one recalculation of what they change, as Excel's.
    std::vector<std::string> edits;
    std::string addin_path;  // empty: the default add-in
    std::string workbook_path;
    std::string output_path;  // empty: standard output
    std::string temp_folder;  // empty: the system's
    char delimiter = '\0';    // '\0': detected from the first line
    std::string sheet;        // the sheet whose grid is printed; empty: the first
    bool all_sheets = false;  // print every sheet's grid, each under a header line
    bool verbose = false;     // also say the calls' details, and what of a spreadsheet file is left out
    bool watch = false;       // keep the plots, and recalculate what each save of the workbook changes
    bool help = false;
    bool version = false;
};

// Reads the command line (without the program name). Throws
// std::invalid_argument with a message for the user.
RunOptions parse_options(const std::vector<std::string>& args);

extern const char* const usage_text;

// Whether a calculated cell shows a failure: a text that begins "#Err: ",
// an error value other than #N/A (which workbooks use on purpose for a gap),
// or one of the texts the add-in's frame answers for a call it cannot make.
bool cell_failed(const CellValue& v);

// Names each failure of a calculated book once, by `say`, in the order a run
// tells them: the check's problems as the grid shows them, the refused calls,
// the calls' notes (their details only when verbose), then every other cell
// that shows a failure, with its cause or else what it shows. Returns
// whether anything failed.
bool name_failures(const Workbook& book, const Evaluator& evaluator, const std::vector<Diagnostic>& problems,
                   bool verbose, const std::function<void(const std::string&)>& say);

// A loaded add-in: the functions to calculate with, and whatever must stay
// alive while they are used.
struct LoadedAddin {
    SheetFunctions functions;
    std::shared_ptr<void> owner;
};
// Loads the add-in at a path; throws std::exception with a message on failure.
using AddinLoader = std::function<LoadedAddin(const std::string& path)>;

// The add-in a run uses (--addin, else default_addin), loaded; nothing, and
// the reason said on err, when there is none or it will not load.
std::optional<LoadedAddin> load_run_addin(const RunOptions& options, const AddinLoader& load,
                                          const std::string& default_addin, std::ostream& err);

// The workbook the options name, of any format; nothing once the reason it
// cannot run is reported on `err`.
std::optional<Workbook> read_workbook(const RunOptions& options, std::ostream& err);

// The sheets whose grids the options ask for; nothing once a missing sheet
// is reported on `err`.
std::optional<std::vector<int>> printed_sheets(const Workbook& book, const RunOptions& options, std::ostream& err);

// Runs one workbook as the options say: the grid goes to `out`, messages to
// `err` ("korvel-sheet: book.csv: B2: ..."), every failed cell named there.
// Returns the exit code.
int run_workbook(const RunOptions& options, const AddinLoader& load, const std::string& default_addin,
                 std::ostream& out, std::ostream& err);

}  // namespace korvel_sheet

#endif
