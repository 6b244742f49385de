#ifndef KORVEL_TESTS_WINDOWS_ADDIN_FIXTURE_H
#define KORVEL_TESTS_WINDOWS_ADDIN_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/windows_support.h"
#include "tests/support/workbook.h"
#include "xlkit/xl_types.h"

namespace korvel_win {

// The built XLL loaded (LoadLibrary) and opened by the host emulator under
// the mode of the test's parameter, with the stand-in as its gnuplot and a
// scratch folder as its temporary folder.
class AddinTest : public ::testing::TestWithParam<xlhost::Mode> {
protected:
    void SetUp() override {
        korvel_test::BookSetup setup;
        setup.mode = GetParam();
        setup.library = xll_path();
        setup.folder = &scratch_;
        setup.standin = true;
        setup.standin_variables = "answer=\"forty two\"\n";
        book = std::make_unique<korvel_test::Workbook>(setup);
        ASSERT_EQ(book->opened(), 1);
    }
    void TearDown() override { book.reset(); }  // unloads the XLL: its plots close

    // The XLL to load, as UTF-8.
    virtual std::string xll_path() const { return KORVEL_XLL_PATH; }

    bool v12() const { return GetParam() == xlhost::Mode::excel12; }
    xlhost::Host& host() { return book->host(); }
    const TempFolder& scratch() const { return scratch_; }
    const StandinProgram& standin() const { return book->standin(); }

    void set_text(const char* symbol, const std::string& text) { book->set_text(symbol, text); }

    std::string text_of(const xlhost::Value& v) {
        EXPECT_EQ(v.kind(), xlhost::Value::Kind::text) << v.describe();
        return v.text_value();
    }
    std::string call_text(const std::string& name, const std::vector<xlhost::Value>& args = {}) {
        return text_of(host().call(name, args));
    }

    // Ends every plot by unloading the XLL; the stand-in's log is then complete.
    void unload() { book->unload(); }

    TempFolder scratch_;
    std::unique_ptr<korvel_test::Workbook> book;
};

inline std::string mode_name(const ::testing::TestParamInfo<xlhost::Mode>& info) {
    return info.param == xlhost::Mode::excel12 ? "Excel12" : "Excel4";
}

#define KORVEL_BOTH_MODES(suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Mode, suite, ::testing::Values(xlhost::Mode::excel12, xlhost::Mode::excel4), \
                             korvel_win::mode_name)

}  // namespace korvel_win

#endif
