#ifndef KORVEL_TESTS_SUPPORT_OPER_VALUES_H
#define KORVEL_TESTS_SUPPORT_OPER_VALUES_H

// Excel's values of one version, built as a host lays them out when it calls
// a worksheet function: for tests that hand the kit or the add-in values
// without a host behind them.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "xlkit/oper_traits.h"
#include "xlkit/xl_types.h"

namespace korvel_test {

// Builds values of Oper (xl::XLOPER or xl::XLOPER12). Texts, areas, cells and
// kept values live in the builder, so a value stays valid while it does.
template <class Oper>
struct Values {
    using Char = KORVEL::xlkit::detail::CharOf<Oper>;
    static constexpr int version = KORVEL::xlkit::detail::OperTraits<Oper>::version;

    // Deques: a value built earlier keeps pointing into its own storage.
    std::deque<std::basic_string<Char>> texts;
    std::deque<std::unique_ptr<xl::XLOPER12[]>> areas;  // room for an XLMREF12 or XLMREF of 4 areas
    std::deque<std::vector<Oper>> cells;
    std::deque<Oper> kept_values;

    static Oper of_type(xl::DWORD type) {
        Oper op{};
        op.xltype = static_cast<decltype(op.xltype)>(type);
        return op;
    }
    static Oper number(double d) {
        Oper op = of_type(xl::xltypeNum);
        op.val.num = d;
        return op;
    }
    static Oper integer(int w) {
        Oper op = of_type(xl::xltypeInt);
        op.val.w = static_cast<decltype(op.val.w)>(w);
        return op;
    }
    static Oper boolean(bool b) {
        Oper op = of_type(xl::xltypeBool);
        op.val.xbool = b ? 1 : 0;
        return op;
    }
    static Oper error(int code) {
        Oper op = of_type(xl::xltypeErr);
        op.val.err = static_cast<decltype(op.val.err)>(code);
        return op;
    }
    // A counted text of ASCII characters, with Excel's memory bits `bits`.
    Oper text(const std::string& ascii, xl::DWORD bits = 0) {
        std::basic_string<Char> counted(1, static_cast<Char>(ascii.size()));
        for (char c : ascii) counted += static_cast<Char>(c);
        texts.push_back(counted);
        Oper op = of_type(xl::xltypeStr | bits);
        op.val.str = texts.back().data();
        return op;
    }
    // A reference to rows r1..r2 and columns c1..c2 of sheet `sheet`, with
    // `count` areas (all the same; at most 4).
    Oper reference(xl::IDSHEET sheet, int r1, int r2, int c1, int c2, int count = 1) {
        using MRef = std::remove_pointer_t<decltype(Oper{}.val.mref.lpmref)>;
        areas.emplace_back(new xl::XLOPER12[4]());
        auto* mref = reinterpret_cast<MRef*>(areas.back().get());
        mref->count = static_cast<xl::WORD>(count);
        for (int i = 0; i < std::max(count, 1); ++i) {
            using Row = decltype(mref->reftbl[0].rwFirst);
            using Col = decltype(mref->reftbl[0].colFirst);
            mref->reftbl[i] = {static_cast<Row>(r1), static_cast<Row>(r2), static_cast<Col>(c1), static_cast<Col>(c2)};
        }
        Oper op = of_type(xl::xltypeRef);
        op.val.mref.lpmref = mref;
        op.val.mref.idSheet = sheet;
        return op;
    }
    // An array of the given cells, row after row.
    Oper array(std::vector<Oper> row_major, std::size_t rows, std::size_t columns) {
        cells.push_back(std::move(row_major));
        Oper op = of_type(xl::xltypeMulti);
        op.val.array.lparray = cells.back().data();
        op.val.array.rows = static_cast<decltype(op.val.array.rows)>(rows);
        op.val.array.columns = static_cast<decltype(op.val.array.columns)>(columns);
        return op;
    }
    // The value, kept in the builder: for a reader that borrows it by address,
    // as a worksheet function borrows its arguments.
    Oper* kept(const Oper& op) {
        kept_values.push_back(op);
        return &kept_values.back();
    }
};

}  // namespace korvel_test

#endif
