#include "engine/gnuplot_reader.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <deque>
#include <map>
#include <utility>

#include "engine/gnuplot_statement.h"

// What gnuplot 5.4.4 does, as checked by piping lines into it:
//  - A block of inline data ends at the first line whose first non-blank
//    character is 'e' or 'E' ("e", "  e  ", "end", "e # x" all end it).
//    `'-' matrix` and `'-' nonuniform matrix` end with one such line too.
//  - `''` repeats the last data source of any earlier command, so `plot ''`
//    after `plot '-'` reads another block.
//  - A datablock ends at the first line that begins with its marker
//    ("EOD ", "EODX" end `<< EOD`; " EOD" does not).
//  - A `\` at the very end of a line joins the next one, also inside a
//    comment, which then goes on in the next line.
//  - A line with more `{` than `}` (outside quotes and comments) makes
//    gnuplot read on until they balance; the block runs then, and the data
//    its statements read follows the closing line. `} else if (...) {` is
//    an error in 5.4 ("expected {else-clause}"): nothing of the if runs.
//  - `for [i=a:b:c]` truncates its bounds to integers and runs
//    (b-a)/c+1 times when c has the sign of b-a, else never; c = 0 is an
//    error. A plot element whose iteration runs no pass still reads its
//    '-' once (`plot sin(x), for [i=3:1] '-'` reads one block); a `do for`
//    that runs no pass reads nothing. Old-style `if (c) cmd; cmd` governs
//    the rest of its line.
//  - replot: after a plot that read '-' gnuplot only redraws the stored
//    data (refresh). A bare `replot` reads nothing, and `replot '-'` (or any
//    replot with arguments) redraws and then fails on its arguments, reading
//    nothing either. After `reset`, or after a plot without inline data,
//    replot runs the stored command with its arguments: the blocks of both.
//  - `pause -1`: with dumb or pngcairo gnuplot takes the whole next line as
//    the keypress; with wxt or qt it takes one character and reads the rest
//    of the line as a command. `pause mouse` with dumb or pngcairo does what
//    `pause -1` does there; with a window terminal it reads nothing until a
//    mouse event.
//  - Abbreviations: p/pl/plo, sp, rep, f/fi, st/sta/stat, se, uns, pa, res;
//    `set t`, `set o`, `set pr`, `set multi` (not `set mul`).
//  - gnuplot starts with its default terminal pushed: `set term pop` without
//    a push returns to it.

namespace KORVEL {

namespace {

// Something the lines after a command are read as, in gnuplot's order.
struct Read {
    enum Kind { rows, open, datablock, pause_key, pause_mouse } kind = rows;
    long long blocks = 0;        // rows: the blocks still to come
    std::string marker;          // datablock: the line that ends it
    bool one_character = false;  // pause_key: a window terminal takes one character

    static Read make(Kind kind, long long blocks = 0, std::string marker = std::string()) {
        Read read;
        read.kind = kind;
        read.blocks = blocks;
        read.marker = std::move(marker);
        return read;
    }

    bool operator==(const Read& other) const {
        return kind == other.kind && blocks == other.blocks && marker == other.marker &&
               one_character == other.one_character;
    }
};

const char* const screen_terminals[] = {"wxt", "qt", "x11", "windows", "aqua"};
const char default_terminal[] = "wxt";

bool draws_in_window(const std::string& name) {
    for (const char* screen : screen_terminals) {
        if (name == screen || (name.size() >= 2 && std::string(screen).compare(0, name.size(), name) == 0)) {
            return true;
        }
    }
    return false;
}

// A row that gnuplot takes as the end of a block of inline data.
bool ends_block(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && (line[first] == 'e' || line[first] == 'E');
}

}  // namespace

struct GnuplotReader::State {
    // What the commands taken so far have set, which later commands read.
    struct Tracked {
        std::string terminal = default_terminal;
        std::string pushed_terminal = default_terminal;
        std::optional<std::string> output_file;
        bool output_open = false;
        std::optional<std::string> print_file;
        bool multiplot = false;
        // The stored plot command that replot runs again.
        bool has_plot = false;
        long long stored_blocks = 0;
        bool stored_open = false;
        bool refresh_ok = false;
        bool last_plot_read_inline = false;
        enum class Source { none, inline_text, inline_binary, file } last_source = Source::none;

        bool operator==(const Tracked& o) const {
            return terminal == o.terminal && pushed_terminal == o.pushed_terminal && output_file == o.output_file &&
                   output_open == o.output_open && print_file == o.print_file && multiplot == o.multiplot &&
                   has_plot == o.has_plot && stored_blocks == o.stored_blocks && stored_open == o.stored_open &&
                   refresh_ok == o.refresh_ok && last_plot_read_inline == o.last_plot_read_inline &&
                   last_source == o.last_source;
        }
        bool stored_volatile() const { return stored_blocks > 0 || stored_open; }
    };

    std::deque<Read> pending;
    std::string unit;  // the lines of a command that is not complete yet
    bool continued = false;
    bool pause_mouse = false;
    int last_inline_blocks = 0;
    bool changed_folder = false;
    Tracked tracked;

    void settle();
    void run(const std::string& unit, const IntegerQuery& query);
};

namespace {

using Tracked = GnuplotReader::State::Tracked;
using Source = Tracked::Source;
using Answers = std::map<std::string, std::optional<long long>>;

// What a complete command does, as far as the model follows it.
struct Context {
    Tracked tracked;
    LocalNames locals;
    std::vector<Read> reads;
    bool unresolved = false;  // something read a count the model cannot tell
    bool aborted = false;     // an error: gnuplot drops the rest of the command

    bool same_effect(const Context& o) const {
        return tracked == o.tracked && reads == o.reads && unresolved == o.unresolved && aborted == o.aborted;
    }
};

void add_read(std::vector<Read>* reads, const Read& read) {
    if (read.kind == Read::rows) {
        if (read.blocks <= 0) return;
        if (!reads->empty() && reads->back().kind == Read::rows) {
            reads->back().blocks += read.blocks;
            return;
        }
    }
    reads->push_back(read);
}

// The loop clause inside `for [...]`.
struct Iterator {
    std::string variable;
    bool words = false;
    std::size_t begin = 0;  // the clause, between the brackets
    std::size_t end = 0;
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // start, end, step; or the word list
};

// Repeats of a loop beyond which the model unrolls no more.
constexpr long long unroll_limit = 1000;
constexpr std::size_t repeat_limit = 10000;

class Evaluator {
public:
    Evaluator(const Tokens& tokens, const Answers& answers, std::vector<std::string>* needed)
        : t_(tokens), answers_(answers), needed_(needed) {}

    void sequence(std::size_t begin, std::size_t end, Context& ctx) {
        std::size_t i = begin;
        while (i < end && !ctx.aborted) {
            i = is_end(t_[i]) ? i + 1 : statement(i, end, ctx);
        }
    }

private:
    // Evaluates the statement at `i`; returns where the next one begins.
    std::size_t statement(std::size_t i, std::size_t end, Context& ctx) {
        if (is_word(t_[i], "if") && i + 1 < end && is_punct(t_[i + 1], "(")) return if_statement(i, end, ctx);
        if (is_word(t_[i], "do") && i + 1 < end && is_word(t_[i + 1], "for")) return do_for(i, end, ctx);
        if (t_[i].kind == TokenKind::word && gnuplot_abbreviates(t_[i].text, "wh$ile") && i + 1 < end &&
            is_punct(t_[i + 1], "(")) {
            return while_loop(i, end, ctx);
        }
        if (is_punct(t_[i], "{")) {
            const std::size_t close = closing_bracket(t_, i, end);
            sequence(i + 1, close - 1, ctx);
            return close;
        }
        std::size_t j = i;
        while (j < end && !is_end(t_[j])) {
            const bool opens = is_punct(t_[j], "(") || is_punct(t_[j], "[") || is_punct(t_[j], "{");
            j = opens ? closing_bracket(t_, j, end) : j + 1;
        }
        simple(i, j, ctx);
        return j;
    }

    std::size_t if_statement(std::size_t i, std::size_t end, Context& ctx) {
        const std::size_t condition_end = closing_bracket(t_, i + 1, end);
        const std::pair<std::size_t, std::size_t> condition{i + 2, condition_end - 1};
        if (condition_end < end && is_punct(t_[condition_end], "{")) {
            const std::size_t then_end = closing_bracket(t_, condition_end, end);
            std::pair<std::size_t, std::size_t> otherwise{then_end, then_end};
            std::size_t next = then_end;
            if (next < end && is_word(t_[next], "else")) {
                if (next + 1 < end && is_punct(t_[next + 1], "{")) {
                    const std::size_t else_end = closing_bracket(t_, next + 1, end);
                    otherwise = {next + 2, else_end - 1};
                    next = else_end;
                } else {
                    // gnuplot 5.4 knows no `else if`: the whole if fails.
                    ctx.aborted = true;
                    return end;
                }
            }
            branch(condition, {condition_end + 1, then_end - 1}, otherwise, ctx);
            return next;
        }
        // The old form: the condition governs the rest of the line.
        std::size_t line_end = condition_end;
        while (line_end < end && !(is_end(t_[line_end]) && t_[line_end].text == "\n")) {
            const bool opens =
                is_punct(t_[line_end], "(") || is_punct(t_[line_end], "[") || is_punct(t_[line_end], "{");
            line_end = opens ? closing_bracket(t_, line_end, end) : line_end + 1;
        }
        branch(condition, {condition_end, line_end}, {line_end, line_end}, ctx);
        return line_end;
    }

    // Takes the branch the condition chooses; gnuplot is asked only when the
    // branches differ in what the model follows.
    void branch(std::pair<std::size_t, std::size_t> condition, std::pair<std::size_t, std::size_t> yes,
                std::pair<std::size_t, std::size_t> no, Context& ctx) {
        Context taken = ctx;
        sequence(yes.first, yes.second, taken);
        Context other = ctx;
        sequence(no.first, no.second, other);
        if (taken.same_effect(other)) {
            ctx = taken;
            return;
        }
        const ExpressionValue value = gnuplot_expression(t_, condition.first, condition.second, ctx.locals);
        std::optional<bool> holds;
        if (value.kind == ExpressionValue::known) {
            holds = value.value != 0;
        } else if (const std::optional<long long> answer = ask(value, "((", ")!=0)")) {
            holds = *answer != 0;
        }
        if (!holds) {
            // Without an answer the model follows the first branch; only a
            // difference in what they read leaves the count untold.
            const bool reads_differ =
                !(taken.reads == other.reads) || taken.unresolved || other.unresolved || taken.aborted != other.aborted;
            ctx = taken;
            ctx.unresolved = ctx.unresolved || reads_differ;
            return;
        }
        ctx = *holds ? taken : other;
    }

    std::size_t do_for(std::size_t i, std::size_t end, Context& ctx) {
        std::vector<Iterator> iterators;
        std::size_t j = i + 1;
        while (j + 1 < end && is_word(t_[j], "for") && is_punct(t_[j + 1], "[")) {
            const std::size_t close = closing_bracket(t_, j + 1, end);
            iterators.push_back(iterator(j + 2, close - 1));
            j = close;
        }
        if (j >= end || !is_punct(t_[j], "{")) {
            ctx.aborted = true;
            return end;
        }
        const std::size_t body_end = closing_bracket(t_, j, end);
        iterate(iterators, 0, {j + 1, body_end - 1}, ctx,
                [this, j, body_end](Context& c) { sequence(j + 1, body_end - 1, c); });
        return body_end;
    }

    std::size_t while_loop(std::size_t i, std::size_t end, Context& ctx) {
        const std::size_t condition_end = closing_bracket(t_, i + 1, end);
        if (condition_end >= end || !is_punct(t_[condition_end], "{")) {
            ctx.aborted = true;
            return end;
        }
        const std::size_t body_end = closing_bracket(t_, condition_end, end);
        Context trial = ctx;
        trial.reads.clear();
        sequence(condition_end + 1, body_end - 1, trial);
        // How often the body runs is gnuplot's to know.
        if (!trial.reads.empty() || trial.unresolved) ctx.unresolved = true;
        ctx.tracked = trial.tracked;
        for (auto& [name, value] : trial.locals.values) ctx.locals.values[name] = std::nullopt;
        return body_end;
    }

    Iterator iterator(std::size_t begin, std::size_t end) {
        Iterator it;
        it.begin = begin;
        it.end = end;
        if (begin + 1 >= end || t_[begin].kind != TokenKind::word) return it;
        it.variable = t_[begin].text;
        if (is_word(t_[begin + 1], "in")) {
            it.words = true;
            it.parts.push_back({begin + 2, end});
            return it;
        }
        if (!is_punct(t_[begin + 1], "=")) return it;
        std::size_t from = begin + 2;
        int ternaries = 0;
        for (std::size_t k = from; k < end;) {
            if (is_punct(t_[k], "(") || is_punct(t_[k], "[") || is_punct(t_[k], "{")) {
                k = closing_bracket(t_, k, end);
                continue;
            }
            if (is_punct(t_[k], "?")) ++ternaries;
            if (is_punct(t_[k], ":")) {
                if (ternaries > 0) {
                    --ternaries;
                } else {
                    it.parts.push_back({from, k});
                    from = k + 1;
                }
            }
            ++k;
        }
        it.parts.push_back({from, end});
        return it;
    }

    // The answer gnuplot gave, or nothing (and the question is noted for
    // the next round).
    std::optional<long long> ask(const ExpressionValue& value, const char* before, const char* after) {
        if (value.kind != ExpressionValue::ask) return std::nullopt;
        const std::string question = before + value.query_text + after;
        const auto found = answers_.find(question);
        if (found != answers_.end()) return found->second;
        bool noted = false;
        for (const std::string& q : *needed_) noted = noted || q == question;
        if (!noted) needed_->push_back(question);
        return std::nullopt;
    }

    std::optional<long long> bound(std::pair<std::size_t, std::size_t> part, const Context& ctx) {
        const ExpressionValue value = gnuplot_expression(t_, part.first, part.second, ctx.locals);
        if (value.kind == ExpressionValue::known) return static_cast<long long>(std::trunc(value.value));
        return ask(value, "int(", ")");
    }

    struct Range {
        long long count = 0;
        long long start = 0;
        long long step = 1;
    };

    std::optional<Range> range(const Iterator& it, Context& ctx) {
        if (it.words) {
            const auto [begin, end] = it.parts.front();
            if (end == begin + 1 && t_[begin].kind == TokenKind::text) {
                Range r;
                const std::string& list = t_[begin].value;
                for (std::size_t k = 0; k < list.size();) {
                    const std::size_t word = list.find_first_not_of(" \t\n", k);
                    if (word == std::string::npos) break;
                    ++r.count;
                    k = list.find_first_of(" \t\n", word);
                    if (k == std::string::npos) break;
                }
                return r;
            }
            const std::optional<long long> count = ask(gnuplot_expression(t_, begin, end, ctx.locals), "words(", ")");
            if (!count) return std::nullopt;
            return Range{*count, 0, 1};
        }
        if (it.parts.size() < 2 || it.parts.size() > 3) return std::nullopt;
        const std::optional<long long> start = bound(it.parts[0], ctx);
        const std::optional<long long> stop = bound(it.parts[1], ctx);
        const std::optional<long long> step = it.parts.size() == 3 ? bound(it.parts[2], ctx) : 1LL;
        if (!start || !stop || !step) return std::nullopt;
        if (*step == 0) {
            ctx.aborted = true;  // gnuplot refuses the iteration, and the command with it
            return Range{};
        }
        Range r{0, *start, *step};
        if (*step > 0 && *stop >= *start) r.count = (*stop - *start) / *step + 1;
        if (*step < 0 && *start >= *stop) r.count = (*start - *stop) / -*step + 1;
        return r;
    }

    bool mentions(std::size_t begin, std::size_t end, const std::string& name) const {
        for (std::size_t k = begin; k < end; ++k) {
            if (t_[k].kind == TokenKind::word && t_[k].text == name) return true;
        }
        return false;
    }

    // Runs `body` for each pass of iterators [k, n). A body that does not
    // use a loop's variable runs once and what it reads repeats.
    template <typename Body>
    void iterate(const std::vector<Iterator>& its, std::size_t k, std::pair<std::size_t, std::size_t> body_range,
                 Context& ctx, const Body& body) {
        if (k == its.size()) {
            body(ctx);
            return;
        }
        const Iterator& it = its[k];
        {
            // A body that reads nothing needs no count, and gnuplot is not asked.
            Context trial = ctx;
            trial.reads.clear();
            if (!it.variable.empty()) trial.locals.values[it.variable] = std::nullopt;
            std::vector<std::string> trial_needed;
            std::vector<std::string>* needed = needed_;
            needed_ = &trial_needed;
            iterate(its, k + 1, body_range, trial, body);
            needed_ = needed;
            if (trial.reads.empty() && !trial.unresolved) {
                trial.reads = std::move(ctx.reads);
                ctx = std::move(trial);
                return;
            }
        }
        const std::optional<Range> r = it.variable.empty() ? std::nullopt : range(it, ctx);
        if (!r) {
            ctx.unresolved = true;
            return;
        }
        bool used = mentions(body_range.first, body_range.second, it.variable);
        for (std::size_t later = k + 1; later < its.size(); ++later) {
            used = used || mentions(its[later].begin, its[later].end, it.variable);
        }
        if (used && !it.words && r->count <= unroll_limit) {
            for (long long pass = 0; pass < r->count && !ctx.aborted; ++pass) {
                ctx.locals.values[it.variable] = r->start + pass * r->step;
                iterate(its, k + 1, body_range, ctx, body);
            }
            ctx.locals.values[it.variable] = std::nullopt;
            return;
        }
        if (r->count == 0) return;
        ctx.locals.values[it.variable] = std::nullopt;
        std::vector<Read> before;
        before.swap(ctx.reads);
        iterate(its, k + 1, body_range, ctx, body);
        std::vector<Read> once;
        once.swap(ctx.reads);
        ctx.reads = std::move(before);
        if (once.size() == 1 && once.front().kind == Read::rows) {
            add_read(&ctx.reads, Read::make(Read::rows, once.front().blocks * r->count));
            return;
        }
        if (once.size() * static_cast<std::size_t>(r->count) > repeat_limit) {
            if (!once.empty()) ctx.unresolved = true;
            return;
        }
        for (long long pass = 0; pass < r->count; ++pass) {
            for (const Read& read : once) add_read(&ctx.reads, read);
        }
    }

    // What reading from the data source at `at` does, `''` repeating the
    // last one.
    void source(std::size_t at, std::size_t end, Context& ctx, std::vector<Read>* reads) {
        if (at >= end || t_[at].kind != TokenKind::text) return;
        Source& last = ctx.tracked.last_source;
        const std::string& name = t_[at].value;
        if (name == "-") {
            bool binary = false;
            for (std::size_t k = at + 1; k < end; ++k) {
                binary = binary || (t_[k].kind == TokenKind::word && t_[k].text.size() >= 3 &&
                                    gnuplot_abbreviates(t_[k].text, "binary"));
            }
            last = binary ? Source::inline_binary : Source::inline_text;
        } else if (!name.empty()) {
            last = Source::file;
        }
        if (last == Source::inline_text) add_read(reads, Read::make(Read::rows, 1));
        if (last == Source::inline_binary) add_read(reads, Read::make(Read::open));
    }

    std::size_t skip_ranges(std::size_t at, std::size_t end) const {
        while (at < end && (is_punct(t_[at], "[") || is_word(t_[at], "sample"))) {
            at = is_punct(t_[at], "[") ? closing_bracket(t_, at, end) : at + 1;
        }
        return at;
    }

    // The reads of plot elements in [begin, end), separated by commas.
    std::vector<Read> plot_elements(std::size_t begin, std::size_t end, Context& ctx) {
        std::vector<Read> before;
        before.swap(ctx.reads);
        std::size_t element = begin;
        while (element < end && !ctx.aborted) {
            std::size_t element_end = element;
            while (element_end < end && !is_punct(t_[element_end], ",")) {
                const bool opens =
                    is_punct(t_[element_end], "(") || is_punct(t_[element_end], "[") || is_punct(t_[element_end], "{");
                element_end = opens ? closing_bracket(t_, element_end, end) : element_end + 1;
            }
            std::vector<Iterator> iterators;
            std::size_t at = skip_ranges(element, element_end);
            while (at + 1 < element_end && is_word(t_[at], "for") && is_punct(t_[at + 1], "[")) {
                const std::size_t close = closing_bracket(t_, at + 1, element_end);
                iterators.push_back(iterator(at + 2, close - 1));
                at = skip_ranges(close, element_end);
            }
            const std::vector<Read> before_element = ctx.reads;
            const bool unresolved_before = ctx.unresolved;
            iterate(iterators, 0, {at, element_end}, ctx, [&](Context& c) { source(at, element_end, c, &c.reads); });
            // An iteration that runs no pass still opens its source once.
            if (!iterators.empty() && !ctx.aborted && ctx.reads == before_element &&
                ctx.unresolved == unresolved_before) {
                source(at, element_end, ctx, &ctx.reads);
            }
            element = element_end + 1;
        }
        std::vector<Read> reads;
        reads.swap(ctx.reads);
        ctx.reads = std::move(before);
        return reads;
    }

    static long long blocks_of(const std::vector<Read>& reads, bool* open) {
        long long blocks = 0;
        for (const Read& read : reads) {
            if (read.kind == Read::rows) blocks += read.blocks;
            if (read.kind == Read::open) *open = true;
        }
        return blocks;
    }

    void plot(std::size_t begin, std::size_t end, Context& ctx) {
        const bool unresolved_before = ctx.unresolved;
        const std::vector<Read> reads = plot_elements(begin, end, ctx);
        for (const Read& read : reads) add_read(&ctx.reads, read);
        Tracked& t = ctx.tracked;
        t.has_plot = true;
        t.stored_open = ctx.unresolved && !unresolved_before;
        t.stored_blocks = blocks_of(reads, &t.stored_open);
        t.refresh_ok = true;
        t.last_plot_read_inline = t.stored_volatile();
        ctx.locals.changed_prefixes.push_back("GPVAL_");
    }

    void replot(std::size_t begin, std::size_t end, Context& ctx) {
        Tracked& t = ctx.tracked;
        if (!t.has_plot) {
            ctx.aborted = true;  // "no previous plot"
            return;
        }
        if (t.stored_volatile() && t.refresh_ok) {
            t.last_plot_read_inline = false;
            if (begin < end) ctx.aborted = true;
            return;
        }
        add_read(&ctx.reads, Read::make(Read::rows, t.stored_blocks));
        if (t.stored_open) add_read(&ctx.reads, Read::make(Read::open));
        const bool unresolved_before = ctx.unresolved;
        const std::vector<Read> reads = plot_elements(begin, end, ctx);
        for (const Read& read : reads) add_read(&ctx.reads, read);
        t.stored_open = t.stored_open || (ctx.unresolved && !unresolved_before);
        t.stored_blocks += blocks_of(reads, &t.stored_open);
        t.refresh_ok = true;
        t.last_plot_read_inline = t.stored_volatile();
    }

    // fit's source is the first file name after its function.
    void fit(std::size_t begin, std::size_t end, Context& ctx) {
        std::size_t at = skip_ranges(begin, end);
        while (at < end && t_[at].kind != TokenKind::text && !is_word(t_[at], "via") &&
               !(t_[at].kind == TokenKind::word && t_[at].text[0] == '$')) {
            at = is_punct(t_[at], "(") || is_punct(t_[at], "[") ? closing_bracket(t_, at, end) : at + 1;
        }
        source(at, end, ctx, &ctx.reads);
        for (std::size_t k = at; k < end; ++k) {
            if (!is_word(t_[k], "via")) continue;
            for (std::size_t v = k + 1; v < end; ++v) {
                if (t_[v].kind == TokenKind::word) ctx.locals.values[t_[v].text] = std::nullopt;
            }
        }
        ctx.locals.changed_prefixes.push_back("FIT_");
    }

    void stats(std::size_t begin, std::size_t end, Context& ctx) {
        source(skip_ranges(begin, end), end, ctx, &ctx.reads);
        ctx.locals.changed_prefixes.push_back("STATS_");
    }

    void pause(std::size_t begin, std::size_t end, Context& ctx) {
        const bool window = draws_in_window(ctx.tracked.terminal);
        if (begin < end && t_[begin].kind == TokenKind::word && gnuplot_abbreviates(t_[begin].text, "mo$use")) {
            add_read(&ctx.reads, window ? Read::make(Read::pause_mouse) : Read::make(Read::pause_key));
            return;
        }
        std::size_t time_end = begin;
        while (time_end < end && t_[time_end].kind != TokenKind::text) ++time_end;
        const ExpressionValue time = gnuplot_expression(t_, begin, time_end, ctx.locals);
        if (time.kind == ExpressionValue::known && time.value < 0) {
            Read read = Read::make(Read::pause_key);
            read.one_character = window;
            add_read(&ctx.reads, read);
        }
    }

    void set_terminal(std::size_t at, std::size_t end, Tracked& t) {
        if (at >= end || t_[at].kind != TokenKind::word) return;
        const std::string& name = t_[at].text;
        if (name == "push") {
            t.pushed_terminal = t.terminal;
        } else if (name == "pop") {
            t.terminal = t.pushed_terminal;
        } else {
            t.terminal = name;
        }
    }

    void set_output(std::size_t at, std::size_t end, Tracked& t) {
        if (at >= end) {
            t.output_open = false;
            return;
        }
        t.output_open = true;
        t.output_file =
            t_[at].kind == TokenKind::text && at + 1 == end ? std::optional<std::string>(t_[at].value) : std::nullopt;
    }

    void set_print(std::size_t at, std::size_t end, Tracked& t) {
        t.print_file.reset();
        if (at >= end || t_[at].kind != TokenKind::text) return;
        for (std::size_t k = at + 1; k < end; ++k) {
            if (!is_word(t_[k], "append")) return;  // an expression, not a plain name
        }
        const std::string& name = t_[at].value;
        if (name != "-" && (name.empty() || name[0] != '|')) t.print_file = name;
    }

    void set_or_unset(bool set, std::size_t at, std::size_t end, Tracked& t) {
        if (at >= end || t_[at].kind != TokenKind::word) return;
        const std::string& option = t_[at].text;
        if (gnuplot_abbreviates(option, "multi$plot")) {
            t.multiplot = set;
        } else if (gnuplot_abbreviates(option, "o$utput")) {
            set ? set_output(at + 1, end, t) : void(t.output_open = false);
        } else if (gnuplot_abbreviates(option, "pr$int")) {
            set ? set_print(at + 1, end, t) : t.print_file.reset();
        } else if (set && gnuplot_abbreviates(option, "t$erminal")) {
            set_terminal(at + 1, end, t);
        }
    }

    void assignment(std::size_t name, std::size_t end, Context& ctx) {
        const ExpressionValue value = gnuplot_expression(t_, name + 2, end, ctx.locals);
        const bool whole = value.kind == ExpressionValue::known && std::trunc(value.value) == value.value &&
                           std::fabs(value.value) < 1e15;
        ctx.locals.values[t_[name].text] =
            whole ? std::optional<long long>(static_cast<long long>(value.value)) : std::nullopt;
    }

    void simple(std::size_t i, std::size_t end, Context& ctx) {
        const Token& first = t_[i];
        if (first.kind != TokenKind::word) return;
        const std::string& word = first.text;
        if (i + 1 < end && is_punct(t_[i + 1], "=")) {
            if (word[0] != '$') assignment(i, end, ctx);
            return;
        }
        if (i + 1 < end && (is_punct(t_[i + 1], "(") || is_punct(t_[i + 1], "["))) {
            const std::size_t close = closing_bracket(t_, i + 1, end);
            if (close < end && is_punct(t_[close], "=")) return;  // a function or array element defined
        }
        if (word[0] == '$') {
            if (i + 2 < end && is_punct(t_[i + 1], "<<"))
                add_read(&ctx.reads, Read::make(Read::datablock, 0, t_[i + 2].text));
            return;
        }
        if (gnuplot_abbreviates(word, "p$lot") || gnuplot_abbreviates(word, "sp$lot")) {
            plot(i + 1, end, ctx);
        } else if (gnuplot_abbreviates(word, "rep$lot")) {
            replot(i + 1, end, ctx);
        } else if (gnuplot_abbreviates(word, "f$it")) {
            fit(i + 1, end, ctx);
        } else if (gnuplot_abbreviates(word, "st$ats")) {
            stats(i + 1, end, ctx);
        } else if (gnuplot_abbreviates(word, "pa$use")) {
            pause(i + 1, end, ctx);
        } else if (gnuplot_abbreviates(word, "se$t")) {
            set_or_unset(true, i + 1, end, ctx.tracked);
        } else if (gnuplot_abbreviates(word, "uns$et")) {
            set_or_unset(false, i + 1, end, ctx.tracked);
        } else if (gnuplot_abbreviates(word, "res$et")) {
            // After reset gnuplot cannot redraw stored data: replot reads it anew.
            if (!(i + 1 < end && is_word(t_[i + 1], "errors"))) ctx.tracked.refresh_ok = false;
        }
    }

    const Tokens& t_;
    const Answers& answers_;
    std::vector<std::string>* needed_;
};

// Whether the tokens hold a `cd` statement.
bool holds_cd(const Tokens& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool starts = i == 0 || is_end(tokens[i - 1]) || is_punct(tokens[i - 1], "{") ||
                            is_punct(tokens[i - 1], "}") || is_punct(tokens[i - 1], ")");
        if (starts && is_word(tokens[i], "cd")) return true;
    }
    return false;
}

bool holds_macro(const Tokens& tokens) {
    for (const Token& token : tokens) {
        if (is_punct(token, "@")) return true;
    }
    return false;
}

// Rounds of questions before the model gives up on a count.
constexpr int query_rounds = 4;

// Whether the word text[from, to) is a start of any of the names (gnuplot
// takes commands and options by their starts; taking every start is on the
// safe side).
bool starts_any(const std::string& text, std::size_t from, std::size_t to, std::initializer_list<const char*> names) {
    const std::size_t length = to - from;
    for (const char* name : names) {
        std::size_t i = 0;
        while (i < length && name[i] == text[from + i]) ++i;  // a name's end never equals a word character
        if (length > 0 && i == length) return true;
    }
    return false;
}

// The characters after which a line may be more than one plain statement:
// statements, blocks, macros, datablocks, continuations, several lines.
struct SpecialCharacters {
    bool is[256] = {};
    SpecialCharacters() {
        for (const unsigned char c : std::string(";{}@$\\\n\r")) is[c] = true;
    }
};
const SpecialCharacters special_characters;

// The next word of text from at on, blanks skipped: [from, at) afterwards.
std::size_t next_word(const std::string& text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t from = at;
    const auto word_character = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (at < text.size() && word_character(text[at])) ++at;
    return from;
}

// Whether the command plainly changes nothing the model follows: one
// statement whose command is none of those that read input, move gnuplot
// or change its terminal, output or print target. Most lines are such (set
// grid, set xrange [0:1], x = 2), and telling them apart by their first
// words costs far less than reading them whole.
bool plainly_changes_nothing(const std::string& text) {
    for (const char c : text) {
        if (special_characters.is[static_cast<unsigned char>(c)]) return false;
    }
    std::size_t at = 0;
    const std::size_t first = next_word(text, at);
    if (first == at) return text.find_first_not_of(" \t") == std::string::npos;
    if (starts_any(text, first, at,
                   {"plot", "splot", "replot", "fit", "stats", "cd", "pause", "reset", "if", "else", "do", "while",
                    "eval", "load", "call", "exit", "quit", "refresh"})) {
        return false;
    }
    if (starts_any(text, first, at, {"set", "unset"})) {
        const std::size_t option = next_word(text, at);
        return option != at && !starts_any(text, option, at, {"terminal", "output", "print", "multiplot", "table"});
    }
    return true;
}

}  // namespace

void GnuplotReader::State::settle() {
    while (!pending.empty() && (pending.front().kind == Read::pause_mouse ||
                                (pending.front().kind == Read::rows && pending.front().blocks <= 0))) {
        if (pending.front().kind == Read::pause_mouse) pause_mouse = true;
        pending.pop_front();
    }
}

void GnuplotReader::State::run(const std::string& text, const IntegerQuery& query) {
    const Tokens tokens = gnuplot_tokens(text);
    changed_folder = holds_cd(tokens);
    // A macro can make the line anything: what it reads is the caller's to feed.
    if (holds_macro(tokens)) return;
    Answers answers;
    Context ctx;
    for (int round = 0;; ++round) {
        std::vector<std::string> needed;
        ctx = Context{};
        ctx.tracked = tracked;
        Evaluator(tokens, answers, &needed).sequence(0, tokens.size(), ctx);
        if (needed.empty() || !query || round + 1 >= query_rounds) break;
        const std::vector<std::optional<long long>> values = query(needed);
        for (std::size_t k = 0; k < needed.size(); ++k) {
            answers[needed[k]] = k < values.size() ? values[k] : std::nullopt;
        }
    }
    tracked = ctx.tracked;
    std::vector<Read> reads = ctx.reads;
    if (ctx.unresolved) reads = {Read::make(Read::open)};
    long long blocks = 0;
    bool inline_read = false;
    for (const Read& read : reads) {
        if (read.kind == Read::rows) blocks += read.blocks;
        inline_read = inline_read || read.kind == Read::rows || read.kind == Read::open;
        pending.push_back(read);
    }
    if (inline_read) last_inline_blocks = static_cast<int>(blocks);
    settle();
}

GnuplotReader::GnuplotReader() : state_(std::make_unique<State>()) {}
GnuplotReader::~GnuplotReader() = default;
GnuplotReader::GnuplotReader(const GnuplotReader& other) : state_(std::make_unique<State>(*other.state_)) {}
GnuplotReader& GnuplotReader::operator=(const GnuplotReader& other) {
    if (this != &other) *state_ = *other.state_;
    return *this;
}

void GnuplotReader::take_line(const std::string& raw, const IntegerQuery& query) {
    State& s = *state_;
    // The usual line, told apart by its first words and nothing copied.
    if (s.pending.empty() && s.unit.empty() && plainly_changes_nothing(raw)) {
        s.changed_folder = false;
        return;
    }
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    s.changed_folder = false;
    if (!s.pending.empty()) {
        Read& front = s.pending.front();
        switch (front.kind) {
            case Read::rows:
                if (ends_block(line)) --front.blocks;
                s.settle();
                return;
            case Read::open:
                // Open data is taken to have ended before this line.
                s.pending.pop_front();
                s.settle();
                take_line(line, query);
                return;
            case Read::datablock:
                if (line.compare(0, front.marker.size(), front.marker) == 0) s.pending.pop_front();
                s.settle();
                return;
            case Read::pause_key: {
                const bool one_character = front.one_character;
                s.pending.pop_front();
                s.settle();
                if (one_character && !line.empty()) take_line(line.substr(1), query);
                return;
            }
            case Read::pause_mouse: break;  // settle() never leaves one in front
        }
    }
    if (!s.continued && !s.unit.empty()) s.unit += '\n';
    s.unit += line;
    s.continued = !s.unit.empty() && s.unit.back() == '\\';
    if (s.continued) {
        s.unit.pop_back();
        return;
    }
    if (gnuplot_brace_balance(s.unit) > 0) return;
    std::string unit;
    unit.swap(s.unit);
    s.run(unit, query);
}

void GnuplotReader::take_text(const std::string& text, const IntegerQuery& query) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        take_line(text.substr(from, end - from), query);
        from = end + 1;
    }
}

void GnuplotReader::take_block() {
    State& s = *state_;
    if (s.pending.empty()) return;
    Read& front = s.pending.front();
    if (front.kind == Read::rows) {
        --front.blocks;
    } else if (front.kind == Read::open || front.kind == Read::pause_key) {
        s.pending.pop_front();
    }
    s.settle();
}

void GnuplotReader::resume_from_mouse() { state_->pause_mouse = false; }

ReaderPlace GnuplotReader::place() const {
    const State& s = *state_;
    if (!s.pending.empty()) {
        switch (s.pending.front().kind) {
            case Read::rows: return ReaderPlace::inline_data;
            case Read::open: return ReaderPlace::open_data;
            case Read::datablock: return ReaderPlace::datablock;
            case Read::pause_key: return ReaderPlace::pause_key;
            case Read::pause_mouse: break;
        }
    }
    if (s.continued) return ReaderPlace::continued;
    if (!s.unit.empty()) return ReaderPlace::brace_block;
    return ReaderPlace::command;
}

int GnuplotReader::blocks_expected() const {
    const State& s = *state_;
    return !s.pending.empty() && s.pending.front().kind == Read::rows ? static_cast<int>(s.pending.front().blocks) : 0;
}

bool GnuplotReader::in_pause_mouse() const { return state_->pause_mouse; }
int GnuplotReader::blocks_of_last_inline_read() const { return state_->last_inline_blocks; }
bool GnuplotReader::last_plot_read_inline() const { return state_->tracked.last_plot_read_inline; }
bool GnuplotReader::last_line_changed_folder() const { return state_->changed_folder; }
const std::string& GnuplotReader::terminal() const { return state_->tracked.terminal; }
bool GnuplotReader::screen_terminal() const { return draws_in_window(state_->tracked.terminal); }
const std::optional<std::string>& GnuplotReader::output_file() const { return state_->tracked.output_file; }
bool GnuplotReader::output_open() const { return state_->tracked.output_open; }
const std::optional<std::string>& GnuplotReader::print_file() const { return state_->tracked.print_file; }
bool GnuplotReader::in_multiplot() const { return state_->tracked.multiplot; }

}  // namespace KORVEL
