/*
 * Parses the command line and carries out one run of a workbook, from reading the file to the exit
 * status. The run goes in a fixed order: read the book, choose the sheets to print, find the
 * calculation order, read the edits, load the add-in, calculate, apply the edits, write the grid
 * and name the failures. What can be refused without the add-in is refused before it is loaded, so
 * such a run starts no plot. Helpers that fail write their own message to the error stream and
 * return nothing, which the run turns into exit_not_run; failed cells still let the grid be
 * written.
 */
#include "tools/korvel-sheet/run/sheet_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tools/korvel-sheet/book/book_file.h"
#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/failure_causes.h"
#include "tools/korvel-sheet/run/recalc_after_edit.h"

namespace korvel_sheet {

// Lists the options parse_options takes, and states the upper behaviour of --recalc and the exit
// statuses in words; a change to the parsing needs the same change here.
const char* const usage_text =
    "usage: korvel-sheet [OPTION]... WORKBOOK.xlsx|WORKBOOK.ods|WORKBOOK.csv\n"
    "Calculates a workbook of Korvel formulas and writes its values as CSV.\n"
    "The format is read from the file's content, not from its name.\n"
    "  -o, --output FILE  write the CSV to FILE rather than to standard output\n"
    "      --sheet NAME   write that sheet's values (default: the first sheet)\n"
    "      --all-sheets   write every sheet's values, each under a line \"== NAME ==\"\n"
    "      --recalc N     calculate the whole workbook N more times (default 0), each\n"
    "                     time after gnuplot has carried out the last; only the\n"
    "                     last calculation's values are written\n"
    "      --edit CELL=VALUE\n"
    "                     then put VALUE (as a CSV field: a number, a text, TRUE or\n"
    "                     FALSE, or a formula =...) into CELL (A12, Sheet!A12 or\n"
    "                     'My data'!A12), and recalculate as Excel does after an\n"
    "                     edit: the edited cells and all that depends on them, in\n"
    "                     order, waiting for gnuplot as after a calculation; the\n"
    "                     values after it are written. Repeatable\n"
    "      --watch        keep the plots open, and after each save of the workbook\n"
    "                     recalculate what it changed, as after an edit, one line\n"
    "                     on standard error a run, until Ctrl+C\n"
    "      --delimiter C  the workbook's field separator (default: ',', ';' or tab,\n"
    "                     as its first line shows)\n"
    "      --addin PATH   the add-in to load (default: the installed or built libkorvel.so)\n"
    "      --temp DIR     the temporary folder of the run, for Korvel's and gnuplot's files\n"
    "  -v, --verbose      also show all else gnuplot wrote (fit's report, print output),\n"
    "                     and what of a spreadsheet file the calculation leaves out\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and the gnuplot found, and exit\n"
    "Exit status: 0 all well; 1 some cells failed, each named on standard error;\n"
    "2 the workbook did not run. See korvel-sheet(1).\n";

namespace {

// std::stol alone is too lenient: it skips leading blanks, takes a sign and stops at the first
// other character. "12x" fails as only 2 of 3 characters were used, and " 5" or "+5" as the first
// is no digit. An empty text needs its own test, since used and size are then both 0.
int parse_count(const std::string& text) {
    size_t used = 0;
    long n = -1;
    try {
        n = std::stol(text, &used);
    } catch (const std::exception&) {
        // A number too large for long also lands here; with used at 0 a text that is not empty
        // fails the size test below.
        used = 0;
    }
    if (used != text.size() || text.empty() || !(text[0] >= '0' && text[0] <= '9') || n > 1000000)
        throw std::invalid_argument("--recalc needs a whole number from 0 to 1000000, not '" + text + "'");
    // The limit checked above makes the narrowing to int lossless.
    return int(n);
}

// The separator an option names: one character, or "tab" (also written \t).
char parse_delimiter(const std::string& text) {
    if (text == "tab" || text == "\\t" || text == "\t") return '\t';
    // One character means one byte here, so a separator that takes several bytes in UTF-8 is
    // refused, as is an empty value.
    if (text.size() != 1 || text[0] == '"' || text[0] == '\n' || text[0] == '\r')
        throw std::invalid_argument(
            "--delimiter needs one character other than a quote or a line break, or 'tab', not '" + text + "'");
    return text[0];
}

// Bounded: a workbook file is not trusted.
std::string read_file(const std::string& path) { return read_book_file(path); }

void report(std::ostream& err, const std::string& where, const std::string& message) {
    err << "korvel-sheet: " << where << ": " << message << "\n";
}

// A tab would not be visible between quotes, so it is named by the word that --delimiter also
// accepts.
std::string delimiter_name(char c) { return c == '\t' ? std::string("tab") : "'" + std::string(1, c) + "'"; }

}  // namespace

std::optional<Workbook> read_workbook(const RunOptions& options, std::ostream& err) {
    const std::string& path = options.workbook_path;
    // Declared outside the try because the handler for CsvError needs the text for its hint.
    std::string text;
    try {
        text = read_file(path);
        if (book_format(text, path) == BookFormat::spreadsheet) {
            SpreadsheetBook file = read_spreadsheet_book(text);
            if (options.verbose && !file.ignored.empty()) {
                std::string list;
                for (const std::string& what : file.ignored) list += (list.empty() ? "" : ", ") + what;
                report(err, path, "left out, as calculating needs none of them: " + list);
            }
            // Without std::move the book would be copied, since a member of a local variable is
            // not moved from implicitly on return.
            return std::move(file.book);
        }
        char delimiter = options.delimiter;
        // '\0' stands for no separator named. One that was named skips both the check and the
        // detection, so --delimiter also gets past a first line that looks wrong.
        if (delimiter == '\0') {
            // A separator the reader would not take turns the grid into one
            // jumbled column that calculates to nothing: say so instead.
            if (char other = undetected_delimiter(text)) {
                report(err, path,
                       "line 1 looks separated by " + delimiter_name(other) +
                           ", which is not detected; name it with --delimiter '" + std::string(1, other) + "'");
                return std::nullopt;
            }
            delimiter = detect_delimiter(text);
        }
        // The flag is set for ';' whether the separator was detected or named by option.
        return Workbook::from_csv(text, delimiter, delimiter == ';', csv_sheet_name(path));
    } catch (const CsvError& e) {
        // This error has a handler of its own because it carries the line it arose on, which the
        // hint uses.
        report(err, path, csv_error_hint(e.what(), text, e.line));
        return std::nullopt;
    } catch (const std::exception& e) {
        // CsvError and BookError say what is wrong; so do the file's own errors.
        report(err, path, e.what());
        return std::nullopt;
    }
}

// Gives sheet indices in book order. A run settles this before it loads the add-in, so a mistyped
// sheet name costs no calculation.
std::optional<std::vector<int>> printed_sheets(const Workbook& book, const RunOptions& options, std::ostream& err) {
    std::vector<int> printed;
    if (options.all_sheets) {
        for (int s = 0; s < book.sheet_count(); ++s) printed.push_back(s);
    } else if (options.sheet.empty()) {
        printed.push_back(0);
    } else if (auto s = book.find_sheet(options.sheet)) {
        printed.push_back(*s);
    } else {
        // The message lists the names the book does have, so that the user can correct the option
        // from it.
        std::string names;
        for (int i = 0; i < book.sheet_count(); ++i) names += (i ? ", " : "") + book.sheet_name(i);
        report(err, options.workbook_path, "no sheet named " + options.sheet + "; its sheets are " + names);
        return std::nullopt;
    }
    return printed;
}

std::optional<LoadedAddin> load_run_addin(const RunOptions& options, const AddinLoader& load,
                                          const std::string& default_addin, std::ostream& err) {
    const std::string addin = options.addin_path.empty() ? default_addin : options.addin_path;
    try {
        // Thrown inside the try so that a missing path is reported the same way as a load that
        // fails; the report then says "add-in" where the path would stand.
        if (addin.empty()) throw std::runtime_error("no libkorvel.so found; name one with --addin PATH");
        return load(addin);
    } catch (const std::exception& e) {
        report(err, addin.empty() ? std::string("add-in") : addin,
               std::string("the add-in will not load: ") + e.what());
        return std::nullopt;
    }
}

// Decides what counts as a failed cell, both for the exit status and for failure_cause, which is
// given this function as its test. #N/A is not a failure. "#Err: " counts only at the start of a
// text, while the other three messages must be the whole text, so a longer text that merely
// contains one of them passes.
bool cell_failed(const CellValue& v) {
    if (v.kind() == CellValue::Kind::error) return v.error() != ErrorCode::na;
    if (v.kind() != CellValue::Kind::text) return false;
    return v.text().rfind("#Err: ", 0) == 0 || v.text() == "command failed" ||
           v.text() == "invalid number of arguments" || v.text() == "invalid function number";
}

// Says what went wrong through `say` and returns whether the run counts as failed. The order is
// problems found by the check, refused calls, notes, then cells whose value is a failure. Call it
// after the last calculation, as it reads the book's current values.
bool name_failures(const Workbook& book, const Evaluator& evaluator, const std::vector<Diagnostic>& problems,
                   bool verbose, const std::function<void(const std::string&)>& say) {
    bool failed = !problems.empty() || !evaluator.refused_calls().empty();
    std::vector<CellAddress> named;
    for (const Diagnostic& d : problems) {
        say(book.describe({d.cell, agreeing_with_grid(book, d)}));
        named.push_back(d.cell);
    }
    for (const Diagnostic& d : evaluator.refused_calls()) {
        say(book.describe(d));
        named.push_back(d.cell);
    }
    // Cells with notes do not go into `named`, so a failed value in such a cell is still reported
    // on its own line.
    for (const CellNote& n : evaluator.notes()) {
        // Skipping details leaves the result alone, because only a note of level error sets
        // `failed`: --verbose changes what is shown, not the exit status.
        if (n.note.level == CallNote::Level::detail && !verbose) continue;
        say(book.cell_label(n.cell) + ": " + n.note.text);
        failed = failed || n.note.level == CallNote::Level::error;
    }
    // A cell already named above is not named twice.
    for (const CellAddress& at : book.formula_cells()) {
        const CellValue v = book.value(at);
        if (!cell_failed(v)) continue;
        // Set before the search in `named`, so a failed cell counts even when it gets no second
        // line.
        failed = true;
        if (std::find(named.begin(), named.end(), at) == named.end())
            say(book.describe({at, failure_cause(book, at, cell_failed).value_or(display_text(v))}));
    }
    return failed;
}

// Goes through the arguments once and throws std::invalid_argument at the first it cannot take.
// Edits are kept as text, since reading them needs the workbook; rules between options wait until
// the end, so their order on the command line does not matter.
RunOptions parse_options(const std::vector<std::string>& args) {
    RunOptions o;
    // Kept apart from the path because an empty argument is taken as a workbook name too, and a
    // second name must still be refused after it.
    bool have_workbook = false;
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes both spellings: --sheet=Data gives "Data" from the argument itself, while --sheet
        // Data moves `i` on to the next argument, so the loop does not see it again. That next
        // argument is taken even when it begins with '-'. --sheet= gives an empty text, which
        // options that need more refuse themselves.
        auto value = [&](const std::string& option) {
            if (a.size() > option.size() && a.compare(0, option.size() + 1, option + "=") == 0)
                return a.substr(option.size() + 1);
            if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        // The "=" is part of the prefix, so --sheets is not mistaken for --sheet.
        auto is_option = [&](const std::string& option) { return a == option || a.rfind(option + "=", 0) == 0; };
        // A lone "-" is too short to be an option and is taken as a workbook name, as is anything
        // after "--".
        const bool option_like = !options_ended && a.size() > 1 && a[0] == '-';
        if (!option_like) {
            if (have_workbook) throw std::invalid_argument("one workbook at a time: " + o.workbook_path + " and " + a);
            o.workbook_path = a;
            have_workbook = true;
        } else if (a == "--") {
            options_ended = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "-o" || is_option("--output")) {
            // The spelling the user typed is passed on so that a missing value is reported under
            // that name. The short form takes its value only as the next argument; -o=FILE is an
            // unknown option.
            o.output_path = value(a == "-o" ? "-o" : "--output");
            if (o.output_path.empty()) throw std::invalid_argument("--output needs a file name");
        } else if (is_option("--delimiter")) {
            o.delimiter = parse_delimiter(value("--delimiter"));
        } else if (is_option("--temp")) {
            o.temp_folder = value("--temp");
            if (o.temp_folder.empty()) throw std::invalid_argument("--temp needs a folder");
        } else if (is_option("--sheet")) {
            o.sheet = value("--sheet");
            if (o.sheet.empty()) throw std::invalid_argument("--sheet needs a sheet name");
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--all-sheets") {
            o.all_sheets = true;
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else if (is_option("--edit")) {
            o.edits.push_back(value("--edit"));
        } else if (is_option("--recalc")) {
            o.recalc = parse_count(value("--recalc"));
        } else if (is_option("--addin")) {
            o.addin_path = value("--addin");
            if (o.addin_path.empty()) throw std::invalid_argument("--addin needs a path");
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    // --help and --version can stand without a workbook; an unknown option beside them has still
    // thrown by now.
    if (!have_workbook && !o.help && !o.version) throw std::invalid_argument("no workbook given");
    if (o.all_sheets && !o.sheet.empty()) throw std::invalid_argument("--sheet and --all-sheets exclude each other");
    if (o.watch && (!o.edits.empty() || o.recalc > 0))
        throw std::invalid_argument("--watch takes its edits from the saves: not with --edit or --recalc");
    return o;
}

// Values go to `out` and messages to `err`. Each early return comes before the first write to
// `out`, so exit_not_run means that no part of a grid was written.
int run_workbook(const RunOptions& options, const AddinLoader& load, const std::string& default_addin,
                 std::ostream& out, std::ostream& err) {
    const std::string& path = options.workbook_path;
    std::optional<Workbook> read = read_workbook(options, err);
    if (!read) return exit_not_run;
    Workbook& book = *read;
    const std::optional<std::vector<int>> printed = printed_sheets(book, options, err);
    if (!printed) return exit_not_run;
    CalcOrder order = calc_order(book);
    // Excel would not take a formula it cannot read, and a circular chain has
    // no order: such a workbook is not calculated at all, so no plot starts.
    if (!book.syntax_errors().empty() || !order.cycles.empty()) {
        for (const Diagnostic& d : book.syntax_errors()) report(err, path, book.describe(d));
        for (const Diagnostic& d : order.cycles) report(err, path, book.describe(d));
        return exit_not_run;
    }
    // Every edit is read against the book as it was loaded, and before the add-in is, so one bad
    // edit ends the run before anything is calculated.
    std::vector<CellEdit> edits;
    for (const std::string& text : options.edits) {
        try {
            edits.push_back(read_cell_edit(book, text));
        } catch (const std::invalid_argument& e) {
            report(err, path, "--edit " + text + ": " + e.what());
            return exit_not_run;
        }
    }

    // Declared before the evaluator that is given its functions, and so destroyed after it; keep
    // that order.
    const std::optional<LoadedAddin> loaded = load_run_addin(options, load, default_addin, err);
    if (!loaded) return exit_not_run;

    Evaluator evaluator(book, loaded->functions);
    std::vector<Diagnostic> problems = evaluator.check();
    // The bound is inclusive because --recalc counts the extra passes: 0 calculates once, 2
    // calculates three times. The same order serves each pass, as no formula changes between them.
    for (int pass = 0; pass <= options.recalc; ++pass) evaluator.calculate(order.order);
    if (!edits.empty()) {
        const CalcOrder after = recalculate_after_edits(book, evaluator, edits);
        // As with a circular workbook, there is no grid to show.
        if (!after.cycles.empty()) {
            for (const Diagnostic& d : after.cycles) report(err, path, "after --edit: " + book.describe(d));
            return exit_not_run;
        }
        // The edits may have mended or added a problem, so the list from before them no longer
        // describes the book.
        problems = evaluator.check();
    }

    for (int s : *printed) {
        if (options.all_sheets) out << "== " << book.sheet_name(s) << " ==\n";
        book.each_evaluated_row(s, [&](const CsvRow& row) { out << csv_record(row); });
    }
    // Pushes the grid out before the failures are named, so that on a shared terminal the messages
    // follow the values.
    out.flush();

    const bool failed = name_failures(book, evaluator, problems, options.verbose,
                                      [&](const std::string& message) { report(err, path, message); });
    return failed ? exit_cell_errors : exit_ok;
}

}  // namespace korvel_sheet
