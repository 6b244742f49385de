// What can stall Excel on Windows, under Wine: the unload (FreeLibrary, under
// the loader lock) with a gnuplot that takes its time to end, and another
// module of the session holding the temporary memory's named mutex.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/platform/child_support_win32.h"
#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
using korvel_win::EnvironmentVariable;
using xlhost::Value;

namespace {

// Whether the stand-in's log came to hold text within 20 s.
bool log_gets(const korvel_win::StandinProgram& standin, const std::string& text) {
    for (int i = 0; i < 2000; ++i) {
        if (standin.log().find(text) != std::string::npos) return true;
        ::Sleep(10);
    }
    return false;
}

// The one stand-in that a cmd.exe of this process started; null if none.
HANDLE started_standin() {
    for (const DWORD cmd : korvel_win::children_of(::GetCurrentProcessId(), L"cmd.exe")) {
        if (const HANDLE standin = korvel_win::open_started_program(cmd, L"gnuplot.exe")) return standin;
    }
    return nullptr;
}

}  // namespace

// A gnuplot that lingers 20 s after its input closes, with a close bound
// longer than that: xlAutoClose leaves it running, and the unload (plain
// FreeLibrary, the process goes on) waits only its short share and then has
// the job end it, so it ends with the job's status 1 rather than its own 0.
TEST_P(AddinTest, AnUnloadEndsALingeringGnuplotRatherThanWaitForIt) {
    EnvironmentVariable linger("KORVEL_STANDIN_LINGER_MS", "20000");
    auto set_limits = reinterpret_cast<korvel_win::SetTimeLimits>(host().symbol(korvel_win::set_time_limits_symbol));
    ASSERT_NE(set_limits, nullptr);
    set_limits(60, 30, 10);
    const std::string h = call_text("PlotCreate");
    ASSERT_EQ(h.rfind("Plot@", 0), 0u) << h;
    call_text("PlotCommand", {Value::text(h), Value::text("plot x")});
    ASSERT_TRUE(log_gets(standin(), "plot x\r\n")) << standin().log();
    const HANDLE gnuplot = started_standin();
    ASSERT_NE(gnuplot, nullptr);
    EXPECT_EQ(host().auto_close(), 1);
    EXPECT_EQ(::WaitForSingleObject(gnuplot, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "xlAutoClose ended the plot";
    unload();
    ASSERT_TRUE(korvel_win::ends_within(gnuplot, 20000));
    DWORD status = 0;
    ASSERT_TRUE(::GetExitCodeProcess(gnuplot, &status));
    EXPECT_EQ(status, 1u) << "the unload waited for gnuplot to end by itself";
    ::CloseHandle(gnuplot);
}

// Another thread holds "xlw_mutex" (any module of the session may): the
// worksheet call does not wait for it to let go, and its answer is whole.
TEST_P(AddinTest, AHeldTemporaryMemoryMutexDoesNotStallACall) {
    const HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE let_go = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(held != nullptr && let_go != nullptr);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        const HANDLE mutex = ::CreateMutexA(nullptr, FALSE, "xlw_mutex");
        ::WaitForSingleObject(mutex, INFINITE);
        ::SetEvent(held);
        ::WaitForSingleObject(let_go, 20000);  // lets go on its own only if the call never returns
        released = true;
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    });
    ::WaitForSingleObject(held, INFINITE);
    const std::string h = call_text("PlotCreate");
    EXPECT_FALSE(released.load()) << "PlotCreate waited for the mutex";
    ::SetEvent(let_go);
    holder.join();
    EXPECT_EQ(h.rfind("Plot@", 0), 0u) << h;
    EXPECT_EQ(call_text("PlotRemove", {Value::text(h)}), h + " removed");
    ::CloseHandle(held);
    ::CloseHandle(let_go);
}
