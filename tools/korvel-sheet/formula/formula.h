#ifndef KORVEL_SHEET_FORMULA_H
#define KORVEL_SHEET_FORMULA_H

// The formulas a workbook may hold, in Excel's syntax: numbers, "texts",
// TRUE / FALSE, references, ranges, calls of functions, parentheses and
// Excel's operators with its precedence, from the tightest:
//   :  (a range)   -  (negation)   %  (per cent)   ^   * /   + -   &   = <> < > <= >=
// ^ is left-associative as in Excel, so 2^3^2 is 64, and negation binds
// tighter than ^, so -2^2 is 4. A reference or range may name its sheet:
// Data!A1:A100, 'My data'!B2.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/formula/cell_address.h"
#include "tools/korvel-sheet/formula/cell_value.h"

namespace korvel_sheet {

// The binary operators, each joining two neighbouring operands of a chain.
enum class Operator {
    add,
    subtract,
    multiply,
    divide,
    power,
    concat,
    equal,
    not_equal,
    less,
    greater,
    less_equal,
    greater_equal
};

// The operator as written ("<=").
const char* operator_text(Operator op);

class Formula;

// One node of a parsed formula, as the formula keeps it: 16 bytes, the nodes
// of a formula in one array, each followed by the nodes under it. A workbook
// holds a formula per formula cell, so the node is what a formula costs. A
// reference or range takes two: the second holds its columns and sheet.
struct Term {
    struct TextPlace {
        std::uint32_t offset, length;  // into the formula's texts
    };
    struct Rows {
        std::int32_t first, last;
    };
    struct Columns {
        std::uint16_t first, last;
        std::int32_t sheet;
    };
    unsigned char kind = 0;   // an Expr::Kind
    unsigned char op = 0;     // the Operator that joins an operand to the one before it in its chain
    unsigned char small = 0;  // the truth value, or the ErrorCode
    std::uint32_t span = 1;   // this node and all under it, in nodes
    union {
        double number;  // a number, or the count of per-cent signs
        TextPlace text;
        Rows rows;        // a reference's or range's first node
        Columns columns;  // its second node
    };
    Term() : number(0) {}
};
static_assert(sizeof(Term) == 16);

// A view of one node of a parsed formula and what lies under it. It is as
// good as the block it was taken from.
class Expr {
public:
    enum class Kind : unsigned char {
        omitted,  // an empty argument, as in F(A1,,B2)
        number,
        text,
        boolean,
        error,      // an error constant, #N/A
        reference,  // one cell: range().first
        range,      // range()
        call,       // text() applied to args()
        name,       // a name that is neither a reference nor TRUE / FALSE: text()
        chain,      // args()[0] args()[1].joined_by() args()[1] ..., operators of one precedence, left to right
        negate,     // -args()[0]
        percent,    // args()[0] followed by percents() per-cent signs
    };

    // The operands, arguments or operand under a node, in order.
    class Args {
    public:
        class iterator {
        public:
            Expr operator*() const { return Expr(t_, texts_); }
            iterator& operator++() {
                t_ += t_->span;
                return *this;
            }
            bool operator!=(const iterator& o) const { return t_ != o.t_; }
            bool operator==(const iterator& o) const { return t_ == o.t_; }

        private:
            friend class Args;
            iterator(const Term* t, const char* texts) : t_(t), texts_(texts) {}
            const Term* t_;
            const char* texts_;
        };
        iterator begin() const { return {begin_, texts_}; }
        iterator end() const { return {end_, texts_}; }
        bool empty() const { return begin_ == end_; }
        size_t size() const;
        // The i-th; a walk over those before it.
        Expr operator[](size_t i) const;

    private:
        friend class Expr;
        Args(const Term* b, const Term* e, const char* texts) : begin_(b), end_(e), texts_(texts) {}
        const Term* begin_;
        const Term* end_;
        const char* texts_;
    };

    Kind kind() const { return Kind(t_->kind); }
    double number() const { return t_->number; }
    bool boolean() const { return t_->small != 0; }
    ErrorCode error() const { return ErrorCode(t_->small); }
    int percents() const { return int(t_->number); }
    // The text constant, or the function or unknown name as written.
    std::string_view text() const { return {texts_ + t_->text.offset, t_->text.length}; }
    CellRange range() const {
        const auto& r = t_[0].rows;
        const auto& c = t_[1].columns;
        return {{r.first, c.first, c.sheet}, {r.last, c.last, c.sheet}};
    }
    // The sheet a reference or range names, as written (quotes removed);
    // empty for the formula's own sheet. The workbook resolves it into
    // range()'s sheet index.
    std::string_view sheet() const;
    // The operator before this operand in its chain.
    Operator joined_by() const { return Operator(t_->op); }
    Args args() const;

private:
    friend class Formula;
    friend class FormulaView;
    Expr(const Term* t, const char* texts) : t_(t), texts_(texts) {}
    const Term* t_;
    const char* texts_;
};

// Where a parsed formula's block lies, kept by whoever owns the block: a
// workbook keeps the blocks of all its formulas side by side.
class FormulaView {
public:
    FormulaView() = default;
    explicit FormulaView(const Term* terms) : terms_(terms) {}
    explicit operator bool() const { return terms_ != nullptr; }
    Expr root() const { return Expr(terms_, reinterpret_cast<const char*>(terms_ + terms_[0].span)); }

private:
    const Term* terms_ = nullptr;
};

// A parsed formula: its nodes, then its texts, in one block.
class Formula {
public:
    Formula() = default;
    // Takes nodes laid out as Term describes, root first, and their texts.
    Formula(const std::vector<Term>& terms, const std::string& texts);
    explicit operator bool() const { return terms_ != nullptr; }
    Expr root() const { return view().root(); }
    FormulaView view() const { return FormulaView(terms_.get()); }
    // The block, nodes and texts, in Terms.
    const Term* block() const { return terms_.get(); }
    size_t block_size() const { return size_; }

    // Points every reference and range at a sheet: pick gets the sheet name
    // it was written with (empty for none) and returns the sheet's index, or
    // nothing, which stops the walk and makes this return false.
    template <class Pick>
    bool point_sheets(Pick&& pick) {
        Term* t = terms_.get();
        for (std::uint32_t i = 0; i < t[0].span; ++i) {
            if (t[i].kind != std::uint8_t(Expr::Kind::reference) && t[i].kind != std::uint8_t(Expr::Kind::range))
                continue;
            const std::optional<int> sheet = pick(Expr(t + i, texts()).sheet());
            if (!sheet) return false;
            t[i + 1].columns.sheet = *sheet;
        }
        return true;
    }

private:
    const char* texts() const { return reinterpret_cast<const char*>(terms_.get() + terms_[0].span); }
    std::unique_ptr<Term[]> terms_;
    size_t size_ = 0;
};

struct FormulaSyntaxError : std::runtime_error {
    FormulaSyntaxError(size_t position, const std::string& what);
    size_t position;  // 0-based offset into the formula text, "=" included
};

// Calls and parentheses nest at most this deep, as Excel's calls do.
inline constexpr int max_nesting = 64;

// Parses a formula field (it starts with "="). Throws FormulaSyntaxError.
Formula parse_formula(std::string_view formula);

}  // namespace korvel_sheet

#endif
