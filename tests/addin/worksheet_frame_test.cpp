// The worksheet frame's catch list, run without Excel: the kit then builds
// version-4 values, which this test reads back.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "addin/worksheet_frame.h"

using namespace KORVEL;
using namespace KORVEL::xlkit;

namespace {

// Runs worksheet_frame on small bodies and inspects the cell value it hands back. A body either
// returns text or throws, and the thrown type decides the result: a null pointer, a string, an
// array or an error value. The helpers throw a chosen value inside a frame and unpack a string
// result, checking its type tag first.
std::string text_of(LPXLFOPER result) {
    const auto* op = static_cast<const xl::XLOPER*>(result);
    EXPECT_EQ(op->xltype & xl::xltypeMask, xl::xltypeStr);
    // A version-4 string is a length byte followed by the characters. Read as signed char, a
    // length such as 254 would turn negative.
    const auto* chars = reinterpret_cast<const unsigned char*>(op->val.str);
    return std::string(reinterpret_cast<const char*>(chars + 1), chars[0]);
}

// Thrown is taken by value, so a string literal arrives as const char* and is thrown as that type.
// The null argument is there only to give the body its one parameter.
template <class Thrown>
LPXLFOPER frame_throwing(Thrown thrown) {
    return worksheet_frame([&](const XlfOper&) -> std::string { throw thrown; }, static_cast<LPXLFOPER>(nullptr));
}

}  // namespace

TEST(Frame, EachThrownKindBecomesItsCellValue) {
    EXPECT_EQ(frame_throwing(XlfException()), nullptr);
    EXPECT_EQ(frame_throwing(XlfExceptionUncalculated()), nullptr);
    EXPECT_EQ(frame_throwing(XlfExceptionAbort()), nullptr);
    EXPECT_EQ(frame_throwing(XlfExceptionStackOverflow()), nullptr);
    // Standard exceptions show their what() text; thrown strings, further down, are shown as they
    // are.
    EXPECT_EQ(text_of(frame_throwing(std::runtime_error("command failed"))), "command failed");
    EXPECT_EQ(text_of(frame_throwing(std::bad_alloc())), "std::bad_alloc");
    EXPECT_EQ(text_of(frame_throwing(std::string("#Err: no handle"))), "#Err: no handle");
    EXPECT_EQ(text_of(frame_throwing("#Err: vec1 not the same size as vec2")), "#Err: vec1 not the same size as vec2");

    CellMatrix matrix(1, 2);
    matrix(0, 0) = 1.5;
    matrix(0, 1) = std::string("x");
    const auto* array = static_cast<const xl::XLOPER*>(frame_throwing(matrix));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->xltype & xl::xltypeMask, xl::xltypeMulti);
    EXPECT_EQ(array->val.array.rows, 1);
    EXPECT_EQ(array->val.array.columns, 2);
    EXPECT_EQ(array->val.array.lparray[0].val.num, 1.5);

    // An int matches none of the kinds above, so it ends as the #VALUE! error and does not escape
    // the frame.
    const auto* error = static_cast<const xl::XLOPER*>(frame_throwing(42));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->xltype & xl::xltypeMask, xl::xltypeErr);
    EXPECT_EQ(error->val.err, xl::xlerrValue);
}

TEST(Frame, BodyGetsItsArgumentsInOrderAndItsTextIsTheResult) {
    std::vector<const void*> seen;
    // The two ints only lend distinct addresses. The body compares pointers and never reads them
    // as cell values.
    int a = 1, b = 2;
    LPXLFOPER result = worksheet_frame(
        [&](const XlfOper& first, const XlfOper& second) {
            seen = {first.get(), second.get()};
            return std::string("Plot@C5_896@1");
        },
        static_cast<LPXLFOPER>(&a), static_cast<LPXLFOPER>(&b));
    EXPECT_EQ(text_of(result), "Plot@C5_896@1");
    EXPECT_EQ(seen, (std::vector<const void*>{&a, &b}));
}

TEST(Frame, ResultTextIsCutTo254BytesUnderVersion4) {
    // 300 characters also exceed what the single length byte could count, which is 255 at most.
    const std::string long_text(300, 'x');
    EXPECT_EQ(text_of(worksheet_frame([&]() { return long_text; })), std::string(254, 'x'));
}
