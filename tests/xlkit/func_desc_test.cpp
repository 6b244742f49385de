/*
 * Checks the type and argument texts built from a function description, and that static
 * registrations reach the shared list in order.
 */
#include <gtest/gtest.h>

#include "xlkit/xlf_func_desc.h"

using namespace KORVEL::xlkit;

namespace {
XlfFuncDesc two_args() { return XlfFuncDesc("xlF", "F", "does f", "Cat", {{"a", "help a"}, {"b", "help b"}}); }

// Objects of one source file are initialized in the order they are declared, which fixes the order
// tested below. A further registration linked into this program would break the count of 2.
XlfRegistration first{XlfFuncDesc("xlFirst", "First", "", "Cat", {})};
XlfRegistration second{two_args()};
}  // namespace

TEST(XlfFuncDesc, TypeTextHasOneValueLetterForTheResultAndEachArgument) {
    // Two arguments and the result make three letters, Q for version 12 and P for version 4.
    EXPECT_EQ(two_args().type_text(12), "QQQ");
    EXPECT_EQ(two_args().type_text(4), "PPP");
    EXPECT_EQ(XlfFuncDesc("xlG", "G", "", "", {}).type_text(12), "Q");
    EXPECT_EQ(XlfFuncDesc("xlG", "G", "", "", {}).type_text(4), "P");
}

TEST(XlfFuncDesc, ArgumentTextJoinsTheNames) {
    EXPECT_EQ(two_args().argument_text(), "a, b");
    EXPECT_EQ(two_args().argument_count(), 2u);
    EXPECT_EQ(XlfFuncDesc("xlG", "G", "", "", {}).argument_text(), "");
}

TEST(XlfFuncDesc, StaticRegistrationsKeepTheirOrder) {
    const auto& list = xlf_registration_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].excel_name(), "First");
    EXPECT_EQ(list[1].excel_name(), "F");
    EXPECT_EQ(list[1].arguments()[1].help, "help b");
}
