// Every kind of value a cell can hold, in every argument of every function:
// the cell shows the text the argument rules give (an error text, the kit's
// "command failed", or the function's normal result), the host sees no
// breach, and the plot's version moves only on success. The expected outcome
// of each row is worked out from the argument rules, not recorded.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "tests/support/expected_registration.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

// One kind of cell value and what the kit's conversions make of it under the
// emulator's coercion; nullopt where the conversion fails.
struct Sample {
    std::string label;
    Value value;
    bool absent = false;
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<bool> flag;
    std::optional<std::vector<double>> column;
};

std::vector<Sample> samples(Mode mode) {
    // The largest column and text each interface can carry.
    const std::size_t rows = mode == Mode::excel12 ? 1048576 : 65535;
    const std::size_t length = mode == Mode::excel12 ? 32767 : 255;
    std::vector<double> many(rows);
    for (std::size_t i = 0; i < rows; ++i) many[i] = static_cast<double>(i);
    const std::vector<double> one_two_three{1, 2, 3};
    const std::string long_text(length, 'x');
    const double gap = std::numeric_limits<double>::quiet_NaN();  // no value, for the Vec arguments
    return {
        {"number", n(2.5), false, "2.5", 2.5, true, std::vector<double>{2.5}},
        {"negative number", n(-3.75), false, "-3.75", -3.75, true, std::vector<double>{-3.75}},
        {"numeric text", t("12"), false, "12", 12, true, std::vector<double>{12}},
        {"text", t("abc"), false, "abc", std::nullopt, std::nullopt, std::nullopt},
        {"empty text", t(""), false, "", std::nullopt, std::nullopt, std::nullopt},
        {"TRUE", b(true), false, "TRUE", 1, true, std::vector<double>{1}},
        {"FALSE", b(false), false, "FALSE", 0, false, std::vector<double>{0}},
        {"#N/A", Value::error(42), false, std::nullopt, std::nullopt, std::nullopt, std::vector<double>{gap}},
        {"#DIV/0!", Value::error(7), false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"empty cell", empty_cell(), true, "", 0, false, std::vector<double>{}},
        {"omitted", omitted(), true, "", 0, false, std::vector<double>{}},
        {"row", Value::row({n(1), n(2), n(3)}), false, "1", 1, true, one_two_three},
        {"column", Value::column({n(1), n(2), n(3)}), false, "1", 1, true, one_two_three},
        {"block", Value::numbers_array(2, 2, {1, 2, 3, 4}), false, "1", 1, true, std::nullopt},
        {"row with a text", Value::row({n(1), t("x"), n(3)}), false, "1", 1, true, std::nullopt},
        {"column with gaps", Value::column({n(1), empty_cell(), Value::error(42)}), false, "1", 1, true,
         std::vector<double>{1, gap, gap}},
        {"column with #DIV/0!", Value::column({n(1), Value::error(7), n(3)}), false, "1", 1, true, std::nullopt},
        {"column of " + std::to_string(rows), Value::number_column(many), false, "0", 0, false, many},
        {"text of " + std::to_string(length), t(long_text), false, long_text, std::nullopt, std::nullopt, std::nullopt},
    };
}

enum class Role { handle, text, flag, whole, command, label, column };

struct Argument {
    Role role;
    std::string absent = {};  // handle, label: the error text; text: the default
};

struct Function {
    std::string name;
    std::vector<Argument> arguments;
};

const std::vector<Function>& functions() {
    static const std::vector<Function> all = {
        {"PlotCreate", {{Role::text, "Plot"}, {Role::flag}, {Role::whole}, {Role::whole}, {Role::flag}}},
        {"PlotPermanent", {{Role::handle, "#Err: enter handle"}, {Role::text, ""}}},
        {"PlotRemove", {{Role::handle, "#Err: enter handle"}}},
        {"PlotCurrentDir", {{Role::handle, "#Err: no handle"}}},
        {"PlotCommand", {{Role::handle, "#Err: no handle"}, {Role::command}}},
        {"PlotCommand_arrow", {{Role::handle, "#Err: no handle"}, {Role::whole}, {Role::text, ""}}},
        {"PlotCommand_label",
         {{Role::handle, "#Err: no handle"}, {Role::whole}, {Role::label, "#Err: no label"}, {Role::text, ""}}},
        {"PlotVec",
         {{Role::handle, "#Err: no handle"},
          {Role::text, ""},
          {Role::column},
          {Role::column},
          {Role::column},
          {Role::column},
          {Role::column},
          {Role::column}}},
    };
    return all;
}

const std::string base_handle = "Plot@C5_896@0";

// The well-formed value each argument takes when another one is under test.
Value base_value(const Argument& argument, std::size_t index) {
    switch (argument.role) {
        case Role::handle: return t(base_handle);
        case Role::command: return t("set grid");
        case Role::label: return t("L");
        case Role::column: return index == 2 ? Value::number_column({1, 2, 3}) : omitted();
        default: return omitted();
    }
}

// What the sweep expects of one call: an exact text, or success, after which
// the registry model moves on.
struct Outcome {
    bool success = false;
    std::string text;  // failure text, or the success result
    int version = 0;   // on success: the version of the plot under C5_896 afterwards
};

// The registry as the sweep's calls leave it.
struct Model {
    int version = 0;    // of the plot under C5_896
    int permanent = 0;  // permanent numbers handed out
};

std::string cut(const std::string& text, Mode mode) { return text.substr(0, mode == Mode::excel12 ? 32767 : 254); }

Outcome failure(const std::string& text, Mode mode) { return {false, cut(text, mode), 0}; }

// Success with the result text (cut like every result) and the new version.
Outcome success(const std::string& text, int version, Mode mode) { return {true, cut(text, mode), version}; }

// The outcome of calling `f` with `s` as argument `i` and base values elsewhere.
Outcome expected(const Function& f, std::size_t i, const Sample& s, const Model& m, Mode mode) {
    const Argument& a = f.arguments[i];
    const Outcome next = success("Plot@C5_896@" + std::to_string(m.version + 1), m.version + 1, mode);
    switch (a.role) {
        case Role::handle: {
            if (s.absent) return failure(a.absent, mode);
            if (!s.text) return failure("command failed", mode);
            // No sample has the name@key@version shape.
            const std::string prefix =
                f.name == "PlotPermanent" ? "#Err: Plot does not exist for handle: " : "#Err: not correct format: ";
            return failure(prefix + *s.text, mode);
        }
        case Role::label:
            if (s.absent) return failure(a.absent, mode);
            if (!s.text) return failure("command failed", mode);
            return next;
        case Role::command:
            if (!s.text) return failure("command failed", mode);
            return next;
        case Role::flag:
            if (!s.absent && !s.flag) return failure("command failed", mode);
            if (i == 4 && s.flag.value_or(false)) return success(base_handle, 0, mode);  // force: a new plot
            return next;
        case Role::whole:
            if (!s.absent && !s.number) return failure("command failed", mode);
            return next;
        case Role::column: {
            if (!s.absent && !s.column) return failure("command failed", mode);
            const std::size_t size = s.absent ? 0 : s.column->size();
            if (i > 2 && size != 0 && size != 3) {
                return failure("#Err: vec1 not the same size as vec" + std::to_string(i - 1), mode);
            }
            return next;
        }
        case Role::text: {
            if (!s.absent && !s.text) return failure("command failed", mode);
            const std::string text = s.absent ? a.absent : *s.text;
            if (f.name == "PlotCreate")
                return success(text + "@C5_896@" + std::to_string(m.version + 1), m.version + 1, mode);
            if (f.name == "PlotPermanent") {
                const std::string name = text.empty() ? "Plot" : text;
                return success(name + "@VBA_" + std::to_string(m.permanent + 1) + "@0", 0, mode);
            }
            // A file name too long for the system cannot be opened.
            if (f.name == "PlotVec" && text.size() > 255) return failure("#Err: can't open file: " + text, mode);
            return next;
        }
    }
    return {};
}

class BadInput : public ::testing::TestWithParam<Mode> {};

}  // namespace

TEST_P(BadInput, EveryValueInEveryArgument) {
    const Mode mode = GetParam();
    Workbook book(mode, true);
    // gnuplot's folder, where PlotVec's data files land, is the test's own.
    const fs::path previous = fs::current_path();
    fs::current_path(book.temp().path());
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), base_handle);
    Model model;
    int rows = 0;
    for (const Function& f : functions()) {
        for (std::size_t i = 0; i < f.arguments.size(); ++i) {
            for (const Sample& s : samples(mode)) {
                SCOPED_TRACE(f.name + " argument " + std::to_string(i + 1) + " = " + s.label);
                std::vector<Value> args;
                for (std::size_t j = 0; j < f.arguments.size(); ++j) {
                    args.push_back(j == i ? s.value : base_value(f.arguments[j], j));
                }
                Outcome want = expected(f, i, s, model, mode);
                // Inline data that no plot '-' waits for is refused, once
                // everything else has passed.
                if (want.success && f.name == "PlotVec" && (i != 1 || s.absent || (s.text && s.text->empty()))) {
                    want = failure("#Err: no plot '-' is waiting for this data", mode);
                }
                std::string got;
                ASSERT_NO_THROW(got = book.call(f.name, args));  // a HostError is a breach
                EXPECT_EQ(got.size(), want.text.size());
                EXPECT_TRUE(got == want.text)
                    << "got: " << got.substr(0, 120) << "\nwant: " << want.text.substr(0, 120);
                EXPECT_EQ(book.host().outstanding(), 0u);
                ++rows;

                if (want.success && f.name == "PlotPermanent") {
                    // Moved away: remove it by a handle that keeps its key, and start again.
                    ++model.permanent;
                    const std::string moved = "Plot@VBA_" + std::to_string(model.permanent) + "@0";
                    EXPECT_EQ(book.call("PlotRemove", {t(moved)}), moved + " removed");
                    ASSERT_EQ(book.call("PlotCreate"), base_handle);
                    model.version = 0;
                } else if (want.success) {
                    model.version = want.version;
                }
                // The version moved only on success.
                ++model.version;
                ASSERT_EQ(book.call("PlotCommand", {t(base_handle), t("")}),
                          "Plot@C5_896@" + std::to_string(model.version));
            }
        }
    }
    EXPECT_GT(rows, 300);
    book.host().check();
    fs::current_path(previous);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, BadInput, ::testing::Values(Mode::excel12, Mode::excel4), mode_name);
