// The kit in a process that offers no Excel: nothing crashes, and every
// failure code maps to its exception.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "xlkit/xlkit.h"

using namespace KORVEL::xlkit;

namespace {

// Which exception a code throws, as "Type: message".
std::string thrown_by(int code) {
    // The first handler that fits takes the exception, so the narrow types come before
    // std::runtime_error. A base class listed earlier would swallow the types derived from it, and
    // the prefix would name the wrong one.
    try {
        xlf_throw_on_code(code);
        return "nothing";
    } catch (const XlfExceptionUncalculated& e) {
        return std::string("XlfExceptionUncalculated: ") + e.what();
    } catch (const XlfExceptionAbort& e) {
        return std::string("XlfExceptionAbort: ") + e.what();
    } catch (const XlfExceptionStackOverflow& e) {
        return std::string("XlfExceptionStackOverflow: ") + e.what();
    } catch (const XlfException& e) {
        return std::string("XlfException: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("std: ") + e.what();
    }
}

}  // namespace

TEST(XlfBinding, FailureCodesMapToExceptions) {
    // The last entry sets two bits at once: the uncalculated bit outranks the failure bit, so a
    // caller still learns that the cell has to be calculated first. The entry for
    // xlretNotThreadSafe has no text of its own and shares that of xlretFailed.
    const std::vector<std::pair<int, std::string>> cases = {
        {xl::xlretSuccess, "nothing"},
        {xl::xlretAbort, "XlfExceptionAbort: calculation aborted"},
        {xl::xlretInvXlfn, "std: invalid function number"},
        {xl::xlretInvCount, "std: invalid number of arguments"},
        {xl::xlretInvXloper, "XlfException: invalid OPER structure (memory could be exhausted)"},
        {xl::xlretStackOvfl, "XlfExceptionStackOverflow: Excel stack overflow"},
        {xl::xlretFailed, "std: command failed"},
        {xl::xlretUncalced, "XlfExceptionUncalculated: cell not calculated yet"},
        {xl::xlretNotThreadSafe, "std: command failed"},
        {xl::xlretFailed | xl::xlretUncalced, "XlfExceptionUncalculated: cell not calculated yet"},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(thrown_by(code), expected) << "code " << code;
}

// The failed open leaves the version at 0 and the wizard question answers false without throwing,
// while a real call such as caller() must throw. Closing still reports 1 after an open that
// failed.
TEST(XlfBinding, WithoutExcelOpenFailsAndCallsThrow) {
    EXPECT_EQ(xlAutoOpen(), 0);
    EXPECT_EQ(XlfExcel::instance().version(), 0);
    EXPECT_FALSE(XlfExcel::instance().is_called_by_function_wizard());
    try {
        XlfExcel::instance().caller();
        // FAIL records the failure and returns from the test, so the handler below is left to
        // judge the exception that caller() threw.
        FAIL() << "a call without Excel did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Excel is not reachable"), std::string::npos);
    }
    EXPECT_EQ(xlAutoClose(), 1);
}

TEST(XlfBinding, TemporaryMemoryLivesUntilTheNextRelease) {
    XlfExcel& excel = XlfExcel::instance();
    // The binding is shared by the whole program, so blocks left by an earlier test are dropped
    // before this one starts to count.
    excel.free_memory();
    std::vector<unsigned char*> blocks;
    for (std::size_t bytes : {1u, 7u, 100u, 5000u, 20000u, 3u}) {
        auto* p = static_cast<unsigned char*>(temp_memory(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        // Each block is filled with the low byte of its size: 5000 gives 136 and 20000 gives 32,
        // beside 1, 7, 100 and 3. All six differ, so a write from one block into another shows up
        // below.
        for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(bytes);
        blocks.push_back(p);
    }
    // No block overlaps another: each still holds what was written into it.
    std::size_t k = 0;
    // The sizes must stay in the same order as in the list above, because k pairs each size with
    // its block.
    for (std::size_t bytes : {1u, 7u, 100u, 5000u, 20000u, 3u}) {
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(blocks[k][i], static_cast<unsigned char>(bytes));
        ++k;
    }
    // The sizes add up to 1 + 7 + 100 + 5000 + 20000 + 3 = 25111. The count may be higher, as room
    // spent on alignment can be included.
    EXPECT_GE(temp_memory_in_use(), 25111u);
    excel.free_memory();
    EXPECT_EQ(temp_memory_in_use(), 0u);
}

TEST(CellMatrix, AMatrixWithoutCellsIsAValueError) {
    // Without Excel the kit writes the version-4 layout.
    const auto* op = static_cast<const xl::XLOPER*>(matrix_result(CellMatrix(0, 3), XlfExcel::instance().version()));
    EXPECT_EQ(op->xltype, xl::xltypeErr);
    EXPECT_EQ(op->val.err, xl::xlerrValue);
    XlfExcel::instance().free_memory();
}

TEST(CellMatrix, CellsStartEmptyAndBoundsAreChecked) {
    CellMatrix m(2, 3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m(1, 2)));
    m(1, 2) = 4.0;
    EXPECT_EQ(std::get<double>(m(1, 2)), 4.0);
    // Valid rows are 0 to 1 and columns 0 to 2, so both accesses are one past the end. The row and
    // the column need their own checks: (0, 3) would pass a test against the six cells alone.
    EXPECT_THROW(m(2, 0), std::out_of_range);
    EXPECT_THROW(m(0, 3), std::out_of_range);
}
