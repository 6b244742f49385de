/*
 * Compares the registrations a host has recorded with a fixed table, position by position, so a
 * missing, extra or reordered function fails just as a wrong text does. The length of each row's
 * argument help also sets the expected type text and total argument count, so one list drives
 * three checks. The host's mode changes only the expected type letter. A fatal mismatch returns
 * from the check alone; the calling test runs on unless it tests for fatal failures itself.
 */
#ifndef KORVEL_TESTS_SUPPORT_EXPECTED_REGISTRATION_H
#define KORVEL_TESTS_SUPPORT_EXPECTED_REGISTRATION_H

// What Excel must receive for each of the nine functions, in order, written
// out independently of the add-in's own table; and the check of one host's
// registration record against it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace korvel_test {

struct ExpectedFunction {
    const char* procedure;
    const char* function_text;
    const char* argument_text;
    const char* description;
    // One entry per name in argument_text, in the same order; an entry added or dropped here also
    // changes the expected type text and argument count.
    std::vector<const char*> argument_help;
};

inline const std::vector<ExpectedFunction>& expected_functions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Row order matters, because rows are matched by index.
    static const std::vector<ExpectedFunction> table = {
        {"xlPlotCreate",
         "PlotCreate",
         "name, keep, width, height, force",
         "Create gnuplot object",
         {"name of the plot [Plot]", "keep adtef close Excel [false]", "[300]", "[200]",
          "force creation of a Plot even if one already exist [false]"}},
        {"xlPlotPermanent",
         "PlotPermanent",
         "handle, Name",
         "Replace temporary key by permanent",
         {"Plot handle", "New name [same as current]"}},
        {"xlPlotRemove", "PlotRemove", "handle", "Remove handle fom memory", {"Plot handle"}},
        {"xlPlotCurrentDir", "PlotCurrentDir", "handle", "Plot currentdir", {"Plot handle [Optional]"}},
        {"xlPlotCommand",
         "PlotCommand",
         "handle, Command",
         "Plot command",
         {"Plot handle [Optional]", "Command gnuplot"}},
        {"xlPlotCommand_arrow",
         "PlotCommand_arrow",
         "handle, N, Style",
         "Plot arrow from mouse click 5",
         {"Plot handle [Optional]", "number of the arrow [-1]", "arrow style []"}},
        {"xlPlotCommand_label",
         "PlotCommand_label",
         "handle, N, Label, Style",
         "Plot label from mouse click 5",
         {"Plot handle [Optional]", "number of the label [-1]", "Label to display", "arrow style []"}},
        {"xlPlotVec",
         "PlotVec",
         "handle, file, Vec1, Vec2, Vec3, Vec4, Vec5, Vec6",
         "Plot vectors or save on file",
         {"Plot handle [Optional]", "if present,save on file []", "Vector of double", "Vector of double []",
          "Vector of double []", "Vector of double []", "Vector of double []", "Vector of double []"}},
        {"xlPlotMessages",
         "PlotMessages",
         "handle",
         "gnuplot messages since the last call",
         {"Plot handle [Optional]"}},
    };
    return table;
}

// Checks the host's record of xlfRegister calls: exactly the nine functions
// in order, each as a worksheet function of value letters only, and after the
// last argument's help one more, empty, so that Excel's function wizard shows
// that help whole.
inline void expect_registration(const xlhost::Host& host, const std::string& module) {
    // In Excel's type text, Q is an XLOPER12 passed by value and P the older XLOPER.
    const char letter = host.mode() == xlhost::Mode::excel12 ? 'Q' : 'P';
    const std::vector<xlhost::Registration>& record = host.registrations();
    // Fatal, because the loop indexes both lists with the same i.
    ASSERT_EQ(record.size(), expected_functions().size());
    for (std::size_t i = 0; i < record.size(); ++i) {
        const ExpectedFunction& want = expected_functions()[i];
        const xlhost::Registration& got = record[i];
        SCOPED_TRACE(want.procedure);
        EXPECT_TRUE(got.accepted);
        EXPECT_EQ(got.module(), module);
        EXPECT_EQ(got.procedure(), want.procedure);
        // One letter for the result plus one per argument: PlotCreate has five arguments, so six
        // letters. A modifier such as ! (volatile) would fail the comparison.
        EXPECT_EQ(got.type_text(), std::string(want.argument_help.size() + 1, letter));
        EXPECT_EQ(got.function_text(), want.function_text);
        EXPECT_EQ(got.argument_text(), want.argument_text);
        EXPECT_EQ(got.macro_type(), 1.0);
        EXPECT_EQ(got.category(), "Korvel");
        EXPECT_EQ(got.shortcut(), "");
        EXPECT_EQ(got.help_topic(), "");
        EXPECT_EQ(got.function_help(), want.description);
        // Fatal too, since the loop below reads the recorded help by index.
        ASSERT_EQ(got.argument_help_count(), want.argument_help.size());
        for (std::size_t a = 0; a < want.argument_help.size(); ++a) {
            EXPECT_EQ(got.argument_help(a), want.argument_help[a]);
        }
        EXPECT_EQ(got.help_after_arguments(), std::vector<std::string>{""});
        // Ten arguments, from module to function help, come before the argument help. PlotVec has
        // eight arguments, so 10 + 8 + 1 = 19.
        EXPECT_EQ(got.args.size(), 10 + want.argument_help.size() + 1);
    }
}

// Names the instances of a parameterized test. GoogleTest needs these names unique, and every mode
// but excel12 yields "Excel4".
inline std::string mode_name(const ::testing::TestParamInfo<xlhost::Mode>& info) {
    return info.param == xlhost::Mode::excel12 ? "Excel12" : "Excel4";
}

}  // namespace korvel_test

#endif
