#include <gtest/gtest.h>

#include <stdexcept>

#include "xlkit/xlf_func_desc.h"

using namespace KORVEL::xlkit;

namespace {
XlfFuncDesc two_args(bool is_volatile = false, bool thread_safe = false) {
    return XlfFuncDesc("xlF", "F", "does f", "Cat", {{"a", "help a"}, {"b", "help b"}}, is_volatile, thread_safe);
}

XlfRegistration first{XlfFuncDesc("xlFirst", "First", "", "Cat", {})};
XlfRegistration second{two_args()};
}  // namespace

TEST(XlfFuncDesc, TypeTextHasOneValueLetterForTheResultAndEachArgument) {
    EXPECT_EQ(two_args().type_text(12), "QQQ");
    EXPECT_EQ(two_args().type_text(4), "PPP");
    EXPECT_EQ(two_args(true).type_text(12), "QQQ!");
    EXPECT_EQ(two_args(false, true).type_text(12), "QQQ$");
    EXPECT_EQ(two_args(false, true).type_text(4), "PPP") << "version 4 knows no thread-safe mark";
    EXPECT_EQ(XlfFuncDesc("xlG", "G", "", "", {}).type_text(12), "Q");
    EXPECT_THROW(XlfFuncDesc("xlH", "H", "", "", {{"x", "", "double"}}).type_text(12), std::invalid_argument);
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
    EXPECT_EQ(list[1].arguments()[1].type, "XLF_OPER");
}
