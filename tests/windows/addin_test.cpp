// The XLL as Excel sees it on Windows, under both interfaces: registration,
// the Add-in manager's name, the typical road through the eight functions,
// and the 254-byte cut of version-4 texts.
#include <algorithm>
#include <thread>

#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
namespace fs = std::filesystem;
using xlhost::Value;

namespace {

struct Expected {
    const char* procedure;
    const char* function;
    std::size_t arguments;
};

const Expected table[] = {
    {"xlPlotCreate", "PlotCreate", 5},
    {"xlPlotPermanent", "PlotPermanent", 2},
    {"xlPlotRemove", "PlotRemove", 1},
    {"xlPlotCurrentDir", "PlotCurrentDir", 1},
    {"xlPlotCommand", "PlotCommand", 2},
    {"xlPlotCommand_arrow", "PlotCommand_arrow", 3},
    {"xlPlotCommand_label", "PlotCommand_label", 4},
    {"xlPlotVec", "PlotVec", 8},
    {"xlPlotMessages", "PlotMessages", 1},
};

// "name@key@version" -> version
std::string version_of(const std::string& handle) { return handle.substr(handle.rfind('@') + 1); }

}  // namespace

TEST_P(AddinTest, RegistersTheNineFunctionsWithTheModesLetters) {
    const auto& regs = host().registrations();
    ASSERT_EQ(regs.size(), std::size(table));
    const char letter = v12() ? 'Q' : 'P';
    for (std::size_t i = 0; i < regs.size(); ++i) {
        const auto& r = regs[i];
        SCOPED_TRACE(table[i].function);
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.procedure(), table[i].procedure);
        EXPECT_EQ(r.function_text(), table[i].function);
        EXPECT_EQ(r.type_text(), std::string(table[i].arguments + 1, letter));
        EXPECT_EQ(r.category(), "Korvel");
        EXPECT_EQ(r.macro_type(), 1);
        EXPECT_EQ(r.module(), KORVEL_XLL_PATH);
        // One more, empty, help after the last argument's, so that Excel's
        // function wizard shows that one whole.
        EXPECT_EQ(r.argument_help_count(), table[i].arguments);
        EXPECT_EQ(r.help_after_arguments(), std::vector<std::string>{""});
    }
    EXPECT_EQ(regs[6].argument_text(), "handle, N, Label, Style");
}

TEST_P(AddinTest, AddinManagerShowsTheName) {
    auto info12 = reinterpret_cast<xl::XLOPER12*(XLL_STDCALL*)(xl::XLOPER12*)>(host().symbol("xlAddInManagerInfo12"));
    auto info4 = reinterpret_cast<xl::XLOPER*(XLL_STDCALL*)(xl::XLOPER*)>(host().symbol("xlAddInManagerInfo"));
    ASSERT_NE(info12, nullptr);
    ASSERT_NE(info4, nullptr);
    struct Case {
        xl::DWORD type;
        double number;
        bool named;
    };
    for (const Case c : {Case{xl::xltypeNum, 1, true}, Case{xl::xltypeInt, 1, true}, Case{xl::xltypeNum, 2, false},
                         Case{xl::xltypeNum, 0, false}, Case{xl::xltypeMissing, 0, false}}) {
        xl::XLOPER12 a12{};
        xl::XLOPER a4{};
        a12.xltype = c.type;
        a4.xltype = static_cast<xl::WORD>(c.type);
        if (c.type == xl::xltypeNum) a12.val.num = a4.val.num = c.number;
        if (c.type == xl::xltypeInt) a12.val.w = a4.val.w = static_cast<short>(c.number);
        const xl::XLOPER12* r12 = info12(&a12);
        const xl::XLOPER* r4 = info4(&a4);
        if (c.named) {
            ASSERT_EQ(r12->xltype, xl::xltypeStr);
            EXPECT_EQ(std::u16string(r12->val.str + 1, r12->val.str[0]), u"Korvel");
            ASSERT_EQ(r4->xltype, xl::xltypeStr);
            EXPECT_EQ(std::string(r4->val.str + 1, static_cast<unsigned char>(r4->val.str[0])), "Korvel");
        } else {
            ASSERT_EQ(r12->xltype, xl::xltypeErr);
            EXPECT_EQ(r12->val.err, xl::xlerrValue);
            ASSERT_EQ(r4->xltype, xl::xltypeErr);
            EXPECT_EQ(r4->val.err, xl::xlerrValue);
        }
    }
}

// PlotCreate in C5, a command, two columns of data, an arrow between the
// marked points, the working folder, a permanent name, and the removal.
TEST_P(AddinTest, TypicalRoadThroughTheEightFunctions) {
    host().set_caller(xlhost::Caller::cell(0xC0FFEE, 4, 2));
    const std::string h0 = call_text("PlotCreate");
    EXPECT_EQ(h0.rfind("Plot@C5_", 0), 0u) << h0;
    EXPECT_EQ(version_of(h0), "0");
    const std::string h1 = call_text("PlotCommand", {Value::text(h0), Value::text("plot '-' using 1:2 with lines")});
    EXPECT_EQ(version_of(h1), "1");
    const std::string h2 = call_text("PlotVec", {Value::text(h1), Value::missing(), Value::number_column({1, 2, 3}),
                                                 Value::number_column({4, 5.5, 6})});
    EXPECT_EQ(version_of(h2), "2");
    const std::string h3 = call_text("PlotCommand_arrow", {Value::text(h2)});
    EXPECT_EQ(version_of(h3), "3");
    const std::string h4 = call_text("PlotCommand_label", {Value::text(h3), Value::number(2.9), Value::text("Peak")});
    EXPECT_EQ(version_of(h4), "4");
    // The stand-in's working folder is this test's, inherited through cmd.exe.
    EXPECT_EQ(call_text("PlotCurrentDir", {Value::text(h4)}), fs::current_path().string() + "\\");
    const std::string p = call_text("PlotPermanent", {Value::text(h4), Value::text("Kept")});
    EXPECT_EQ(p.rfind("Kept@", 0), 0u) << p;
    EXPECT_EQ(call_text("PlotRemove", {Value::text(p)}), p + " removed");
    EXPECT_EQ(call_text("PlotCommand", {Value::text(p), Value::text("replot")}).rfind("#Err: ", 0), 0u);
    unload();

    const std::string log = standin().log();
    EXPECT_TRUE(korvel_win::only_crlf(log)) << log;
    for (const char* line : {"plot '-' using 1:2 with lines\r\n",
                             "1.000000 4.000000 \r\n2.000000 5.500000 \r\n"
                             "3.000000 6.000000 \r\ne\r\n",
                             "set arrow  from mouse_x_a,mouse_y_a to mouse_x_b,mouse_y_b  head filled \r\nrefresh\r\n",
                             "set label 2 \"Peak\"  at mouse_x_b,mouse_y_b  \r\nrefresh\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << "missing " << line << " in\n" << log;
    }
    EXPECT_EQ(log.find("replot"), std::string::npos);
}

// Excel's answers carry no xlbitXLFree (the bit is for values returned to
// Excel), and the emulator refuses a callback argument that carries it: the
// add-in gives back the calling cell, coerced from Excel's SRef or handed out
// as a Ref, as Excel gave it.
TEST_P(AddinTest, ExcelsAnswersGoBackAsExcelGaveThem) {
    for (const bool as_ref : {false, true}) {
        SCOPED_TRACE(as_ref ? "Ref" : "SRef");
        host().set_caller_as_ref(as_ref);
        host().set_caller(xlhost::Caller::cell(0x12345678, as_ref ? 2 : 1, 0));
        const std::size_t frees = host().callback_count(xl::xlFree);
        EXPECT_EQ(call_text("PlotCreate").rfind(as_ref ? "Plot@A3_" : "Plot@A2_", 0), 0u);
        EXPECT_GT(host().callback_count(xl::xlFree), frees);
        EXPECT_EQ(host().outstanding(), 0u);
    }
}

// Version 4 texts hold at most 255 bytes; the add-in cuts its results to
// their first 254, version 12 keeps them whole.
TEST_P(AddinTest, LongResultsAreCutTo254BytesUnderVersion4) {
    const std::string name(248, 'n');
    const std::string handle = call_text("PlotCreate", {Value::text(name)});
    if (v12()) {
        EXPECT_GT(handle.size(), 254u);
        EXPECT_EQ(version_of(handle), "0");
    } else {
        EXPECT_EQ(handle.size(), 254u);
    }
    EXPECT_EQ(handle.compare(0, name.size() + 1, name + "@"), 0);
}

KORVEL_BOTH_MODES(AddinTest);

// Version-12 texts are UTF-16; the add-in works in the ANSI code page. What
// the code page holds goes through unchanged, what it lacks is refused with a
// text in the cell instead of being passed on altered.
TEST_P(AddinTest, Version12TextsGoThroughTheAnsiCodePage) {
    if (!v12()) GTEST_SKIP() << "version-4 texts are bytes already";
    if (::GetACP() != 1252) GTEST_SKIP() << "written for code page 1252, this system uses " << ::GetACP();
    const std::string handle = call_text("PlotCreate", {Value::text("Gr\xC3\xBC\xC3\x9F"
                                                                    "e")});  // Grüße
    EXPECT_EQ(handle.rfind("Gr\xC3\xBC\xC3\x9F"
                           "e@",
                           0),
              0u)
        << handle;
    host().set_caller(xlhost::Caller::cell(0x12345678, 1, 1));
    EXPECT_EQ(call_text("PlotCreate", {Value::text("\xE5\x90\x8D")}),  // a CJK character
              "text holds a character that the ANSI code page cannot hold");
}

// The kit's temporary memory is guarded by the session-wide mutex
// "xlw_mutex" (shared with every other module of the session that uses the
// name, such as the other test programs running now).
TEST_P(AddinTest, TemporaryMemoryLockIsTheNamedMutex) {
    EXPECT_EQ(call_text("PlotCreate").rfind("Plot@", 0), 0u);
    HANDLE mutex = ::OpenMutexA(SYNCHRONIZE, FALSE, "xlw_mutex");
    ASSERT_NE(mutex, nullptr);
    // Not held between calls: another thread can take it (this one could
    // anyway, a mutex admits its owner again).
    DWORD taken = WAIT_FAILED;
    std::thread other([&] {
        taken = ::WaitForSingleObject(mutex, 10000);
        ::ReleaseMutex(mutex);
    });
    other.join();
    EXPECT_EQ(taken, WAIT_OBJECT_0);
    ::CloseHandle(mutex);
    unload();
    EXPECT_EQ(::GetModuleHandleA(fs::path(KORVEL_XLL_PATH).filename().string().c_str()), nullptr);
}
