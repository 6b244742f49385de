#ifndef KORVEL_TESTS_SUPPORT_FAKE_EXCEL_H
#define KORVEL_TESTS_SUPPORT_FAKE_EXCEL_H

// A small Excel behind a binding of the kit to this program's own callbacks:
// no exported symbol, and both versions in one program.

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/excel_memory.h"
#include "xlkit/oper_traits.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_excel.h"

namespace korvel_test {

// Answers xlCoerce with a fixed value of the wanted type in memory of its
// own (text "coerced", number 42, TRUE, the sheet-77 reference to row 4,
// column 2, the array [1, 2]), or with `code` when that is a failure, or
// with an error value when `wrong_kind` is set. It keeps account of what it
// hands out and of what comes back through xlFree; any other call is an
// invalid function.
template <class Oper>
struct FakeExcel {
    using Char = KORVEL::xlkit::detail::CharOf<Oper>;
    static constexpr int version = KORVEL::xlkit::detail::OperTraits<Oper>::version;

    int code = xl::xlretSuccess;
    bool wrong_kind = false;
    int coerce_calls = 0;
    std::vector<xl::DWORD> wanted;  // the type asked for in each coercion
    std::set<const void*> outstanding;
    int frees = 0;
    std::deque<std::unique_ptr<unsigned char[]>> memory;

    void* hand_out(std::size_t bytes) {
        memory.emplace_back(new unsigned char[bytes]());
        outstanding.insert(memory.back().get());
        return memory.back().get();
    }
    int answer(int xlfn, int count, Oper** args, Oper* result) {
        if (xlfn == xl::xlFree) {
            for (int i = 0; i < count; ++i) {
                ++frees;
                if (const void* m = excel_memory_of(*args[i])) {
                    EXPECT_EQ(outstanding.erase(m), 1u) << "freed what was not out";
                }
            }
            return xl::xlretSuccess;
        }
        if (xlfn != xl::xlCoerce || count != 2) return xl::xlretInvXlfn;
        ++coerce_calls;
        EXPECT_EQ(args[1]->xltype, xl::xltypeInt);
        wanted.push_back(static_cast<xl::DWORD>(args[1]->val.w));
        if (code != xl::xlretSuccess) {
            result->xltype = xl::xltypeErr;
            result->val.err = xl::xlerrValue;
            return code;
        }
        *result = Oper{};
        if (wrong_kind) {
            result->xltype = xl::xltypeErr;
            result->val.err = xl::xlerrValue;
            return xl::xlretSuccess;
        }
        switch (wanted.back()) {
            case xl::xltypeStr: {
                const std::string text = "coerced";
                auto* chars = static_cast<Char*>(hand_out((text.size() + 1) * sizeof(Char)));
                chars[0] = static_cast<Char>(text.size());
                for (std::size_t i = 0; i < text.size(); ++i) chars[i + 1] = static_cast<Char>(text[i]);
                result->val.str = chars;
                break;
            }
            case xl::xltypeNum: result->val.num = 42; break;
            case xl::xltypeBool: result->val.xbool = 1; break;
            case xl::xltypeRef: {
                using MRef = std::remove_pointer_t<decltype(result->val.mref.lpmref)>;
                auto* mref = static_cast<MRef*>(hand_out(sizeof(MRef)));
                mref->count = 1;
                mref->reftbl[0].rwFirst = 4;
                mref->reftbl[0].rwLast = 4;
                mref->reftbl[0].colFirst = 2;
                mref->reftbl[0].colLast = 2;
                result->val.mref.lpmref = mref;
                result->val.mref.idSheet = 77;
                break;
            }
            case xl::xltypeMulti: {
                auto* cells = static_cast<Oper*>(hand_out(2 * sizeof(Oper)));
                for (int i = 0; i < 2; ++i) {
                    cells[i].xltype = xl::xltypeNum;
                    cells[i].val.num = i + 1;
                }
                result->val.array.lparray = cells;
                result->val.array.rows = 1;
                result->val.array.columns = 2;
                break;
            }
            default: return xl::xlretFailed;
        }
        result->xltype = static_cast<decltype(result->xltype)>(wanted.back());
        return xl::xlretSuccess;
    }
};

// The fake of each version that the callbacks below answer through: the one
// bound last.
template <class Oper>
inline FakeExcel<Oper>* bound_fake = nullptr;

inline int XLL_STDCALL fake_callback12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return bound_fake<xl::XLOPER12>->answer(xlfn, count, args, result);
}

inline int XLL_STDCALL fake_excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
    return bound_fake<xl::XLOPER>->answer(xlfn, count, args, result);
}

// A binding of the kit to `fake` alone, through the interface of its
// version. Every call through it reaches `fake` until another fake of the
// same version is bound.
template <class Oper>
KORVEL::xlkit::XlfExcel bind_to(FakeExcel<Oper>& fake) {
    bound_fake<Oper> = &fake;
    if constexpr (FakeExcel<Oper>::version == 12) {
        return KORVEL::xlkit::XlfExcel(&fake_callback12, nullptr);
    } else {
        return KORVEL::xlkit::XlfExcel(nullptr, &fake_excel4v);
    }
}

}  // namespace korvel_test

#endif
