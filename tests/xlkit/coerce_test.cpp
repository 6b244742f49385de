// The conversions that may need Excel and the answers Excel hands out,
// through a binding of the kit to this program's own callbacks: no exported
// symbol, and both versions in one program.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "xlkit/oper_traits.h"
#include "tests/support/excel_memory.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_coerce.h"
#include "xlkit/xlf_exception.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_oper.h"

using namespace KORVEL::xlkit;

namespace {

// A small Excel: xlCoerce gives a fixed value of the wanted type in memory
// of its own (text "coerced", number 42, TRUE, the sheet-77 reference, the
// array [1, 2]), or answers `code` when that is a failure, or an error value
// when `wrong_kind` is set. It keeps account of what it hands out and what
// comes back through xlFree.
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
                if (const void* m = korvel_test::excel_memory_of(*args[i])) {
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

FakeExcel<xl::XLOPER12>* fake12 = nullptr;
FakeExcel<xl::XLOPER>* fake4 = nullptr;

int XLL_STDCALL callback12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return fake12->answer(xlfn, count, args, result);
}

int XLL_STDCALL excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
    return fake4->answer(xlfn, count, args, result);
}

template <class Oper>
class Coerce : public ::testing::Test {
protected:
    static constexpr int version = FakeExcel<Oper>::version;
    FakeExcel<Oper> fake;
    XlfExcel excel{version == 12 ? &callback12 : nullptr, version == 4 ? &excel4v : nullptr};
    std::deque<Oper> values;

    Coerce() {
        if constexpr (version == 12) {
            fake12 = &fake;
        } else {
            fake4 = &fake;
        }
    }
    ~Coerce() override {
        // Whatever was handed out has come back.
        EXPECT_TRUE(fake.outstanding.empty());
    }

    // A borrowed value of the type and contents `set` gives it.
    template <class Set>
    XlfOper value(xl::DWORD type, Set set) {
        values.emplace_back();
        values.back().xltype = static_cast<decltype(values.back().xltype)>(type);
        set(values.back());
        return XlfOper(&values.back(), version);
    }
    XlfOper number(double d) {
        return value(xl::xltypeNum, [d](Oper& op) { op.val.num = d; });
    }
    XlfOper of_type(xl::DWORD type) {
        return value(type, [](Oper&) {});
    }
    XlfOper na() {
        return value(xl::xltypeErr, [](Oper& op) { op.val.err = xl::xlerrNA; });
    }
    // One row of the given cells.
    XlfOper row(std::vector<Oper> cells, std::size_t rows = 1) {
        auto* kept = new std::vector<Oper>(std::move(cells));
        rows_.emplace_back(kept);
        return value(xl::xltypeMulti, [&](Oper& op) {
            op.val.array.lparray = kept->data();
            op.val.array.rows = static_cast<decltype(op.val.array.rows)>(rows);
            op.val.array.columns = static_cast<decltype(op.val.array.columns)>(kept->size() / rows);
        });
    }
    Oper cell(xl::DWORD type, double d = 0) {
        Oper op{};
        op.xltype = static_cast<decltype(op.xltype)>(type);
        if (type == xl::xltypeNum) op.val.num = d;
        if (type == xl::xltypeErr) op.val.err = static_cast<decltype(op.val.err)>(d);
        return op;
    }

private:
    std::deque<std::unique_ptr<std::vector<Oper>>> rows_;
};

using BothVersions = ::testing::Types<xl::XLOPER, xl::XLOPER12>;
TYPED_TEST_SUITE(Coerce, BothVersions);

// What a call throws, as "Type: message".
template <class F>
std::string thrown_by(F&& f) {
    try {
        f();
        return "nothing";
    } catch (const XlfExceptionUncalculated& e) {
        return std::string("XlfExceptionUncalculated: ") + e.what();
    } catch (const XlfException& e) {
        return std::string("XlfException: ") + e.what();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("std: ") + e.what();
    }
}

TYPED_TEST(Coerce, AValueOfTheWantedKindIsReadWithoutExcel) {
    EXPECT_EQ(as_double(this->number(2.5), this->excel), 2.5);
    EXPECT_EQ(as_double(this->value(xl::xltypeInt, [](auto& op) { op.val.w = 7; }), this->excel), 7);
    EXPECT_TRUE(as_bool(this->value(xl::xltypeBool, [](auto& op) { op.val.xbool = 1; }), this->excel));
    const XlfOper built = XlfOper::text("as is", this->version);
    EXPECT_EQ(as_string(built, this->excel), "as is");
    EXPECT_EQ(as_double_vector(this->row({this->cell(xl::xltypeNum, 1), this->cell(xl::xltypeNum, 2)}), this->excel),
              (std::vector<double>{1, 2}));
    EXPECT_TRUE(as_double_vector(this->of_type(xl::xltypeMissing), this->excel).empty());
    EXPECT_TRUE(as_double_vector(this->of_type(xl::xltypeNil), this->excel).empty());
    EXPECT_EQ(this->fake.coerce_calls, 0);
}

TYPED_TEST(Coerce, OtherValuesAskExcelAndGiveItsAnswerBack) {
    EXPECT_EQ(as_string(this->number(1), this->excel), "coerced");
    EXPECT_EQ(as_double(this->of_type(xl::xltypeNil), this->excel), 42);
    EXPECT_TRUE(as_bool(this->number(0), this->excel));
    const XlfRef ref = as_ref(this->of_type(xl::xltypeSRef), this->excel);
    EXPECT_EQ(ref.sheet_id, 77u);
    EXPECT_EQ(ref.row_first, 4);
    EXPECT_EQ(ref.col_last, 2);
    // A reference is read as its cells' values.
    EXPECT_EQ(as_double_vector(this->value(xl::xltypeSRef, [](auto&) {}), this->excel), (std::vector<double>{1, 2}));
    EXPECT_EQ(this->fake.wanted,
              (std::vector<xl::DWORD>{xl::xltypeStr, xl::xltypeNum, xl::xltypeBool, xl::xltypeRef, xl::xltypeMulti}));
    // Every answer that held Excel's memory went back, once each.
    EXPECT_TRUE(this->fake.outstanding.empty());
    EXPECT_EQ(this->fake.frees, 5);
}

TYPED_TEST(Coerce, CellsWithoutAValueGiveTheGapOnlyWhenOneIsAsked) {
    const double gap = -1;
    auto cells = [&] {
        return this->row({this->cell(xl::xltypeNum, 3), this->cell(xl::xltypeNil),
                          this->cell(xl::xltypeErr, xl::xlerrNA), this->cell(xl::xltypeBool)});
    };
    EXPECT_EQ(as_double_vector(cells(), gap, this->excel), (std::vector<double>{3, gap, gap, 42}));
    EXPECT_EQ(this->fake.coerce_calls, 1);
    EXPECT_EQ(as_double_vector(cells(), this->excel), (std::vector<double>{3, 42, 42, 42}));
    EXPECT_EQ(this->fake.coerce_calls, 4);
    // #N/A alone is one gap.
    EXPECT_EQ(as_double_vector(this->na(), gap, this->excel), (std::vector<double>{gap}));
    EXPECT_EQ(this->fake.coerce_calls, 4);
}

TYPED_TEST(Coerce, RefusalsThrowWhatTheyMean) {
    const auto block = this->row(
        {this->cell(xl::xltypeNum), this->cell(xl::xltypeNum), this->cell(xl::xltypeNum), this->cell(xl::xltypeNum)},
        2);
    EXPECT_EQ(thrown_by([&] { as_double_vector(block, this->excel); }), "std: command failed");
    EXPECT_EQ(thrown_by([&] { as_ref(this->number(1), this->excel); }), "std: command failed");
    EXPECT_EQ(this->fake.coerce_calls, 0);

    this->fake.code = xl::xlretUncalced;
    EXPECT_EQ(thrown_by([&] { as_string(this->number(1), this->excel); }),
              "XlfExceptionUncalculated: cell not calculated yet");
    this->fake.code = xl::xlretFailed;
    EXPECT_EQ(thrown_by([&] { as_double(this->of_type(xl::xltypeNil), this->excel); }), "std: command failed");
    this->fake.code = xl::xlretSuccess;
    // An answer of another kind fails too, and still goes back.
    this->fake.wrong_kind = true;
    EXPECT_EQ(thrown_by([&] { as_bool(this->number(1), this->excel); }), "std: command failed");
    EXPECT_EQ(this->fake.frees, 1);

    // A value of the other version never reaches the callback.
    xl::XLOPER12 big{};
    big.xltype = xl::xltypeMissing;
    const XlfOper other(&big, this->version == 12 ? 4 : 12);
    EXPECT_EQ(thrown_by([&] { as_string(other, this->excel); }),
              "invalid_argument: an Excel value of the other version");
    EXPECT_EQ(this->fake.coerce_calls, 3);
}

TYPED_TEST(Coerce, AnAnswerGoesBackOnceHoweverItIsPassedOn) {
    const XlfOper number = this->number(1);
    const XlfOper wanted = XlfOper::integer(xl::xltypeStr, this->version);
    {
        XlfAnswer first = this->excel.call(xl::xlCoerce, {&number, &wanted});
        XlfAnswer moved(std::move(first));
        XlfAnswer assigned;
        assigned = std::move(moved);
        EXPECT_EQ(*assigned.value().read_text(), "coerced");
        EXPECT_TRUE(first.value().is_missing());
        assigned.release();
        assigned.release();
        EXPECT_EQ(this->fake.frees, 1);
    }
    EXPECT_EQ(this->fake.frees, 1);
    // A failed call's answer holds nothing of Excel's.
    this->fake.code = xl::xlretFailed;
    {
        XlfAnswer refused;
        EXPECT_EQ(this->excel.call_code(xl::xlCoerce, refused, {&number, &wanted}), xl::xlretFailed);
        EXPECT_TRUE(refused.value().is_error());
    }
    EXPECT_EQ(this->fake.frees, 1);
}

TEST(XlfExcelBinding, ABindingWithoutCallbacksRefusesEveryCall) {
    XlfExcel none(nullptr, nullptr);
    EXPECT_EQ(none.version(), 0);
    EXPECT_EQ(thrown_by([&] { none.call(xl::xlGetName); }),
              "std: Excel is not reachable: the host offers neither MdCallBack12 nor Excel4v");
}

}  // namespace
