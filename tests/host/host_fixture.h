#ifndef KORVEL_TESTS_HOST_HOST_FIXTURE_H
#define KORVEL_TESTS_HOST_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

// The toy add-in, loaded in the emulator under the mode of the test's
// parameter; not yet opened.
class ToyHost : public ::testing::TestWithParam<xlhost::Mode> {
protected:
    void SetUp() override { host = std::make_unique<xlhost::Host>(TOY_ADDIN, GetParam()); }
    void open() { ASSERT_EQ(host->auto_open(), 1); }
    bool v12() const { return GetParam() == xlhost::Mode::excel12; }

    xlhost::Value call(const std::string& name, const std::vector<xlhost::Value>& args = {}) {
        return host->call(name, args);
    }

    std::unique_ptr<xlhost::Host> host;
};

inline std::string mode_name(const ::testing::TestParamInfo<xlhost::Mode>& info) {
    return info.param == xlhost::Mode::excel12 ? "Excel12" : "Excel4";
}

// Each test executable runs one mode (see CMakeLists.txt).
#define INSTANTIATE_MODE(suite) INSTANTIATE_TEST_SUITE_P(Mode, suite, ::testing::Values(XLHOST_TEST_MODE), mode_name)

// A 1 x 1 array, as a one-cell matrix result shows.
inline xlhost::Value one_cell(xlhost::Value v) { return xlhost::Value::array(1, 1, {std::move(v)}); }

#endif
