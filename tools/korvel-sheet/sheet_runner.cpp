#include "tools/korvel-sheet/sheet_runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/korvel-sheet/calc_order.h"

namespace korvel_sheet {

const char* const usage_text =
    "usage: korvel-sheet [--recalc N] [--addin PATH] WORKBOOK.csv\n"
    "Calculates a workbook of Korvel formulas and writes its values as CSV.\n"
    "  --recalc N    calculate the whole workbook N more times (default 0)\n"
    "  --addin PATH  the add-in to load (default: the installed or built libkorvel.so)\n";

namespace {

int parse_count(const std::string& text) {
    size_t used = 0;
    long n = -1;
    try {
        n = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || !(text[0] >= '0' && text[0] <= '9') || n > 1000000)
        throw std::invalid_argument("--recalc needs a whole number from 0 to 1000000, not '" + text + "'");
    return int(n);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    std::ostringstream text;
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
        } else if (a == "--addin" || a.rfind("--addin=", 0) == 0) {
            o.addin_path = value("--addin");
            if (o.addin_path.empty()) throw std::invalid_argument("--addin needs a path");
        } else if (a.size() > 1 && a[0] == '-') {
            throw std::invalid_argument("unknown option " + a);
        } else if (have_workbook) {
            throw std::invalid_argument("one workbook at a time: " + o.workbook_path + " and " + a);
        } else {
            o.workbook_path = a;
            have_workbook = true;
        }
    }
    if (!have_workbook && !o.help) throw std::invalid_argument("no workbook given");
    return o;
}

int run_workbook(const RunOptions& options, const AddinLoader& load, const std::string& default_addin,
                 std::ostream& out, std::ostream& err) {
    const std::string& path = options.workbook_path;
    std::vector<CsvRow> rows;
    try {
        rows = read_csv(read_file(path));
    } catch (const CsvError& e) {
        report(err, path, e.what());
        return exit_not_run;
    } catch (const std::exception& e) {
        report(err, path, e.what());
        return exit_not_run;
    }

    Workbook book(rows);
    CalcOrder order = calc_order(book);
    // Excel would not take a formula it cannot read, and a circular chain has
    // no order: such a workbook is not calculated at all, so no plot starts.
    if (!book.syntax_errors().empty() || !order.cycles.empty()) {
        for (const Diagnostic& d : book.syntax_errors()) report(err, path, format_diagnostic(d));
        for (const Diagnostic& d : order.cycles) report(err, path, format_diagnostic(d));
        return exit_not_run;
    }

    const std::string addin = options.addin_path.empty() ? default_addin : options.addin_path;
    LoadedAddin loaded;
    try {
        if (addin.empty()) throw std::runtime_error("no libkorvel.so found; name one with --addin PATH");
        loaded = load(addin);
    } catch (const std::exception& e) {
        report(err, addin.empty() ? std::string("add-in") : addin, std::string("the add-in will not load: ") + e.what());
        return exit_not_run;
    }

    Evaluator evaluator(book, loaded.functions);
    const std::vector<Diagnostic> problems = evaluator.check();
    for (int pass = 0; pass <= options.recalc; ++pass) evaluator.calculate(order.order);

    out << write_csv(book.evaluated_rows());
    out.flush();
    for (const Diagnostic& d : problems) report(err, path, format_diagnostic(d));
    for (const Diagnostic& d : evaluator.refused_calls()) report(err, path, format_diagnostic(d));
    return problems.empty() && evaluator.refused_calls().empty() ? exit_ok : exit_cell_errors;
}

}  // namespace korvel_sheet
