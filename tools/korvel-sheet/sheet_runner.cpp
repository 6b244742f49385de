/*
 * Turns the command line into RunOptions and carries out one run of a workbook. A run goes from
 * file to cells, to the sheets to print, to a calculation order, to the add-in, and only then to
 * the passes that set the cell values. The stages before the passes report on `err` and return
 * exit_not_run, so a run refused there has written nothing to `out`. parse_options refuses bad
 * arguments by throwing std::invalid_argument instead.
 */
#include "tools/korvel-sheet/sheet_runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tools/korvel-sheet/book_error.h"
#include "tools/korvel-sheet/book_file.h"
#include "tools/korvel-sheet/calc_order.h"

namespace korvel_sheet {

const char* const usage_text =
    "usage: korvel-sheet [options] WORKBOOK.xlsx|WORKBOOK.ods|WORKBOOK.csv\n"
    "Calculates a workbook of Korvel formulas and writes its values as CSV.\n"
    "  --recalc N     calculate the whole workbook N more times (default 0)\n"
    "  --addin PATH   the add-in to load (default: the installed or built libkorvel.so)\n"
    "  --sheet NAME   print that sheet's values (default: the first sheet)\n"
    "  --all-sheets   print every sheet's values, each under a line \"== NAME ==\"\n"
    "  -v, --verbose  also say what of the file the calculation leaves out\n";

namespace {

// std::stol skips leading blanks, takes a sign and stops at the first character it cannot use, so
// its result alone proves little. "12x" uses 2 of 3 characters and is refused; " 5" and "+5" fail
// the test for a leading digit.
int parse_count(const std::string& text) {
    size_t used = 0;
    long n = -1;
    try {
        n = std::stol(text, &used);
    } catch (const std::exception&) {
        // A number too large for a long also lands here; used = 0 then differs from the text's
        // size, so the test below refuses it.
        used = 0;
    }
    if (used != text.size() || text.empty() || !(text[0] >= '0' && text[0] <= '9') || n > 1000000)
        throw std::invalid_argument("--recalc needs a whole number from 0 to 1000000, not '" + text + "'");
    // The bound of 1000000 tested above keeps this conversion to int exact.
    return int(n);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    // An empty file sets the fail bit on `text`, not on `in`, so it comes back as an empty string.
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return text.str();
}

void report(std::ostream& err, const std::string& where, const std::string& message) {
    err << "korvel-sheet: " << where << ": " << message << "\n";
}

}  // namespace

RunOptions parse_options(const std::vector<std::string>& args) {
    RunOptions o;
    bool have_workbook = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes both "--recalc=5" and "--recalc 5". The second form advances `i`, so the loop does
        // not meet the value again as a workbook path. "--sheet=" yields an empty string, which
        // the caller refuses.
        auto value = [&](const std::string& option) {
            if (a.size() > option.size() && a.compare(0, option.size() + 1, option + "=") == 0)
                return a.substr(option.size() + 1);
            if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--recalc" || a.rfind("--recalc=", 0) == 0) {
            o.recalc = parse_count(value("--recalc"));
        } else if (a == "--sheet" || a.rfind("--sheet=", 0) == 0) {
            o.sheet = value("--sheet");
            if (o.sheet.empty()) throw std::invalid_argument("--sheet needs a sheet name");
        } else if (a == "--all-sheets") {
            o.all_sheets = true;
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else if (a == "--addin" || a.rfind("--addin=", 0) == 0) {
            o.addin_path = value("--addin");
            if (o.addin_path.empty()) throw std::invalid_argument("--addin needs a path");
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1, so it passes this branch and is taken as a workbook path.
            throw std::invalid_argument("unknown option " + a);
        } else if (have_workbook) {
            throw std::invalid_argument("one workbook at a time: " + o.workbook_path + " and " + a);
        } else {
            o.workbook_path = a;
            have_workbook = true;
        }
    }
    // Tested after the loop, so that options may follow the workbook and --help works without one.
    if (!have_workbook && !o.help) throw std::invalid_argument("no workbook given");
    if (o.all_sheets && !o.sheet.empty()) throw std::invalid_argument("--sheet and --all-sheets exclude each other");
    return o;
}

int run_workbook(const RunOptions& options, const AddinLoader& load, const std::string& default_addin,
                 std::ostream& out, std::ostream& err) {
    const std::string& path = options.workbook_path;
    // Filled inside the try but declared outside it, since `book` and the evaluator refer into it
    // until the function returns.
    std::optional<BookFile> file;
    try {
        file.emplace(read_book_file(read_file(path), path));
    } catch (const std::exception& e) {
        report(err, path, e.what());
        return exit_not_run;
    }
    Workbook& book = file->book;
    if (options.verbose && !file->ignored.empty()) {
        std::string list;
        for (const std::string& what : file->ignored) list += (list.empty() ? "" : ", ") + what;
        report(err, path, "left out, as calculating needs none of them: " + list);
    }
    // Sheet indices to print, settled before the add-in is loaded, so that a wrong sheet name ends
    // the run early.
    std::vector<int> printed;
    if (options.all_sheets) {
        for (int s = 0; s < book.sheet_count(); ++s) printed.push_back(s);
    } else if (!options.sheet.empty()) {
        auto s = book.find_sheet(options.sheet);
        if (!s) {
            std::string names;
            for (int i = 0; i < book.sheet_count(); ++i) names += (i ? ", " : "") + book.sheet_name(i);
            report(err, path, "no sheet named " + options.sheet + "; its sheets are " + names);
            return exit_not_run;
        }
        printed.push_back(*s);
    } else {
        printed.push_back(0);
    }

    CalcOrder order = calc_order(book);
    // Excel would not take a formula it cannot read, and a circular chain has
    // no order: such a workbook is not calculated at all, so no plot starts.
    if (!book.syntax_errors().empty() || !order.cycles.empty()) {
        for (const Diagnostic& d : book.syntax_errors()) report(err, path, book.describe(d));
        for (const Diagnostic& d : order.cycles) report(err, path, book.describe(d));
        return exit_not_run;
    }

    const std::string addin = options.addin_path.empty() ? default_addin : options.addin_path;
    // Declared before the evaluator that is given its functions, and so destroyed after it.
    LoadedAddin loaded;
    try {
        // Thrown inside the try so that a missing path is reported by the same handler, under the
        // label "add-in".
        if (addin.empty()) throw std::runtime_error("no libkorvel.so found; name one with --addin PATH");
        loaded = load(addin);
    } catch (const std::exception& e) {
        report(err, addin.empty() ? std::string("add-in") : addin, std::string("the add-in will not load: ") + e.what());
        return exit_not_run;
    }

    Evaluator evaluator(book, loaded.functions);
    const std::vector<Diagnostic> problems = evaluator.check();
    // The first pass is the calculation itself, hence `<=`: recalc 0 gives one pass, recalc 2
    // gives three, all in the same order and on the same evaluator.
    for (int pass = 0; pass <= options.recalc; ++pass) evaluator.calculate(order.order);

    for (int s : printed) {
        if (options.all_sheets) out << "== " << book.sheet_name(s) << " ==\n";
        out << write_csv(book.evaluated_rows(s));
    }
    // Flushed before the cell problems are reported, so the CSV does not wait in the buffer behind
    // them.
    out.flush();
    for (const Diagnostic& d : problems) report(err, path, book.describe(d));
    for (const Diagnostic& d : evaluator.refused_calls()) report(err, path, book.describe(d));
    // Cell problems change only the exit code; the CSV has been written in full by now.
    return problems.empty() && evaluator.refused_calls().empty() ? exit_ok : exit_cell_errors;
}

}  // namespace korvel_sheet
