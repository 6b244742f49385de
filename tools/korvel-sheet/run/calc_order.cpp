#include "tools/korvel-sheet/run/calc_order.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <tuple>

#include "tools/korvel-sheet/formula/builtin_functions.h"

namespace korvel_sheet {

namespace {

using Node = std::uint32_t;
constexpr Node no_node = Node(-1);

void collect_read_ranges(const Expr& e, std::vector<CellRange>& ranges) {
    if (e.kind() == Expr::Kind::reference || e.kind() == Expr::Kind::range) ranges.push_back(e.range());
    if (e.kind() == Expr::Kind::call) {
        const BuiltinFunction* f = find_builtin(e.text());
        if (f && f->reads_places_only) return;
    }
    for (const Expr a : e.args()) collect_read_ranges(a, ranges);
}

// The formula cells of one column of one sheet, in row order, under a
// bottom-up tree of intervals: position p (0-based) is node k + p, where k is
// the column's cell count, and tree node x in 1..k-1 covers nodes 2x and
// 2x + 1. A run of positions decomposes into at most 2 log k nodes.
struct Column {
    int sheet = 0;
    int column = 0;
    std::vector<int> rows;
    std::vector<Node> cells;  // the cell at each position
    Node base = 0;            // tree node x is node base + x of the graph

    size_t size() const { return cells.size(); }
    Node node(size_t x) const { return x >= size() ? cells[x - size()] : Node(base + x); }

    // Calls emit with the nodes that cover the cells of rows first..last.
    template <class Emit>
    void cover(int first, int last, Emit&& emit) const {
        size_t l = size_t(std::lower_bound(rows.begin(), rows.end(), first) - rows.begin()) + size();
        size_t r = size_t(std::upper_bound(rows.begin(), rows.end(), last) - rows.begin()) + size();
        for (; l < r; l >>= 1, r >>= 1) {
            if (l & 1) emit(node(l++));
            if (r & 1) emit(node(--r));
        }
    }
};

bool column_before(const Column& c, int sheet, int column) {
    return std::tie(c.sheet, c.column) < std::tie(sheet, column);
}

// Every formula cell's column, by sheet and column, each with its tree nodes
// numbered after the cells and the trees before it.
std::vector<Column> formula_columns(const std::vector<CellAddress>& cells) {
    std::vector<Node> by_column(cells.size());
    std::iota(by_column.begin(), by_column.end(), Node(0));
    std::stable_sort(by_column.begin(), by_column.end(), [&](Node a, Node b) {
        return std::tie(cells[a].sheet, cells[a].column) < std::tie(cells[b].sheet, cells[b].column);
    });
    std::vector<Column> columns;
    Node next = Node(cells.size());
    for (Node i : by_column) {
        const CellAddress& a = cells[i];
        if (columns.empty() || columns.back().sheet != a.sheet || columns.back().column != a.column)
            columns.push_back({a.sheet, a.column, {}, {}, 0});
        columns.back().rows.push_back(a.row);
        columns.back().cells.push_back(i);
    }
    for (Column& c : columns) {
        // Nodes 1..k-1 of the tree become base + 1 .. base + k - 1.
        c.base = next - 1;
        next += Node(c.size() - 1);
    }
    return columns;
}

// One node's reads, sorted and each once.
void finish_node(std::vector<Node>& reads, size_t from) {
    std::sort(reads.begin() + std::ptrdiff_t(from), reads.end());
    reads.erase(std::unique(reads.begin() + std::ptrdiff_t(from), reads.end()), reads.end());
}

// The nodes of a strongly connected part of the graph that holds a loop,
// found by Tarjan's algorithm without recursion, so that a chain of 200,000
// cells needs no deep stack. `alive` says which nodes take part.
std::vector<std::vector<Node>> loops_among(const DependencyGraph& g, const std::vector<bool>& alive) {
    const size_t n = g.node_count();
    std::vector<Node> index(n, no_node), low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<Node> stack;
    std::vector<std::pair<Node, const Node*>> calls;  // the walk: a node and its next read to follow
    std::vector<std::vector<Node>> loops;
    Node counter = 0;
    for (Node root = 0; root < n; ++root) {
        if (!alive[root] || index[root] != no_node) continue;
        calls.push_back({root, g.reads_begin(root)});
        index[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!calls.empty()) {
            auto& [v, next] = calls.back();
            if (next != g.reads_end(v)) {
                const Node w = *next++;
                if (!alive[w]) continue;
                if (index[w] == no_node) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    calls.push_back({w, g.reads_begin(w)});
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            const Node done = v;
            calls.pop_back();
            if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            if (low[done] != index[done]) continue;
            std::vector<Node> part;
            Node w;
            do {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                part.push_back(w);
            } while (w != done);
            const bool reads_itself = std::find(g.reads_begin(done), g.reads_end(done), done) != g.reads_end(done);
            if (part.size() > 1 || reads_itself) loops.push_back(std::move(part));
        }
    }
    return loops;
}

// The cells of a shortest loop through `start` inside `part` (a strongly
// connected set of nodes, marked with `mark` in `in_part`), from `start` on,
// in the direction of reading.
std::vector<Node> loop_through(const DependencyGraph& g, Node start, std::vector<Node>& in_part, Node mark,
                               std::vector<Node>& came_from) {
    std::vector<Node> queue{start};
    came_from[start] = no_node;
    Node last = no_node;
    for (size_t q = 0; q < queue.size() && last == no_node; ++q) {
        const Node v = queue[q];
        for (const Node* w = g.reads_begin(v); w != g.reads_end(v); ++w) {
            if (*w == start) {
                last = v;
                break;
            }
            if (in_part[*w] != mark) continue;
            in_part[*w] = no_node;  // seen
            came_from[*w] = v;
            queue.push_back(*w);
        }
    }
    std::vector<Node> cells;
    for (Node v = last; v != no_node; v = came_from[v])
        if (v < g.cell_count()) cells.push_back(v);
    std::reverse(cells.begin(), cells.end());
    return cells;
}

}  // namespace

std::vector<CellRange> read_ranges(const Expr& formula) {
    std::vector<CellRange> ranges;
    collect_read_ranges(formula, ranges);
    return ranges;
}

DependencyGraph::DependencyGraph(const Workbook& book) {
    const std::vector<CellAddress>& cells = book.formula_cells();
    cells_ = cells.size();
    const std::vector<Column> columns = formula_columns(cells);
    reads_start_.reserve(cells.size() * 2 + 1);
    for (const CellAddress& at : cells) {
        reads_start_.push_back(Node(reads_.size()));
        for (const CellRange& r : read_ranges(book.formula(at).root())) {
            auto c = std::lower_bound(
                columns.begin(), columns.end(), r.first,
                [](const Column& col, const CellAddress& a) { return column_before(col, a.sheet, a.column); });
            for (; c != columns.end() && c->sheet == r.first.sheet && c->column <= r.last.column; ++c)
                c->cover(r.first.row, r.last.row, [&](Node v) { reads_.push_back(v); });
        }
        finish_node(reads_, reads_start_.back());
    }
    for (const Column& c : columns)
        for (size_t x = 1; x < c.size(); ++x) {
            reads_start_.push_back(Node(reads_.size()));
            reads_.push_back(c.node(2 * x));
            reads_.push_back(c.node(2 * x + 1));
        }
    reads_start_.push_back(Node(reads_.size()));

    // The same edges the other way round, counted then placed.
    const size_t n = node_count();
    readers_start_.assign(n + 1, 0);
    for (Node w : reads_) ++readers_start_[w + 1];
    std::partial_sum(readers_start_.begin(), readers_start_.end(), readers_start_.begin());
    readers_.resize(reads_.size());
    std::vector<Node> fill(readers_start_.begin(), readers_start_.end() - 1);
    for (Node v = 0; v < n; ++v)
        for (const Node* w = reads_begin(v); w != reads_end(v); ++w) readers_[fill[*w]++] = v;
}

CalcOrder calc_order(const Workbook& book) {
    return calc_order_of(book, DependencyGraph(book), std::vector<bool>(book.formula_cells().size(), true));
}

CalcOrder calc_order_of(const Workbook& book, const DependencyGraph& g, const std::vector<bool>& included) {
    const auto& cells = book.formula_cells();
    const size_t n = g.node_count();
    // Every interval takes part; of the cells, those included.
    std::vector<bool> alive(n, true);
    for (size_t i = 0; i < g.cell_count(); ++i) alive[i] = included[i];
    std::vector<Node> waiting_on(n, 0);
    for (Node v = 0; v < n; ++v)
        if (alive[v])
            for (const Node* w = g.reads_begin(v); w != g.reads_end(v); ++w) waiting_on[v] += alive[*w] ? 1 : 0;

    // Kahn's algorithm; the smallest cell first keeps row-major order among
    // equals. An interval is passed on as soon as all it covers is done, so
    // the cells ready at each step are those a list of every cell read
    // would make ready.
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> ready;
    std::vector<Node> intervals_ready;
    const auto make_ready = [&](Node v) {
        if (v < g.cell_count())
            ready.push(v);
        else
            intervals_ready.push_back(v);
    };
    for (Node v = 0; v < n; ++v)
        if (alive[v] && waiting_on[v] == 0) make_ready(v);
    CalcOrder result;
    result.order.reserve(size_t(std::count(included.begin(), included.end(), true)));
    std::vector<bool> done(n, false);
    const auto finish = [&](Node v) {
        done[v] = true;
        for (const Node* r = g.readers_begin(v); r != g.readers_end(v); ++r)
            if (alive[*r] && --waiting_on[*r] == 0) make_ready(*r);
    };
    for (;;) {
        while (!intervals_ready.empty()) {
            const Node v = intervals_ready.back();
            intervals_ready.pop_back();
            finish(v);
        }
        if (ready.empty()) break;
        const Node i = ready.top();
        ready.pop();
        result.order.push_back(cells[i]);
        finish(i);
    }
    if (result.order.size() == std::size_t(std::count(included.begin(), included.end(), true))) return result;

    // What is left reads a loop or lies on one. Name each loop once, from
    // its first cell, in the order of those cells.
    for (Node v = 0; v < n; ++v) alive[v] = alive[v] && !done[v];
    std::vector<std::vector<Node>> loops = loops_among(g, alive);
    for (auto& part : loops) std::rotate(part.begin(), std::min_element(part.begin(), part.end()), part.end());
    std::sort(loops.begin(), loops.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    std::vector<Node> in_part(n, no_node), came_from(n, no_node);
    for (size_t k = 0; k < loops.size(); ++k) {
        for (Node v : loops[k]) in_part[v] = Node(k);
        const Node first = loops[k].front();
        std::string chain;
        for (Node c : loop_through(g, first, in_part, Node(k), came_from)) chain += book.cell_label(cells[c]) + " -> ";
        chain += book.cell_label(cells[first]);
        result.cycles.push_back({cells[first], "circular reference: " + chain});
    }
    return result;
}

void mark_readers(const DependencyGraph& g, std::vector<bool>& marked) {
    std::vector<bool> seen(g.node_count(), false);
    std::vector<Node> to_visit;
    for (Node i = 0; i < g.cell_count(); ++i)
        if (marked[i]) {
            seen[i] = true;
            to_visit.push_back(i);
        }
    while (!to_visit.empty()) {
        const Node v = to_visit.back();
        to_visit.pop_back();
        if (v < g.cell_count()) marked[v] = true;
        for (const Node* r = g.readers_begin(v); r != g.readers_end(v); ++r)
            if (!seen[*r]) {
                seen[*r] = true;
                to_visit.push_back(*r);
            }
    }
}

}  // namespace korvel_sheet
