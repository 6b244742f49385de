// Opening the add-in registers the nine functions under either interface;
// closing it keeps the plots.
#include <gtest/gtest.h>

#include "tests/support/expected_registration.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

// Opens and closes the add-in in the emulated host and compares what it registered with the
// expected list, once per interface. The open returns 1 even when a single registration is
// refused, but 0 when the add-in's own path cannot be had. Tests that inject a failure use the
// host directly, since the failure has to be armed before auto_open runs.
class Registration : public ::testing::TestWithParam<Mode> {};

TEST_P(Registration, NineFunctionsInOrder) {
    Workbook book(GetParam(), true);
    EXPECT_EQ(book.opened(), 1);
    expect_registration(book.host(), KORVEL_LIBRARY_PATH);
    book.host().check();
    EXPECT_EQ(book.host().outstanding(), 0u);
}

TEST_P(Registration, ReopeningRegistersAgainAndPlotsOutliveTheClose) {
    Workbook book(GetParam(), true);
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    EXPECT_EQ(book.host().auto_close(), 1);
    EXPECT_EQ(book.host().auto_open(), 1);
    // The host's list keeps the first opening's entries, so the second opening doubles it.
    EXPECT_EQ(book.host().registrations().size(), 2 * expected_functions().size());
    // The handle was made before the close; version 0 moving to 1 shows it is the same plot and
    // not a new one.
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@0"), t("set grid")}), "Plot@C5_896@1");
}

TEST_P(Registration, AFunctionExcelRefusesDoesNotStopTheOthers) {
    xlhost::Host host(KORVEL_LIBRARY_PATH, GetParam());
    host.fail_next(149, 32);  // Excel refuses the first registration
    EXPECT_EQ(host.auto_open(), 1);
    // The refused call is not carried out; the eight after it are.
    EXPECT_EQ(host.callback_count(149), expected_functions().size());
    ASSERT_EQ(host.registrations().size(), expected_functions().size() - 1);
    for (std::size_t i = 0; i < host.registrations().size(); ++i) {
        // The first function is missing from the list, so entry i is expected function i + 1.
        EXPECT_EQ(host.registrations()[i].procedure(), expected_functions()[i + 1].procedure);
        EXPECT_TRUE(host.registrations()[i].accepted);
    }
}

TEST_P(Registration, OpeningFailsWithoutTheAddinsPath) {
    xlhost::Host host(KORVEL_LIBRARY_PATH, GetParam());
    host.fail_next(0x4009, 32);  // xlGetName
    EXPECT_EQ(host.auto_open(), 0);
    // Without the path nothing is even tried: the list holds no entry, refused or accepted.
    EXPECT_TRUE(host.registrations().empty());
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Registration, ::testing::Values(Mode::excel12, Mode::excel4), mode_name);
