// The kit through the emulator, under both interfaces: registration,
// conversions and shapes, failure codes, results and temporary memory.
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "xlkit/xl_types.h"

using xlhost::Caller;
using xlhost::HostError;
using xlhost::Value;

namespace {

// The order must match that of the XlfRegistration objects in toy_addin.cpp. Tests also rely on
// positions: ToyText comes first, ToyCaller is at 6, ToyRepeat at 7 and ToyTwenty last, so a new
// toy belongs in both lists at the same place, after ToyRepeat and before ToyTwenty.
const std::vector<std::string> toy_names = {
    "ToyText",      "ToyNumber",         "ToyBool",        "ToyVector", "ToySum",    "ToyKind",      "ToyCaller",
    "ToyRepeat",    "ToyMatrix",         "ToyError",       "ToyNull",   "ToyWizard", "ToyTempInUse", "ToyBadString",
    "ToyFreeTwice", "ToyFreeArgument",   "ToyLeak",        "ToyStatic", "ToyRef",    "ToySheetId",   "ToyHwnd",
    "ToyGaps",      "ToyMarkedArgument", "ToyAnswerTypes", "ToyTwenty"};

// One call with a single argument and the value the host must show for it.
struct Case {
    const char* function;
    Value argument;
    Value shown;
};

// Counts copies, not bytes: 127 copies of "µ" are 254 bytes in UTF-8.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

class Registration : public ToyHost {};
INSTANTIATE_MODE(Registration);

TEST_P(Registration, RegistersEveryEntryInListOrderLetterForLetter) {
    open();
    const auto& regs = host->registrations();
    // Stops the test here on a wrong count, since the loop and the fixed indices below would
    // otherwise read past the end of a list.
    ASSERT_EQ(regs.size(), toy_names.size());
    for (std::size_t i = 0; i < regs.size(); ++i) {
        EXPECT_EQ(regs[i].function_text(), toy_names[i]);
        EXPECT_TRUE(regs[i].accepted) << toy_names[i];
    }
    const xlhost::Registration& repeat = regs[7];
    const std::string letter = v12() ? "Q" : "P";
    // Ten fixed arguments of xlfRegister, two argument helps and the empty help: 10 + 2 + 1 = 13.
    // ToyCaller below has no arguments and so gets 10 + 0 + 1 = 11.
    ASSERT_EQ(repeat.args.size(), 13u);
    EXPECT_EQ(repeat.module(), TOY_ADDIN);
    EXPECT_EQ(repeat.procedure(), "xlToyRepeat");
    // One letter for the result, then one for each of the two arguments.
    EXPECT_EQ(repeat.type_text(), letter + letter + letter);
    EXPECT_EQ(repeat.function_text(), "ToyRepeat");
    EXPECT_EQ(repeat.argument_text(), "text, times");
    // Macro type 1 registers a worksheet function.
    EXPECT_EQ(repeat.args[5], Value::number(1));
    EXPECT_EQ(repeat.category(), "Toy");
    // Positions 7 and 8 are the shortcut and the help topic; they must be present though empty,
    // because the function help and argument helps after them are found by position.
    EXPECT_EQ(repeat.args[7], Value::text(""));
    EXPECT_EQ(repeat.args[8], Value::text(""));
    EXPECT_EQ(repeat.function_help(), "toy ToyRepeat");
    EXPECT_EQ(repeat.argument_help(0), "help of text");
    EXPECT_EQ(repeat.argument_help(1), "help of times");
    // One empty help after the last, so that the function wizard shows the
    // last one whole; even a function without arguments gets it.
    EXPECT_EQ(repeat.argument_help_count(), 2u);
    EXPECT_EQ(repeat.help_after_arguments(), std::vector<std::string>{""});

    const xlhost::Registration& caller = regs[6];
    EXPECT_EQ(caller.args.size(), 11u);
    EXPECT_EQ(caller.type_text(), letter);
    EXPECT_EQ(caller.argument_text(), "");
    EXPECT_EQ(caller.help_after_arguments(), std::vector<std::string>{""});
}

// Excel4v takes at most 30 arguments: a function of twenty fills them with
// its helps, and only version 12 has room for the empty one after them.
TEST_P(Registration, TheEmptyHelpAfterTheLastOnlyWhereTheCallHasRoom) {
    open();
    const xlhost::Registration& twenty = host->registrations().back();
    ASSERT_EQ(twenty.function_text(), "ToyTwenty");
    EXPECT_TRUE(twenty.accepted);
    EXPECT_EQ(twenty.argument_help_count(), 20u);
    EXPECT_EQ(twenty.argument_help(19), "help of a20");
    if (v12()) {
        EXPECT_EQ(twenty.help_after_arguments(), std::vector<std::string>{""});
    } else {
        // 10 fixed arguments and 20 helps make exactly 30, which leaves no place for the empty
        // help.
        EXPECT_EQ(twenty.args.size(), 30u);
        EXPECT_TRUE(twenty.help_after_arguments().empty());
    }
}

TEST_P(Registration, ARefusedFunctionDoesNotStopTheOthers) {
    // Must be set before opening. The injected code is used once, by the first xlfRegister call,
    // which is the one for ToyText.
    host->fail_next(xl::xlfRegister, xl::xlretFailed);
    open();
    const auto& regs = host->registrations();
    ASSERT_EQ(regs.size(), toy_names.size() - 1);
    EXPECT_EQ(regs.front().function_text(), "ToyNumber");
    // The host knows a function only by an accepted registration, so the refused one cannot be
    // called although the add-in exports it.
    EXPECT_THROW(call("ToyText", {Value::text("a")}), HostError);
    EXPECT_EQ(call("ToyNumber", {Value::number(2)}), one_cell(Value::number(2)));
}

TEST_P(Registration, OpenFailsWithoutTheAddinPath) {
    host->fail_next(xl::xlGetName, xl::xlretFailed);
    // Calls auto_open directly, as the fixture's open() asserts a result of 1. The path is the
    // module argument of each registration, so without it nothing may be registered.
    EXPECT_EQ(host->auto_open(), 0);
    EXPECT_TRUE(host->registrations().empty());
}

TEST_P(Registration, OpeningAgainRegistersAgainAndCloseReturnsOne) {
    open();
    open();
    // The host keeps the registrations of both openings, so a second opening doubles the list.
    EXPECT_EQ(host->registrations().size(), 2 * toy_names.size());
    EXPECT_EQ(host->auto_close(), 1);
    // After a close the kit binds again on its own when Excel calls it.
    EXPECT_EQ(call("toytext", {Value::number(4)}), Value::text("4"));
}

class Conversion : public ToyHost {};
INSTANTIATE_MODE(Conversion);

TEST_P(Conversion, EveryConversionAndShapeRule) {
    open();
    // What the toy's frame() shows for a standard exception, here the one the kit throws when a
    // conversion fails.
    const Value failed = Value::text("std: command failed");
    // ToyNumber and ToyBool answer with a 1 x 1 matrix, hence one_cell, and ToyVector with a
    // column whatever the shape of its input. An empty cell counts differently by place: alone it
    // gives no numbers at all, inside a row it becomes 0, so {1, empty} gives {1, 0}. ToyGaps puts
    // -99 there instead. A 2 x 2 array fails because it is neither one row nor one column.
    const std::vector<Case> cases = {
        {"ToyText", Value::text("abc"), Value::text("abc")},
        {"ToyText", Value::number(1.5), Value::text("1.5")},
        {"ToyText", Value::number(3), Value::text("3")},
        {"ToyText", Value::number(1e20), Value::text("1E+20")},
        {"ToyText", Value::boolean(true), Value::text("TRUE")},
        {"ToyText", Value::nil(), Value::text("")},
        {"ToyText", Value::error(xl::xlerrNA), failed},
        {"ToyText", Value::row({Value::text("first"), Value::number(2)}), Value::text("first")},
        {"ToyNumber", Value::number(-7.25), one_cell(Value::number(-7.25))},
        {"ToyNumber", Value::text(" 2.5 "), one_cell(Value::number(2.5))},
        {"ToyNumber", Value::text("abc"), failed},
        {"ToyNumber", Value::boolean(true), one_cell(Value::number(1))},
        {"ToyNumber", Value::nil(), one_cell(Value::number(0))},
        {"ToyBool", Value::boolean(false), one_cell(Value::boolean(false))},
        {"ToyBool", Value::number(0), one_cell(Value::boolean(false))},
        {"ToyBool", Value::number(2), one_cell(Value::boolean(true))},
        {"ToyBool", Value::text("true"), one_cell(Value::boolean(true))},
        {"ToyBool", Value::text("yes"), failed},
        {"ToyVector", Value::missing(), Value::text("no numbers")},
        {"ToyVector", Value::nil(), Value::text("no numbers")},
        {"ToyVector", Value::number(5), Value::number_column({5})},
        {"ToyVector", Value::text("8"), Value::number_column({8})},
        {"ToyVector", Value::row({Value::number(1), Value::number(2), Value::number(3)}),
         Value::number_column({1, 2, 3})},
        {"ToyVector", Value::column({Value::text("4"), Value::boolean(true), Value::number(6)}),
         Value::number_column({4, 1, 6})},
        {"ToyVector", Value::row({Value::number(1), Value::nil()}), Value::number_column({1, 0})},
        {"ToyVector", Value::array(1, 1, {Value::number(7)}), Value::number_column({7})},
        {"ToyVector", Value::numbers_array(2, 2, {1, 2, 3, 4}), failed},
        {"ToyVector", Value::column({Value::number(1), Value::text("x")}), failed},
        {"ToyVector", Value::error(xl::xlerrDiv0), failed},
        // Empty cells inside a range and #N/A anywhere are gaps; other errors fail.
        {"ToyGaps", Value::column({Value::number(1), Value::nil(), Value::error(xl::xlerrNA), Value::number(4)}),
         Value::number_column({1, -99, -99, 4})},
        {"ToyGaps", Value::row({Value::nil(), Value::text("2"), Value::boolean(true)}),
         Value::number_column({-99, 2, 1})},
        {"ToyGaps", Value::error(xl::xlerrNA), Value::number_column({-99})},
        {"ToyGaps", Value::array(1, 1, {Value::nil()}), Value::number_column({-99})},
        {"ToyGaps", Value::nil(), Value::text("no numbers")},
        {"ToyGaps", Value::missing(), Value::text("no numbers")},
        {"ToyGaps", Value::number(5), Value::number_column({5})},
        {"ToyGaps", Value::column({Value::number(1), Value::error(xl::xlerrDiv0)}), failed},
        {"ToyGaps", Value::column({Value::error(xl::xlerrNA), Value::text("x")}), failed},
        {"ToyGaps", Value::error(xl::xlerrValue), failed},
        {"ToyGaps", Value::numbers_array(2, 2, {1, 2, 3, 4}), failed},
        {"ToyKind", Value::missing(), Value::text("missing")},
        {"ToyKind", Value::nil(), Value::text("nil")},
        {"ToyKind", Value::number(1), Value::text("value")},
        {"ToyKind", Value::error(xl::xlerrRef), Value::text("error")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.function, {c.argument}), c.shown) << c.function << "(" << c.argument.describe() << ")";
    }
}

TEST_P(Conversion, CallerIsACellRangeOrNotAReference) {
    open();
    // The sheet id lies above 2147483647, so it would come out negative if it passed through a
    // signed 32-bit integer. ToyCaller shows sheet, first and last row, first and last column.
    host->set_caller(Caller::cell(4242424242u, 4, 2));
    // The counter runs on for the life of the host, so the checks below compare with its value at
    // this point.
    const std::size_t coercions = host->callback_count(xl::xlCoerce);
    EXPECT_EQ(call("ToyCaller"), Value::text("4242424242:4:4:2:2"));
    EXPECT_EQ(host->callback_count(xl::xlCoerce), coercions + 1) << "an SRef learns its sheet through xlCoerce";

    host->set_caller_as_ref(true);
    EXPECT_EQ(call("ToyCaller"), Value::text("4242424242:4:4:2:2"));
    EXPECT_EQ(host->callback_count(xl::xlCoerce), coercions + 1) << "a Ref needs no coercion";
    host->set_caller_as_ref(false);

    // The arguments are sheet 17, rows 1 to 3 and columns 2 to 5, in the order in which ToyCaller
    // prints them.
    host->set_caller(Caller::range(17, 1, 3, 2, 5));
    EXPECT_EQ(call("ToyCaller"), Value::text("17:1:3:2:5"));

    // For a call from VBA the caller is not a reference, and the toy must find that out before it
    // asks for one.
    host->set_caller(Caller::vba());
    EXPECT_EQ(call("ToyCaller"), Value::text("not a reference"));

    // Row 70000 lies beyond what a version-4 reference can hold.
    host->set_caller(Caller::cell(17, 70000, 0));
    EXPECT_EQ(call("ToyCaller"), v12() ? Value::text("17:70000:70000:0:0") : Value::text("std: command failed"));
}

TEST_P(Conversion, ValuesAreNotReferencesAndExcelAnswersSheetAndWindow) {
    open();
    EXPECT_EQ(call("ToyRef", {Value::number(1)}), Value::text("std: command failed"));
    // The caller's sheet is also the current sheet, which xlSheetId answers with when it gets no
    // name.
    host->set_caller(Caller::cell(777, 0, 0));
    host->set_sheet_name(4242, "Data");
    EXPECT_EQ(call("ToySheetId"), Value::text("777")) << "no name: the current sheet";
    // The sheet was named "Data"; the lookup ignores case.
    EXPECT_EQ(call("ToySheetId", {Value::text("data")}), Value::text("4242"));
    EXPECT_EQ(call("ToySheetId", {Value::text("none")}), Value::text("std: command failed"));
    host->set_main_window(0x12345678);
    // 0x12345678 is 305419896. The integer of a version-4 value has 16 bits, which leaves 0x5678,
    // or 22136.
    EXPECT_EQ(call("ToyHwnd"), Value::text(v12() ? "305419896" : "22136")) << "version 4 sees the low word";
}

TEST_P(Conversion, EachFailureCodeBecomesItsException) {
    open();
    // Two codes share the text "command failed", so these texts tell the exception thrown but not
    // always the code behind it.
    const std::vector<std::pair<int, std::string>> codes = {
        {xl::xlretAbort, "kit: XlfExceptionAbort: calculation aborted"},
        {xl::xlretInvXlfn, "std: invalid function number"},
        {xl::xlretInvCount, "std: invalid number of arguments"},
        {xl::xlretInvXloper, "kit: XlfException: invalid OPER structure (memory could be exhausted)"},
        {xl::xlretStackOvfl, "kit: XlfExceptionStackOverflow: Excel stack overflow"},
        {xl::xlretFailed, "std: command failed"},
        {xl::xlretUncalced, "kit: XlfExceptionUncalculated: cell not calculated yet"},
        {xl::xlretNotThreadSafe, "std: command failed"},
    };
    for (const auto& [code, shown] : codes) {
        // Each round sets its code anew because it is used up by one xlCoerce. The argument is a
        // number so that ToyText has to ask Excel to convert it and meets the failure.
        host->fail_next(xl::xlCoerce, code);
        EXPECT_EQ(call("ToyText", {Value::number(1)}), Value::text(shown)) << "code " << code;
    }
    EXPECT_EQ(call("ToyText", {Value::number(1)}), Value::text("1")) << "each injected code is used once";
}

TEST_P(Conversion, UnknownFunctionsAndTooManyArgumentsAreRefused) {
    open();
    EXPECT_THROW(call("NoSuchFunction"), HostError);
    EXPECT_THROW(call("ToyText", {Value::number(1), Value::number(2)}), HostError);
    EXPECT_EQ(call("TOYKIND"), Value::text("missing")) << "names ignore case; omitted arguments are missing";
}

class Results : public ToyHost {};
INSTANTIATE_MODE(Results);

TEST_P(Results, TextsAreCutToWhatTheInterfaceCarries) {
    open();
    // 200 copies of "ab" are 400 bytes; version 4 keeps 254 of them, which is 127 copies.
    EXPECT_EQ(call("ToyRepeat", {Value::text("ab"), Value::number(200)}), Value::text(repeat("ab", v12() ? 200 : 127)));
    // Under version 4 the cut keeps 254 bytes and never splits a character.
    EXPECT_EQ(call("ToyRepeat", {Value::text("µ"), Value::number(200)}), Value::text(repeat("µ", v12() ? 200 : 127)));
    // 85 copies of "abc" are 255 bytes: whole under version 12, one byte too many for the 254 kept
    // under version 4.
    EXPECT_EQ(call("ToyRepeat", {Value::text("abc"), Value::number(85)}),
              Value::text(repeat("abc", 85).substr(0, v12() ? 255 : 254)));
    // 40000 characters exceed both limits, so version 12 cuts as well, at 32767.
    EXPECT_EQ(call("ToyRepeat", {Value::text("x"), Value::number(40000)}),
              Value::text(repeat("x", v12() ? 32767 : 254)));
}

// Narrow text is UTF-8 on POSIX; on Windows it is the ANSI code page, which
// cannot hold most of these characters.
#if defined(_WIN32)
constexpr bool narrow_is_utf8 = false;
#else
constexpr bool narrow_is_utf8 = true;
#endif

TEST_P(Results, Utf8TextsRoundTrip) {
    // Only version 12 has to convert narrow text to and from UTF-16, so only there does the code
    // page matter.
    if (!narrow_is_utf8 && v12()) GTEST_SKIP() << "narrow text is the ANSI code page";
    open();
    // The clef lies outside the 16-bit range and takes two UTF-16 units, so it shows that lengths
    // count units and that pairs stay together. The empty text must come back as a text too.
    for (const char* text : {"µ ≥ 5 °C", "Grüße, Ωmega", "clef 𝄞", ""}) {
        EXPECT_EQ(call("ToyText", {Value::text(text)}), Value::text(text));
    }
}

TEST_P(Results, ErrorNullAndMatrixResults) {
    open();
    // The toy passes the number on as Excel's error code: 15 is #VALUE! and 42 is #N/A.
    EXPECT_EQ(call("ToyError", {Value::number(15)}), Value::error(xl::xlerrValue));
    EXPECT_EQ(call("ToyError", {Value::number(42)}), Value::error(xl::xlerrNA));
    const Value null = call("ToyNull");
    // The host shows a null pointer as #NUM! and flags it, so that it can be told from a #NUM! the
    // function returned itself.
    EXPECT_TRUE(null.null_result());
    EXPECT_EQ(null.error_code(), xl::xlerrNum);
    if (!narrow_is_utf8 && v12()) return;  // the texts below are UTF-8
    // The byte 0xff cannot occur in UTF-8, so version 12 cannot convert the text and that one cell
    // shows an error. Version 4 carries the byte as it is.
    const Value invalid_text = v12() ? Value::error(xl::xlerrValue) : Value::text("\xff");
    // The cells are listed row by row. ToyMatrix never sets the middle cell of its second row,
    // which therefore shows as empty.
    EXPECT_EQ(call("ToyMatrix"), Value::array(2, 3,
                                              {Value::number(1.5), Value::text("µ ≥ 5 °C"), Value::boolean(true),
                                               Value::error(xl::xlerrNA), Value::nil(), invalid_text}));
}

TEST_P(Results, TemporaryMemoryIsReleasedAtTheNextCall) {
    open();
    // Leaves a result in temporary memory for the next call to measure: 1000 characters of two
    // bytes each under version 12, or a text cut to 254 bytes under version 4.
    call("ToyRepeat", {Value::text("x"), Value::number(1000)});
    const Value report = call("ToyTempInUse");
    ASSERT_EQ(report.kind(), Value::Kind::text);
    // The report reads "before after", and stoul stops at the space, so this takes the amount in
    // use before ToyTempInUse released it. The rest must be " 0".
    const std::size_t before = std::stoul(report.text_value());
    EXPECT_GE(before, v12() ? 2000u : 254u) << report.text_value();
    EXPECT_EQ(report.text_value().substr(report.text_value().find(' ')), " 0");
    // The report above is itself a temporary text, so closing has something to release; the first
    // number after reopening would show it if it were left.
    EXPECT_EQ(host->auto_close(), 1);
    open();
    EXPECT_EQ(call("ToyTempInUse"), Value::text("0 0")) << "closing released everything";
}

TEST_P(Results, WizardFlag) {
    open();
    EXPECT_EQ(call("ToyWizard"), Value::text("no wizard"));
    host->set_wizard_open(true);
    EXPECT_EQ(call("ToyWizard"), Value::text("wizard"));
    // Switching back shows that the kit looks for the wizard at each call and does not keep an
    // earlier answer.
    host->set_wizard_open(false);
    EXPECT_EQ(call("ToyWizard"), Value::text("no wizard"));
}

TEST_P(Results, BigArgumentsUnderVersion12Only) {
    open();
    // 1048576 is the number of rows in a version-12 sheet. Halves add up exactly in binary, so the
    // sum is 524288 with no rounding and can be compared for equality.
    const Value column = Value::number_column(std::vector<double>(1048576, 0.5));
    // The longest text an Excel cell can hold.
    const Value text = Value::text(std::string(32767, 'x'));
    if (v12()) {
        EXPECT_EQ(call("ToySum", {column}), one_cell(Value::number(524288)));
        EXPECT_EQ(call("ToyText", {text}), text);
    } else {
        // A version-4 value counts rows in 16 bits and text length in one byte, so neither
        // argument can be represented. The host must refuse it with its own error and not pass on
        // a shortened one.
        EXPECT_THROW(call("ToySum", {column}), HostError);
        EXPECT_THROW(call("ToyText", {text}), HostError);
    }
}
