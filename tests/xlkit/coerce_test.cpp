// The conversions that may need Excel and the answers Excel hands out,
// through a binding of the kit to a fake Excel of this program's own: no
// exported symbol, and both versions in one program.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_excel.h"
#include "tests/support/oper_values.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_coerce.h"
#include "xlkit/xlf_exception.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_oper.h"

using namespace KORVEL::xlkit;

namespace {

// Runs each typed test against a fake Excel of one value layout. The fake is declared before the
// binding made from it, so it is built first and outlives the binding; make keeps the values that
// borrowed operands point to.
template <class Oper>
class Coerce : public ::testing::Test {
protected:
    static constexpr int version = korvel_test::FakeExcel<Oper>::version;
    korvel_test::FakeExcel<Oper> fake;
    XlfExcel excel = korvel_test::bind_to(fake);
    korvel_test::Values<Oper> make;

    // The body runs while the members still exist, so the fake can be asked here, after each test,
    // whether any answer was not given back.
    ~Coerce() override {
        // Whatever was handed out has come back.
        EXPECT_TRUE(fake.outstanding.empty());
    }

    // The value, borrowed as a worksheet function borrows its arguments.
    XlfOper borrowed(const Oper& op) { return XlfOper(make.kept(op), version); }
    // One row of the given cells, or `rows` rows of them.
    XlfOper row(std::vector<Oper> cells, std::size_t rows = 1) {
        // Counted before the cells are moved from, since the order in which arguments are
        // evaluated is not fixed. The number of cells must be a multiple of rows: four cells in
        // two rows give two columns.
        const std::size_t columns = cells.size() / rows;
        return borrowed(make.array(std::move(cells), rows, columns));
    }
};

using BothVersions = ::testing::Types<xl::XLOPER, xl::XLOPER12>;
// Every TYPED_TEST below runs twice, once per layout. The fixture is a dependent base there, which
// is why its members are reached through this.
TYPED_TEST_SUITE(Coerce, BothVersions);

// What a call throws, as "Type: message".
template <class F>
std::string thrown_by(F&& f) {
    // std::invalid_argument is a logic_error and not a runtime_error, so it needs a handler of its
    // own. An exception that fits no handler here leaves the function and fails the test.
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
    using Make = korvel_test::Values<TypeParam>;
    EXPECT_EQ(as_double(this->borrowed(Make::number(2.5)), this->excel), 2.5);
    EXPECT_EQ(as_double(this->borrowed(Make::integer(7)), this->excel), 7);
    EXPECT_TRUE(as_bool(this->borrowed(Make::boolean(true)), this->excel));
    const XlfOper built = XlfOper::text("as is", this->version);
    EXPECT_EQ(as_string(built, this->excel), "as is");
    EXPECT_EQ(as_double_vector(this->row({Make::number(1), Make::number(2)}), this->excel),
              (std::vector<double>{1, 2}));
    EXPECT_TRUE(as_double_vector(this->borrowed(Make::of_type(xl::xltypeMissing)), this->excel).empty());
    EXPECT_TRUE(as_double_vector(this->borrowed(Make::of_type(xl::xltypeNil)), this->excel).empty());
    // The count covers all the reads above: a missing or empty value becomes an empty vector
    // without a question to Excel.
    EXPECT_EQ(this->fake.coerce_calls, 0);
}

TYPED_TEST(Coerce, OtherValuesAskExcelAndGiveItsAnswerBack) {
    using Make = korvel_test::Values<TypeParam>;
    EXPECT_EQ(as_string(this->borrowed(Make::number(1)), this->excel), "coerced");
    EXPECT_EQ(as_double(this->borrowed(Make::of_type(xl::xltypeNil)), this->excel), 42);
    // The number 0 would be false if converted locally; true shows that the fake's answer was
    // used. The 42 for an empty cell shows the same.
    EXPECT_TRUE(as_bool(this->borrowed(Make::number(0)), this->excel));
    const XlfRef ref = as_ref(this->borrowed(Make::of_type(xl::xltypeSRef)), this->excel);
    EXPECT_EQ(ref.sheet_id, 77u);
    EXPECT_EQ(ref.row_first, 4);
    EXPECT_EQ(ref.col_last, 2);
    // A reference is read as its cells' values.
    EXPECT_EQ(as_double_vector(this->borrowed(Make::of_type(xl::xltypeSRef)), this->excel),
              (std::vector<double>{1, 2}));
    // The fake notes the type asked for in each call, so this list follows the order of the five
    // conversions above.
    EXPECT_EQ(this->fake.wanted,
              (std::vector<xl::DWORD>{xl::xltypeStr, xl::xltypeNum, xl::xltypeBool, xl::xltypeRef, xl::xltypeMulti}));
    // Every answer that held Excel's memory went back, once each.
    EXPECT_TRUE(this->fake.outstanding.empty());
    // Five calls and five frees: the answers that are plain numbers or booleans are handed back
    // like the text and the arrays.
    EXPECT_EQ(this->fake.frees, 5);
}

TYPED_TEST(Coerce, CellsWithoutAValueGiveTheGapOnlyWhenOneIsAsked) {
    using Make = korvel_test::Values<TypeParam>;
    const double gap = -1;
    auto cells = [&] {
        return this->row(
            {Make::number(3), Make::of_type(xl::xltypeNil), Make::error(xl::xlerrNA), Make::boolean(false)});
    };
    // With a gap given, the empty cell and #N/A take it directly. Only the boolean goes to Excel,
    // which answers 42, hence one call.
    EXPECT_EQ(as_double_vector(cells(), gap, this->excel), (std::vector<double>{3, gap, gap, 42}));
    EXPECT_EQ(this->fake.coerce_calls, 1);
    // Without a gap the empty cell, the error and the boolean are all sent to Excel, so the count
    // rises by three, from 1 to 4.
    EXPECT_EQ(as_double_vector(cells(), this->excel), (std::vector<double>{3, 42, 42, 42}));
    EXPECT_EQ(this->fake.coerce_calls, 4);
    // #N/A alone is one gap.
    EXPECT_EQ(as_double_vector(this->borrowed(Make::error(xl::xlerrNA)), gap, this->excel), (std::vector<double>{gap}));
    EXPECT_EQ(this->fake.coerce_calls, 4);
}

TYPED_TEST(Coerce, RefusalsThrowWhatTheyMean) {
    using Make = korvel_test::Values<TypeParam>;
    // Two rows by two columns are not a vector. The refusal comes before Excel is asked, as the
    // count of 0 below shows.
    const auto block = this->row({Make::number(0), Make::number(0), Make::number(0), Make::number(0)}, 2);
    EXPECT_EQ(thrown_by([&] { as_double_vector(block, this->excel); }), "std: command failed");
    EXPECT_EQ(thrown_by([&] { as_ref(this->borrowed(Make::number(1)), this->excel); }), "std: command failed");
    EXPECT_EQ(this->fake.coerce_calls, 0);

    // The code stays in force for every later call of the fake until it is set again, so it is put
    // back to success before the wrong-kind case.
    this->fake.code = xl::xlretUncalced;
    EXPECT_EQ(thrown_by([&] { as_string(this->borrowed(Make::number(1)), this->excel); }),
              "XlfExceptionUncalculated: cell not calculated yet");
    this->fake.code = xl::xlretFailed;
    EXPECT_EQ(thrown_by([&] { as_double(this->borrowed(Make::of_type(xl::xltypeNil)), this->excel); }),
              "std: command failed");
    this->fake.code = xl::xlretSuccess;
    // An answer of another kind fails too, and still goes back.
    this->fake.wrong_kind = true;
    EXPECT_EQ(thrown_by([&] { as_bool(this->borrowed(Make::number(1)), this->excel); }), "std: command failed");
    // Only the answer of the wrong kind was freed; the two calls that failed before it gave
    // nothing to hand back.
    EXPECT_EQ(this->fake.frees, 1);

    // A value of the other version never reaches the callback.
    xl::XLOPER12 big{};
    big.xltype = xl::xltypeMissing;
    // The label is always the version the fixture does not have: 4 in the version-12 run and 12 in
    // the version-4 run. The larger, zeroed struct has room for either layout.
    const XlfOper other(&big, this->version == 12 ? 4 : 12);
    EXPECT_EQ(thrown_by([&] { as_string(other, this->excel); }),
              "invalid_argument: an Excel value of the other version");
    // The three calls are the uncalculated one, the failed one and the one of the wrong kind; the
    // foreign value added none.
    EXPECT_EQ(this->fake.coerce_calls, 3);
}

TYPED_TEST(Coerce, AnAnswerGoesBackOnceHoweverItIsPassedOn) {
    using Make = korvel_test::Values<TypeParam>;
    const XlfOper number = this->borrowed(Make::number(1));
    const XlfOper wanted = XlfOper::integer(xl::xltypeStr, this->version);
    {
        // The duty to free travels from first to moved to assigned. The explicit release ends it,
        // so the second release and the three destructors must not free again.
        XlfAnswer first = this->excel.call(xl::xlCoerce, {&number, &wanted});
        XlfAnswer moved(std::move(first));
        XlfAnswer assigned;
        assigned = std::move(moved);
        EXPECT_EQ(*assigned.value().read_text(), "coerced");
        // An answer that was moved from reads as missing, so it has nothing left to give back.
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
        // call_code returns the failure code where call would throw, which lets the test look at
        // the answer of a refused call.
        EXPECT_EQ(this->excel.call_code(xl::xlCoerce, refused, {&number, &wanted}), xl::xlretFailed);
        EXPECT_TRUE(refused.value().is_error());
    }
    EXPECT_EQ(this->fake.frees, 1);
}

TEST(XlfExcelBinding, ABindingWithoutCallbacksRefusesEveryCall) {
    // With neither callback the version is 0, and a call must throw before it reaches a null
    // pointer.
    XlfExcel none(nullptr, nullptr);
    EXPECT_EQ(none.version(), 0);
    EXPECT_EQ(thrown_by([&] { none.call(xl::xlGetName); }),
              "std: Excel is not reachable: the host offers neither MdCallBack12 nor Excel4v");
}

}  // namespace
