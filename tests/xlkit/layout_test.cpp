// Our declarations against Excel's memory layout. The expected column is
// picked by target, so the same test checks win32 and win64 builds.
#include <gtest/gtest.h>

#include <cstddef>

#include "xlkit/xl_types.h"

namespace {

struct Layout {
    std::size_t oper_size, oper_type_at, oper12_size, oper12_type_at;
};

constexpr Layout expected() {
#if defined(_WIN32) && !defined(_WIN64)
    // The type of the small value sits at 8 and takes 2 bytes; alignment to 8 rounds the 10 bytes
    // up to 16.
    return {16, 8, 32, 24};  // 32-bit Windows
#else
    // Here the type starts at 16, and 18 bytes round up to 24. The version-12 value is the same on
    // both targets: 24 + 4 = 28, rounded up to 32.
    return {24, 16, 32, 24};  // 64-bit Windows and Linux x86_64
#endif
}

}  // namespace

TEST(XlLayout, ValuesHaveExcelsSizeAndTypeOffset) {
    EXPECT_EQ(sizeof(xl::XLOPER), expected().oper_size);
    EXPECT_EQ(offsetof(xl::XLOPER, xltype), expected().oper_type_at);
    EXPECT_EQ(sizeof(xl::XLOPER12), expected().oper12_size);
    EXPECT_EQ(offsetof(xl::XLOPER12, xltype), expected().oper12_type_at);
    EXPECT_EQ(sizeof(xl::XLOPER::xltype), 2u);
    EXPECT_EQ(sizeof(xl::XLOPER12::xltype), 4u);
}

TEST(XlLayout, FixedWidthMembers) {
    EXPECT_EQ(sizeof(xl::XCHAR), 2u);
    EXPECT_EQ(sizeof(xl::IDSHEET), sizeof(void*));
    EXPECT_EQ(sizeof(xl::XLREF), 6u);
    EXPECT_EQ(sizeof(xl::XLREF12), 16u);
    // The references follow the count with no padding between them: a 2-byte count here, a 4-byte
    // one in version 12.
    EXPECT_EQ(offsetof(xl::XLMREF, reftbl), 2u);
    EXPECT_EQ(offsetof(xl::XLMREF12, reftbl), 4u);
    // sizeof never reads these objects; they only give a short way to name the nested members.
    xl::XLOPER op{};
    xl::XLOPER12 op12{};
    EXPECT_EQ(sizeof(op.val.xbool), 2u);
    EXPECT_EQ(sizeof(op12.val.xbool), 4u);
    EXPECT_EQ(sizeof(op.val.err), 2u);
    EXPECT_EQ(sizeof(op12.val.err), 4u);
    EXPECT_EQ(sizeof(op.val.array.rows), 2u);
    EXPECT_EQ(sizeof(op12.val.array.rows), 4u);
    EXPECT_EQ(sizeof(op12.val.bigdata.cbData), 4u);
    EXPECT_EQ(sizeof(op.val.sref.ref), 6u);
}

TEST(XlLayout, Constants) {
    EXPECT_EQ(xl::xltypeBigData, 0x0802u);
    EXPECT_EQ(xl::xlFree, 0x4000);
    EXPECT_EQ(xl::xlCoerce, 0x4002);
    EXPECT_EQ(xl::xlGetName, 0x4009);
    // Masking must drop the flag for memory owned by Excel yet keep the type bits, so a flagged
    // text still compares equal to xltypeStr.
    EXPECT_EQ(xl::xltypeMask & xl::xlbitXLFree, 0u);
    EXPECT_EQ(xl::xltypeMask & xl::xltypeStr, xl::xltypeStr);
}
