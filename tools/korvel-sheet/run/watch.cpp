#include "tools/korvel-sheet/run/watch.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/book/book_file.h"
#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/failure_causes.h"
#include "tools/korvel-sheet/run/recalc_after_edit.h"

namespace korvel_sheet {

namespace {

// Whether a cell holds a formula. Asked of the list of formula cells, so
// that a value cell stays in the compact form the workbook keeps it in.
bool holds_formula(const Workbook& book, const CellAddress& at) {
    const std::vector<CellAddress>& formulas = book.formula_cells();
    return std::binary_search(formulas.begin(), formulas.end(), at);
}

// Whether a cell holds nothing.
bool is_empty(const Workbook& book, const CellAddress& at) {
    return !holds_formula(book, at) && book.value(at).kind() == CellValue::Kind::empty;
}

// Whether two readings of a cell hold the same: the same formula text, or
// the same value (a number written 1.0 once and 1 next changes nothing a
// formula reads).
bool same_content(const Workbook& before, const Workbook& after, const CellAddress& at) {
    const bool formula = holds_formula(before, at);
    if (formula != holds_formula(after, at)) return false;
    if (formula) return before.source(at) == after.source(at);
    return before.value(at) == after.value(at);
}

// How many rows a sheet's grid has, and each row's cells: the places a
// cell that holds something can be.
std::vector<size_t> grid_shape(const Workbook& book, int sheet) {
    std::vector<size_t> shape;
    if (sheet >= book.sheet_count()) return shape;
    book.each_evaluated_row(sheet, [&](const CsvRow& row) { shape.push_back(row.size()); });
    return shape;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Whether `word` is one of gnuplot's abbreviations of `name`, at least `least` letters long.
bool abbreviates(const std::string& word, const std::string& name, size_t least) {
    return word.size() >= least && word.size() <= name.size() && name.compare(0, word.size(), word) == 0;
}

// The registered name of the function a cell's formula calls at its top, if any.
std::optional<std::string> top_call(const Workbook& book, const CellAddress& at, const SheetFunctions& functions) {
    if (!holds_formula(book, at)) return std::nullopt;
    const FormulaView f = book.formula(at);
    if (!f || f.root().kind() != Expr::Kind::call) return std::nullopt;
    return functions.find(std::string(f.root().text()));
}

// The text of a plot command cell as far as it can be known before it is
// calculated: its formula and the cells that formula names one by one.
std::string command_text(const Workbook& book, const CellAddress& at) {
    std::string text = book.source(at);
    for (const CellRange& r : read_ranges(book.formula(at).root()))
        if (r.first == r.last) text += "\n" + display_text(book.value(r.first));
    return text;
}

std::string one_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
    return text;
}

std::string cell_list(const Workbook& book, const std::vector<CellAddress>& cells) {
    constexpr size_t named = 8;
    std::string list;
    for (size_t i = 0; i < cells.size() && i < named; ++i) list += (i ? " " : "") + book.cell_label(cells[i]);
    if (cells.size() > named) list += " and " + std::to_string(cells.size() - named) + " more";
    return list;
}

// What tells the file's bytes from those of another save.
struct Fingerprint {
    bool readable = false;
    size_t size = 0;
    size_t hash = 0;
    bool operator==(const Fingerprint& o) const { return readable == o.readable && size == o.size && hash == o.hash; }
};

// Read as a run reads the book, so that a file past the bound on a
// workbook's size is never taken in whole; such a file is told apart by its
// size alone, and the reading that follows says why it cannot run.
Fingerprint fingerprint(const std::string& path) {
    try {
        const std::string text = read_book_file(path);
        return {true, text.size(), std::hash<std::string>()(text)};
    } catch (const BookError&) {
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(path, unknown);
        return {true, unknown ? 0 : size_t(size), 0};
    } catch (const std::exception&) {
        return {};
    }
}

std::string cells_text(size_t n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

class Watch {
public:
    Watch(const RunOptions& options, SheetFunctions functions, ChildOutput child_output, std::ostream& err)
        : options_(options), functions_(std::move(functions)), child_output_(std::move(child_output)), err_(err) {}

    // One run: the file read again and, when it runs, calculated. A save
    // that left the bytes as the last run read them is no run: LibreOffice
    // opens the old file for writing and closes it before it renames the new
    // one over it.
    void run();
    int code() const { return code_; }

private:
    // The workbook as the file now holds it, and what reading it said: the
    // reasons it cannot run when it cannot, else what -v tells of the file.
    std::optional<Workbook> read(std::vector<std::string>& said);
    // Takes the new reading in and returns what must be calculated.
    CalcOrder take(Workbook next, std::vector<std::string>& items);
    void remove_plot(const CellAddress& at, const std::string& why, std::vector<std::string>& items);
    // The creating cells of the plots that draw into files and are touched by `order`.
    std::vector<CellAddress> file_plots_touched(const std::vector<CellAddress>& order) const;
    // The messages and failures of the calculation, each cause once as a
    // single run reports them; true when the run failed.
    bool report(const Evaluator& evaluator, std::vector<std::string>& items) const;
    void write_grid(std::vector<std::string>& items) const;
    void say(const std::string& line) const;

    const RunOptions& options_;
    SheetFunctions functions_;
    ChildOutput child_output_;
    std::ostream& err_;
    std::optional<Workbook> book_;  // the last good state: the book as its plots were last calculated
    int runs_ = 0;
    int code_ = exit_not_run;
    std::optional<Fingerprint> last_read_;  // the file's bytes at the last run
};

std::optional<Workbook> Watch::read(std::vector<std::string>& said) {
    std::ostringstream text;
    std::optional<Workbook> next = read_workbook(options_, text);
    if (next && !printed_sheets(*next, options_, text)) next.reset();
    const std::string prefix = "korvel-sheet: " + options_.workbook_path + ": ";
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);)
        said.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    if (!next) return next;
    // Excel would not take such a file either: it does not reach the plots.
    const std::vector<Diagnostic> cycles = calc_order(*next).cycles;
    if (next->syntax_errors().empty() && cycles.empty()) return next;
    said.clear();
    for (const Diagnostic& d : next->syntax_errors()) said.push_back(next->describe(d));
    for (const Diagnostic& d : cycles) said.push_back(next->describe(d));
    return std::nullopt;
}

void Watch::remove_plot(const CellAddress& at, const std::string& why, std::vector<std::string>& items) {
    const CellValue shown = book_->value(at);
    if (shown.kind() != CellValue::Kind::text || cell_failed(shown)) return;
    const ArgValue handle = ArgValue::of(shown);
    try {
        const CellValue removed = functions_.call("PlotRemove", {handle}, at);
        if (functions_.after_call) functions_.after_call("PlotRemove", {handle}, at, removed);
        items.push_back(book_->cell_label(at) + ": " + why + ", " + display_text(removed));
    } catch (const std::exception& e) {
        items.push_back(book_->cell_label(at) + ": " + why + ", and its plot could not be removed: " + e.what());
    }
}

std::vector<CellAddress> Watch::file_plots_touched(const std::vector<CellAddress>& order) const {
    const std::set<CellAddress> touched(order.begin(), order.end());
    std::vector<CellAddress> found;
    for (const CellAddress& at : book_->formula_cells()) {
        if (top_call(*book_, at, functions_) != "PlotCreate" || touched.count(at)) continue;
        const CalcOrder chain = recalc_order(*book_, {at});
        bool into_file = false, reached = false;
        for (const CellAddress& c : chain.order) {
            reached = reached || touched.count(c) > 0;
            into_file = into_file || (top_call(*book_, c, functions_) == "PlotCommand" &&
                                      names_output_file(command_text(*book_, c)));
        }
        if (reached && into_file) found.push_back(at);
    }
    return found;
}

CalcOrder Watch::take(Workbook next, std::vector<std::string>& items) {
    const std::vector<CellAddress> changed = changed_cells(*book_, next);
    // The plots of creating cells that changed go before the new formulas
    // come in: the handles they showed are in the old cells.
    for (const CellAddress& at : changed) {
        if (top_call(*book_, at, functions_) != "PlotCreate") continue;
        remove_plot(at, is_empty(next, at) ? "its creating cell is gone" : "its creating cell changed", items);
    }
    // What is not recalculated keeps the value it has.
    std::set<CellAddress> changed_set(changed.begin(), changed.end());
    for (const CellAddress& at : next.formula_cells())
        if (!changed_set.count(at)) next.set_value(at, book_->value(at));
    *book_ = std::move(next);

    items.push_back(cells_text(changed.size()) + " changed" +
                    (changed.empty() ? "" : ": " + cell_list(*book_, changed)));
    CalcOrder order = recalc_order(*book_, changed);
    const std::vector<CellAddress> redrawn = file_plots_touched(order.order);
    if (!redrawn.empty()) {
        std::vector<CellAddress> from = changed;
        from.insert(from.end(), redrawn.begin(), redrawn.end());
        order = recalc_order(*book_, from);
        items.push_back("drawn again into their files from " + cell_list(*book_, redrawn));
    }
    return order;
}

bool Watch::report(const Evaluator& evaluator, std::vector<std::string>& items) const {
    return name_failures(*book_, evaluator, evaluator.check(), options_.verbose,
                         [&](const std::string& message) { items.push_back(one_line(message)); });
}

void Watch::write_grid(std::vector<std::string>& items) const {
    if (options_.output_path.empty()) return;
    std::ostringstream grid;
    const std::optional<std::vector<int>> printed = printed_sheets(*book_, options_, grid);
    for (int s : printed.value_or(std::vector<int>{})) {
        if (options_.all_sheets) grid << "== " << book_->sheet_name(s) << " ==\n";
        book_->each_evaluated_row(s, [&](const CsvRow& row) { grid << csv_record(row); });
    }
    // Written aside and renamed into place, so that a reader of the grid
    // never sees half of it.
    const std::string aside = options_.output_path + ".korvel-new";
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << grid.str();
    out.close();
    if (!out || std::rename(aside.c_str(), options_.output_path.c_str()) != 0) {
        std::remove(aside.c_str());
        items.push_back("cannot write " + options_.output_path);
    }
}

void Watch::say(const std::string& line) const {
    err_ << "korvel-sheet: " << options_.workbook_path << ": run " << runs_ << ": " << line << "\n";
    err_.flush();
}

void Watch::run() {
    const Fingerprint bytes = fingerprint(options_.workbook_path);
    if (last_read_ && *last_read_ == bytes) return;
    last_read_ = bytes;
    ++runs_;
    std::vector<std::string> said;
    std::optional<Workbook> next = read(said);
    std::string line;
    if (!next) {
        line = book_ ? "not run, the last good state stays: " : "not run: ";
        for (size_t i = 0; i < said.size(); ++i) line += (i ? "; " : "") + one_line(said[i]);
        say(line);
        return;
    }
    std::vector<std::string> items;
    CalcOrder order;
    if (!book_) {
        book_ = std::move(next);
        order = calc_order(*book_);
        items.push_back("calculated " + cells_text(order.order.size()));
    } else {
        order = take(std::move(*next), items);
        items.push_back("recalculated " + cells_text(order.order.size()) +
                        (order.order.empty() ? "" : ": " + cell_list(*book_, order.order)));
    }
    // A fresh evaluator per run, so that a message said again in a later
    // run is said again; the plots' message reader lives on in the functions.
    Evaluator evaluator(*book_, functions_);
    evaluator.calculate(order.order);
    for (const std::string& s : said) items.push_back(one_line(s));
    const bool failed = report(evaluator, items);
    if (child_output_) {
        // The calculation has waited for every gnuplot, so all it wrote is there.
        std::ostringstream printed;
        child_output_(printed);
        std::istringstream lines(printed.str());
        const std::string own = "korvel-sheet: ";
        for (std::string text; std::getline(lines, text);)
            if (!text.empty()) items.push_back(text.rfind(own, 0) == 0 ? text.substr(own.size()) : text);
    }
    write_grid(items);
    code_ = failed ? exit_cell_errors : exit_ok;
    items.push_back(failed ? "failed" : "all well");
    for (size_t i = 0; i < items.size(); ++i) line += (i ? "; " : "") + items[i];
    say(line);
}

}  // namespace

std::vector<CellAddress> changed_cells(const Workbook& before, const Workbook& after) {
    std::vector<CellAddress> changed;
    const int sheets = std::max(before.sheet_count(), after.sheet_count());
    for (int s = 0; s < sheets; ++s) {
        const std::vector<size_t> a = grid_shape(before, s), b = grid_shape(after, s);
        for (size_t row = 0; row < std::max(a.size(), b.size()); ++row) {
            const size_t columns = std::max(row < a.size() ? a[row] : 0, row < b.size() ? b[row] : 0);
            for (size_t column = 0; column < columns; ++column) {
                const CellAddress at{int(row), int(column), s};
                if (!same_content(before, after, at)) changed.push_back(at);
            }
        }
    }
    return changed;
}

bool names_output_file(const std::string& text) {
    const std::vector<std::string> words = words_of(text);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (!abbreviates(words[i], "set", 2)) continue;
        const std::string& what = words[i + 1];
        // `set table $name` fills a datablock, not a file.
        const bool into_block = i + 2 < words.size() && words[i + 2][0] == '$';
        if ((abbreviates(what, "output", 1) || abbreviates(what, "table", 3)) && !into_block) return true;
    }
    return false;
}

int watch_workbook(const RunOptions& options, const AddinLoader& load, const std::string& default_addin,
                   const NextSave& next_save, const ChildOutput& child_output, std::ostream& err) {
    const std::optional<LoadedAddin> loaded = load_run_addin(options, load, default_addin, err);
    if (!loaded) return exit_not_run;
    int code = exit_not_run;
    {
        Watch watch(options, loaded->functions, child_output, err);
        do {
            watch.run();
            code = watch.code();
        } while (next_save());
    }
    // The plots end with the add-in, as when Excel closes it: gnuplot closes
    // for every plot not created with keep.
    return code;
}

}  // namespace korvel_sheet
