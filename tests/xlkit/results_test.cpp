// Results built for Excel, of both versions, read back by the value type:
// no binding to Excel is needed for either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlkit/temp_arena.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_oper.h"
#include "xlkit/xlf_results.h"

using namespace KORVEL::xlkit;

namespace {

// The parameter is the version. Results are read while the test body runs and their temporary
// memory is released in TearDown, so no result may be used past the end of its test.
class Results : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { free_temp_memory(); }
    int version() const { return GetParam(); }
    XlfOper read(LPXLFOPER result) const { return XlfOper(result, version()); }
};

// The generator names the runs Version4 and Version12 in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(BothVersions, Results, ::testing::Values(4, 12),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

TEST_P(Results, TextsAreCutToWhatTheVersionsCellTakes) {
    // Version 4 keeps 254 bytes of a result; version 12 up to 32767 units.
    const std::size_t limit = version() == 12 ? 32767 : 254;
    // 254 and 255 lie on either side of version 4's limit: the first is kept whole and the second
    // loses one character. 40000 is cut in both versions, and 0 must still give a text.
    for (std::size_t length :
         {std::size_t{0}, std::size_t{5}, std::size_t{254}, std::size_t{255}, std::size_t{40000}}) {
        const std::string text(length, 'q');
        const XlfOper result = read(text_result(text, version()));
        ASSERT_TRUE(result.is_text()) << length;
        // substr returns the whole text when it is shorter than the limit, so one expectation
        // serves every length.
        EXPECT_EQ(*result.read_text(), text.substr(0, limit)) << length;
    }
}

TEST_P(Results, AnErrorResultHoldsItsCode) {
    for (int code : {xl::xlerrNull, xl::xlerrValue, xl::xlerrNA}) {
        LPXLFOPER raw = text_result("ignored", version());  // results of one call live side by side
        const XlfOper error = read(error_result(code, version()));
        EXPECT_TRUE(error.is_error());
        EXPECT_EQ(error.is_not_available(), code == xl::xlerrNA);
        // The text was built before the error and is read after it, which would fail if a new
        // result reused the memory of the last.
        EXPECT_EQ(*read(raw).read_text(), "ignored");
    }
}

TEST_P(Results, AMatrixBecomesAnArrayOfItsCells) {
    CellMatrix m(2, 2);
    m(0, 0) = 1.5;
    m(0, 1) = std::string("label");
    m(1, 0) = CellError{xl::xlerrNA};
    m(1, 1) = false;
    // Cells come out row by row: m(1, 0) is cell 1 * 2 + 0 = 2.
    const XlfOper array = read(matrix_result(m, version()));
    ASSERT_TRUE(array.is_array());
    EXPECT_EQ(array.rows(), 2u);
    EXPECT_EQ(array.columns(), 2u);
    EXPECT_EQ(array.cell(0).read_number(), 1.5);
    EXPECT_EQ(array.cell(1).read_text(), "label");
    EXPECT_TRUE(array.cell(2).is_not_available());
    // An empty optional does not equal false, so this also fails if the cell is not a boolean at
    // all.
    EXPECT_EQ(array.cell(3).read_bool(), false);

    // Cells left empty stay empty.
    const XlfOper blank = read(matrix_result(CellMatrix(1, 3), version()));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(blank.cell(i).is_nil());
}

TEST_P(Results, AMatrixWithoutCellsIsAValueError) {
    for (const CellMatrix& m : {CellMatrix(0, 3), CellMatrix(3, 0), CellMatrix(0, 0)}) {
        // Read raw, as the check is on the type word itself. The pointer is dereferenced as an
        // XLOPER12 only for version 12 and is recast to the smaller layout otherwise.
        const auto* op = static_cast<const xl::XLOPER12*>(matrix_result(m, version()));
        if (version() == 12) {
            EXPECT_EQ(op->xltype, xl::xltypeErr);
            EXPECT_EQ(op->val.err, xl::xlerrValue);
        } else {
            const auto* op4 = reinterpret_cast<const xl::XLOPER*>(op);
            EXPECT_EQ(op4->xltype, xl::xltypeErr);
            EXPECT_EQ(op4->val.err, xl::xlerrValue);
        }
    }
}

TEST(TempArena, BlocksAreAlignedApartAndAllGoAtOnce) {
    TempArena arena;
    std::vector<unsigned char*> blocks;
    // The sizes include nothing at all, a single byte, a pair one byte apart at 4096, and blocks
    // much larger than their neighbours.
    const std::vector<std::size_t> sizes = {0, 1, 4096, 4097, 16384, 70000, 8};
    for (std::size_t bytes : sizes) {
        auto* p = static_cast<unsigned char*>(arena.allocate(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        // Each block is filled with the low byte of its size, e.g. 70000 gives 112 and 8 gives 8.
        for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(bytes);
        blocks.push_back(p);
    }
    // Checked only after every block is written, so that a later block overlapping an earlier one
    // is noticed.
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        for (std::size_t i = 0; i < sizes[k]; ++i) ASSERT_EQ(blocks[k][i], static_cast<unsigned char>(sizes[k]));
    }
    // A lower bound, as the arena may count more than was asked for.
    EXPECT_GE(arena.in_use(), 4096u + 4097u + 16384u + 70000u + 8u);
    // From here on the pointers in blocks are dead and must not be read.
    arena.clear();
    EXPECT_EQ(arena.in_use(), 0u);
    // The arena serves again after a clear.
    auto* again = static_cast<unsigned char*>(arena.allocate(100));
    // Writes the last byte of the new block, not just its start.
    again[99] = 1;
    EXPECT_GE(arena.in_use(), 100u);
}

}  // namespace
