// A host that knows only Excel's ABI loads the INSTALLED libkorvel.so (path
// in KORVEL_INSTALLED_LIBRARY) and gets the registration, handles, versions
// and error texts. This executable links no Korvel code; gnuplot is the
// system's own. Run by installed_addin.cmake after `cmake --install`.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/host.h"
#include "tests/support/expected_registration.h"

using namespace korvel_test;
using xlhost::Caller;
using xlhost::Host;
using xlhost::Mode;
using xlhost::Value;

namespace {

// An unset variable becomes an empty string, which the test rejects before it builds a Host.
std::string installed_library() {
    const char* path = std::getenv("KORVEL_INSTALLED_LIBRARY");
    return path ? path : "";
}

// Anything but text is put in angle brackets, so a number or an Excel error can't pass for the
// plain text a check expects.
std::string shown(const Value& v) { return v.kind() == Value::Kind::text ? v.text_value() : "<" + v.describe() + ">"; }

class Installed : public ::testing::TestWithParam<Mode> {};

}  // namespace

TEST_P(Installed, RegistersHandsOutHandlesAndReportsErrors) {
    const std::string library = installed_library();
    ASSERT_FALSE(library.empty()) << "set KORVEL_INSTALLED_LIBRARY to the installed libkorvel.so";
    Host host(library, GetParam());
    ASSERT_EQ(host.auto_open(), 1);
    expect_registration(host, library);

    auto call = [&](const std::string& f, const std::vector<Value>& args = {}) { return shown(host.call(f, args)); };
    const Value none = Value::missing();
    // Row and column count from 0, so (4, 2) is C5. The sheet id is 305419896 in decimal, and its
    // last three digits are the 896 seen in the handles.
    host.set_caller(Caller::cell(0x12345678, 4, 2));  // C5
    EXPECT_EQ(call("PlotCreate"), "Plot@C5_896@0");
    // The name changes but the cell does not, so the version goes on from 0 to 1. Each successful
    // call below raises it by one in the same way.
    EXPECT_EQ(call("PlotCreate", {Value::text("Chart")}), "Chart@C5_896@1");
    EXPECT_EQ(call("PlotCommand", {Value::text("Plot@C5_896@0"), Value::text("set grid")}), "Plot@C5_896@2");
    EXPECT_EQ(call("PlotCommand_arrow", {Value::text("Plot@C5_896@2"), Value::number(2.9)}), "Plot@C5_896@3");
    EXPECT_EQ(call("PlotCommand_label", {Value::text("Plot@C5_896@3"), none, Value::number(5)}), "Plot@C5_896@4");
    // Inline data that no plot '-' waits for is refused; with one, it goes.
    EXPECT_EQ(call("PlotVec", {Value::text("Plot@C5_896@4"), none, Value::number_column({1, 2, 3})}),
              "#Err: no plot '-' is waiting for this data");
    // Still passes version 4 and gets 5: the refused PlotVec before it did not raise the version.
    EXPECT_EQ(call("PlotCommand", {Value::text("Plot@C5_896@4"), Value::text("plot '-'")}), "Plot@C5_896@5");
    EXPECT_EQ(call("PlotVec", {Value::text("Plot@C5_896@5"), none, Value::number_column({1, 2, 3})}), "Plot@C5_896@6");
    // Column 27 counted from 0 is the 28th, AB, and row 11 is 12. Another cell starts its own
    // count at 0.
    host.set_caller(Caller::cell(0x12345678, 11, 27));  // AB12
    EXPECT_EQ(call("PlotCreate"), "Plot@AB12_896@0");
    host.set_caller(Caller::vba());
    EXPECT_EQ(call("PlotCreate"), "Plot@@VBA_0_0@0");
    EXPECT_EQ(call("PlotPermanent", {Value::text("Plot@@VBA_0_0@0")}), "Plot@VBA_1@0");
    EXPECT_EQ(call("PlotPermanent", {Value::text("Plot@nokey@0")}),
              "#Err: Plot does not exist for handle: Plot@nokey@0");
    // The version in the handle is out of date, as this plot had reached 6, yet the plot is found.
    // It moves to a new key, so C5_896 no longer exists for the error cases below.
    EXPECT_EQ(call("PlotPermanent", {Value::text("Plot@C5_896@0"), Value::text("Moved")}), "Moved@VBA_2@0");

    // These rows rely on the moves above: Plot@C5_896@0 must be gone and Moved@VBA_2@0 must exist.
    // The wording for an unknown handle differs by function.
    const struct {
        const char* function;
        std::vector<Value> args;
        const char* shows;
    } errors[] = {
        {"PlotCommand", {}, "#Err: no handle"},
        {"PlotCommand", {Value::text("Plot@x"), Value::text("set grid")}, "#Err: not correct format: Plot@x"},
        {"PlotCommand",
         {Value::text("Plot@x@y"), Value::text("set grid")},
         "#Err: can't find version in handle: Plot@x@y"},
        {"PlotCurrentDir", {Value::text("Plot@C5_896@0")}, "#Err: can't find Plot: Plot@C5_896@0"},
        {"PlotCommand_arrow", {Value::text("Plot@C5_896@0")}, "#Err: can't find handle: Plot@C5_896@0"},
        {"PlotCommand_label", {Value::text("Moved@VBA_2@0")}, "#Err: no label"},
        {"PlotVec",
         {Value::text("Moved@VBA_2@0"), none, Value::number_column({1, 2}), Value::number_column({1})},
         "#Err: vec1 not the same size as vec2"},
        {"PlotVec", {Value::text("Moved@VBA_2@0"), none, Value::numbers_array(2, 2, {1, 2, 3, 4})}, "command failed"},
        {"PlotPermanent", {}, "#Err: enter handle"},
        {"PlotRemove", {Value::number(5)}, "#Err: not correct format: 5"},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(call(e.function, e.args), e.shows) << e.function;
    }
    // The version goes from 0 to 1 here, which also shows that the failed calls on this plot left
    // it alone. An empty command still counts as a successful call.
    EXPECT_EQ(call("PlotCommand", {Value::text("Moved@VBA_2@0"), Value::text("")}), "Moved@VBA_2@1");
    // Removal accepts the older version 0 although the plot is now at 1, and the answer repeats
    // the handle as it was passed.
    EXPECT_EQ(call("PlotRemove", {Value::text("Moved@VBA_2@0")}), "Moved@VBA_2@0 removed");
    EXPECT_EQ(call("PlotRemove", {Value::text("Plot@VBA_1@0")}), "Plot@VBA_1@0 removed");

    // While the function wizard is open, PlotCreate answers with a fixed text instead of a handle.
    // The flag is cleared again so that the next calls run normally.
    host.set_wizard_open(true);
    EXPECT_EQ(call("PlotCreate"), "Called from wizard");
    host.set_wizard_open(false);

    // Results are cut to 254 bytes under version 4 only.
    const std::string long_handle(240, 'h');
    // The prefix has 26 characters, so the whole text has 266 and passes the limit of 254; version
    // 4 loses the last 12.
    const std::string full = "#Err: not correct format: " + long_handle;
    EXPECT_EQ(call("PlotCommand", {Value::text(long_handle), Value::text("")}),
              GetParam() == Mode::excel4 ? full.substr(0, 254) : full);
    EXPECT_EQ(host.auto_close(), 1);
    host.check();
    // Read after auto_close, so what the add-in gives back while closing is counted too.
    EXPECT_EQ(host.outstanding(), 0u);
}

// Runs the whole test once for each interface, with mode_name supplying the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Interfaces, Installed, ::testing::Values(Mode::excel12, Mode::excel4), mode_name);
