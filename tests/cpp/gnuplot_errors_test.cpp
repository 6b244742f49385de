// The rule that tells gnuplot's errors from its other output, on the very
// messages a real gnuplot writes for a table of commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/gnuplot_errors.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

// What gnuplot writes on its error output for the script.
std::string gnuplot_output_of(const std::string& script) {
    korvel_test::TempFolder folder;
    const std::string path = folder.folder() + "script.gp";
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), out);
        std::fclose(out);
    }
    const std::string errors = folder.folder() + "errors.txt";
    const std::string command = "gnuplot < '" + path + "' > /dev/null 2> '" + errors + "'";
    (void)std::system(command.c_str());
    return korvel_test::read_file(errors);
}

TEST(GnuplotErrors, ErrorsAreToldFromWarningsAndPrintedText) {
    struct Case {
        const char* script;
        const char* error;  // check's text holds this; null: no error
    };
    const std::vector<Case> cases = {
        {"set gird\n", "unrecognized option - see 'help set'. (in: set gird)"},
        {"a = 1\nprint 1+\n", "invalid expression"},
        {"printerr 'line of text'\n", nullptr},
        {"set terminal dumb\nset output '/dev/null'\nplot 'no such file', x\n", nullptr},
        {"set terminal dumb\nset output '/dev/null'\nplot 'no such file'\n", "No data in plot"},
        {"printerr 'first'\nset samples 1\n", "sampling rate must be > 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string output = gnuplot_output_of(c.script);
        const std::optional<std::string> error = KORVEL::first_gnuplot_error(output);
        if (c.error == nullptr) {
            EXPECT_EQ(error, std::nullopt) << output;
            continue;
        }
        ASSERT_TRUE(error) << output;
        EXPECT_EQ(error->rfind("gnuplot: line ", 0), 0u) << *error;
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
}

// Errors in a loaded file carry the file's name before "line N:".
TEST(GnuplotErrors, AnErrorInALoadedFileIsFound) {
    korvel_test::TempFolder folder;
    const std::string inner = folder.folder() + "inner.gp";
    if (std::FILE* out = std::fopen(inner.c_str(), "w")) {
        std::fputs("x = 1\nset gird\n", out);
        std::fclose(out);
    }
    const std::string output = gnuplot_output_of("load '" + inner + "'\n");
    const std::optional<std::string> error = KORVEL::first_gnuplot_error(output);
    ASSERT_TRUE(error) << output;
    EXPECT_NE(error->find("inner.gp\" line 2: unrecognized option"), std::string::npos) << *error;
}

}  // namespace
