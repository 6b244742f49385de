// The Windows child-process layer, linked directly (korvel_platform): the
// stand-in gnuplot started through cmd.exe in its misbehaving variants, real
// pipes, a real job object, and a helper host process killed from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "platform/child_process.h"
#include "platform/default_gnuplot.h"
#include "platform/narrow_text.h"
#include "platform/process_creation_win32.h"
#include "tests/platform/child_support_win32.h"
#include "tests/support/windows_support.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

namespace {

using KORVEL::platform::ChildExit;
using KORVEL::platform::ChildProcess;
using KORVEL::platform::Clock;
using KORVEL::platform::WriteOutcome;
using korvel_win::crlf;
using korvel_win::EnvironmentVariable;
using korvel_win::read_file;
using korvel_win::TempFolder;
using korvel_win::write_file;
namespace fs = std::filesystem;

// Lines of the given count and length, each ending in LF.
std::string lines(int count, int length) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = std::to_string(i) + " ";
        line.resize(static_cast<std::size_t>(length - 1), 'x');
        text += line + "\n";
    }
    return text;
}

// Equal bytes, or where they first differ (the texts are too long to print).
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (at.first == actual.end() && at.second == expected.end()) return ::testing::AssertionSuccess();
    const auto offset = static_cast<std::size_t>(at.first - actual.begin());
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << offset << ": \""
                                         << ::testing::PrintToString(actual.substr(offset, 20)) << "\" against \""
                                         << ::testing::PrintToString(expected.substr(offset, 20)) << "\"";
}

Clock::time_point in_seconds(int seconds) { return Clock::now() + std::chrono::seconds(seconds); }

// The stand-in (reading its input in binary mode, so its log holds the
// pipe's bytes) in a folder with a blank in its name, logging to log_path.
class ChildProcessTest : public ::testing::Test {
protected:
    ChildProcessTest()
        : exe(scratch.path() / "stand in" / "gnuplot.exe"),
          log_path(scratch.path() / "standin.log"),
          error_path(scratch.path() / "gnuplot errors.txt"),
          log_variable("KORVEL_STANDIN_LOG", log_path.string()) {
        fs::create_directories(exe.parent_path());
        fs::copy_file(KORVEL_STANDIN_PATH, exe);
    }

    std::string command() const { return "\"" + exe.string() + "\""; }

    std::unique_ptr<ChildProcess> start(bool kill_with_host = true) {
        return ChildProcess::start(command(), error_path.string(), kill_with_host);
    }

    // The stand-in, once it has read first_line (waited for up to 20 s): its
    // start-up is over, and it reads. Null when it did not start.
    std::unique_ptr<ChildProcess> start_reading() {
        auto child = start();
        if (child == nullptr || child->write(first_line.data(), first_line.size(), 30) != WriteOutcome::written) {
            return nullptr;
        }
        for (int i = 0; i < 2000 && read_file(log_path).empty(); ++i) ::Sleep(10);
        return child;
    }
    const std::string first_line = "reset\n";

    // Closes the child's input and waits for it to end.
    static std::optional<ChildExit> finish(ChildProcess& child) {
        child.close_input();
        EXPECT_TRUE(child.wait_until(in_seconds(20)));
        return child.ended();
    }

    TempFolder scratch;
    fs::path exe;
    fs::path log_path;
    fs::path error_path;
    EnvironmentVariable log_variable;
    EnvironmentVariable no_message{"KORVEL_STANDIN_STDERR", std::nullopt};
    EnvironmentVariable no_exit{"KORVEL_STANDIN_EXIT", std::nullopt};
    EnvironmentVariable no_limit{"KORVEL_STANDIN_READ_LIMIT", std::nullopt};
    EnvironmentVariable no_pause{"KORVEL_STANDIN_PAUSE_MS", std::nullopt};
};

// write() carries what a text-mode stream carries: every LF as CR LF, a CR
// LF as CR CR LF, any other byte as it is, pieces of any size, and the
// caller's own writes through input() in their place.
TEST_F(ChildProcessTest, WritesTheBytesOfATextModeStreamInOrder) {
    auto child = start();
    ASSERT_NE(child, nullptr);
    const std::string first = "set xrange [0:1]\nplot '-'\n";
    const std::string big = lines(3000, 37);  // spans many pieces and the whole pipe
    const std::string odd = "a\r\nb\x1a\tc\n\n";
    ASSERT_EQ(child->write(first.data(), first.size(), 30), WriteOutcome::written);
    ASSERT_EQ(child->write(big.data(), big.size(), 30), WriteOutcome::written);
    std::fputs("e\n", child->input());  // left in the stream's buffer
    ASSERT_EQ(child->write(odd.data(), odd.size(), 30), WriteOutcome::written);
    ASSERT_EQ(child->write("", 0, 30), WriteOutcome::written);
    std::fputs("exit\n", child->input());
    const auto exit = finish(*child);
    ASSERT_TRUE(exit.has_value());
    EXPECT_FALSE(exit->signaled);
    EXPECT_EQ(exit->code, 0);
    EXPECT_TRUE(same_bytes(read_file(log_path), crlf(first + big + "e\n" + odd + "exit\n")));
}

// A stand-in that says something on its error output and exits at once:
// ended() reports the status (never a signal), the message is appended to
// the error file after what it held, and writes report the end.
TEST_F(ChildProcessTest, EndedReportsTheExitStatusAndTheMessageIsAppended) {
    for (const int status : {0, 3, 255}) {
        SCOPED_TRACE(status);
        write_file(error_path, "earlier\r\n");
        EnvironmentVariable message("KORVEL_STANDIN_STDERR", "gnuplot: no display " + std::to_string(status));
        EnvironmentVariable exit("KORVEL_STANDIN_EXIT", std::to_string(status));
        auto child = start();
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->wait_until(in_seconds(20)));
        const auto ended = child->ended();
        ASSERT_TRUE(ended.has_value());
        EXPECT_FALSE(ended->signaled);
        EXPECT_EQ(ended->code, status);
        EXPECT_EQ(read_file(error_path), "earlier\r\ngnuplot: no display " + std::to_string(status) + "\r\n");
        EXPECT_EQ(child->write("plot x\n", 7, 30), WriteOutcome::ended);
        EXPECT_EQ(child->ended()->code, status);  // answered from memory
    }
}

// The child appends to its error file: once the host has emptied the file
// (as it does to keep it small), the child's next line starts at its
// beginning rather than at the old end, behind a gap of NUL bytes.
TEST_F(ChildProcessTest, TheChildAppendsToItsErrorFileEvenAfterTheHostEmptiedIt) {
    auto child = start();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->write("print \"first\"\n", 14, 30), WriteOutcome::written);
    for (int i = 0; i < 1000 && read_file(error_path).empty(); ++i) ::Sleep(10);
    ASSERT_EQ(read_file(error_path), "first\r\n");
    fs::resize_file(error_path, 0);
    ASSERT_EQ(child->write("print \"second\"\n", 15, 30), WriteOutcome::written);
    EXPECT_EQ(finish(*child)->code, 0);
    EXPECT_EQ(read_file(error_path), "second\r\n");
}

// Without an error file the child's error output goes to the NUL device.
TEST_F(ChildProcessTest, AnEmptyErrorFileSendsTheErrorOutputNowhere) {
    EnvironmentVariable message("KORVEL_STANDIN_STDERR", "said to nobody");
    EnvironmentVariable exit("KORVEL_STANDIN_EXIT", "5");
    auto child = ChildProcess::start(command(), "", true);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait_until(in_seconds(20)));
    EXPECT_EQ(child->ended()->code, 5);
    EXPECT_FALSE(fs::exists(error_path));
}

TEST_F(ChildProcessTest, ARunningChildHasNotEndedUntilItExits) {
    auto child = start();
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->ended().has_value());
    EXPECT_FALSE(child->wait_until(Clock::now()));  // a deadline already passed only looks
    ASSERT_EQ(child->write("exit\n", 5, 30), WriteOutcome::written);
    ASSERT_TRUE(child->wait_until(in_seconds(20)));
    EXPECT_EQ(child->ended()->code, 0);
}

// A child that never reads: the write fills the pipe and gives up after the
// bound; the next one, with a bound of an hour, gives up at once while the
// pipe is still full (the test would time out otherwise), though a few
// bytes might still fit. The child is left running.
TEST_F(ChildProcessTest, AWriteToAChildThatNeverReadsStallsAndTheNextGivesUpAtOnce) {
    EnvironmentVariable never("KORVEL_STANDIN_READ_LIMIT", "0");
    auto child = start();
    ASSERT_NE(child, nullptr);
    const std::string data = lines(20000, 100);  // 2 MB, far more than the pipe holds
    EXPECT_EQ(child->write(data.data(), data.size(), 0.5), WriteOutcome::stalled);
    EXPECT_EQ(child->write(data.data(), data.size(), 3600), WriteOutcome::stalled);
    EXPECT_FALSE(child->ended().has_value());
    child->close_input();  // never blocks, though the pipe is full
    child->terminate();
    EXPECT_TRUE(child->ended().has_value());
}

// A child that stops reading after a while stalls the write too, after
// taking what it read; a caller's bytes left in input() do not keep
// close_input() from returning.
TEST_F(ChildProcessTest, AChildThatStopsReadingStallsTheWriteAfterWhatItTook) {
    EnvironmentVariable limit("KORVEL_STANDIN_READ_LIMIT", "100000");
    auto child = start_reading();
    ASSERT_NE(child, nullptr);
    const std::string data = lines(20000, 100);
    EXPECT_EQ(child->write(data.data(), data.size(), 0.5), WriteOutcome::stalled);
    const std::string taken = read_file(log_path);
    EXPECT_GE(taken.size(), 100000u);
    EXPECT_TRUE(same_bytes(taken, crlf(first_line + data).substr(0, taken.size())));
    std::fputs("plot x\n", child->input());
    child->close_input();
    EXPECT_EQ(child->input(), nullptr);
    EXPECT_EQ(child->write("x\n", 2, 30), WriteOutcome::ended);
    child->terminate();
}

// A slow but steady reader: the stand-in pauses 2 ms after each of 1500
// lines of 1000 bytes. Once it reads (its start-up is no part of the
// test), the pipe holds 256 KiB, so the write lasts while it reads at least
// the 1230 lines beyond that, 2.4 s or more: far longer than the bound of
// 1 s, which only a pause without progress may reach.
TEST_F(ChildProcessTest, ASlowButSteadyReaderIsNeverCutOff) {
    EnvironmentVariable pause("KORVEL_STANDIN_PAUSE_MS", "2");
    auto child = start_reading();
    ASSERT_NE(child, nullptr);
    const std::string data = lines(1500, 1000);
    EXPECT_EQ(child->write(data.data(), data.size(), 1), WriteOutcome::written);
    EXPECT_EQ(finish(*child)->code, 0);
    EXPECT_TRUE(same_bytes(read_file(log_path), crlf(first_line + data)));
}

// terminate() ends the whole job: cmd and the program it started.
TEST_F(ChildProcessTest, TerminateEndsCmdAndWhatItStarted) {
    EnvironmentVariable never("KORVEL_STANDIN_READ_LIMIT", "0");
    auto child = start();
    ASSERT_NE(child, nullptr);
    const HANDLE standin = korvel_win::open_started_program(static_cast<DWORD>(child->id()), L"gnuplot.exe");
    ASSERT_NE(standin, nullptr);
    child->terminate();
    EXPECT_TRUE(child->ended().has_value());
    EXPECT_TRUE(korvel_win::ends_within(standin, 20000));
    ::CloseHandle(standin);
}

// No gnuplot in the 64-bit program folders; the stand-in as gnuplot.exe in
// the 32-bit one, or in a folder on PATH whose name cmd.exe reads specially
// (a PATH entry with a semicolon in quotes): the default finds it, and the
// line found starts it, for a plot and, with -persist and no job, a kept one.
TEST_F(ChildProcessTest, TheDefaultGnuplotIsFoundAndStartsFromAnyFolder) {
    ASSERT_FALSE(fs::exists("C:\\Program Files\\gnuplot\\bin\\gnuplot.exe"));
    ASSERT_FALSE(fs::exists("C:\\Program Files (x86)\\gnuplot\\bin\\gnuplot.exe"));
    const fs::path programs = scratch.path() / "programs";
    const fs::path programs_x86 = scratch.path() / "Program Files (x86)";
    struct Place {
        fs::path folder;
        bool on_path;
    };
    const Place places[] = {
        {programs_x86 / "gnuplot" / "bin", false},
        {scratch.path() / "stand in", true},
        {scratch.path() / "R&D", true},
        {scratch.path() / "a^b", true},
        {scratch.path() / "x (1)", true},
        {scratch.path() / "semi;colon", true},
    };
    EnvironmentVariable w6432("ProgramW6432", programs.string());
    EnvironmentVariable files("ProgramFiles", programs.string());
    const std::string old_path = EnvironmentVariable::get("PATH").value_or("");
    for (const Place& place : places) {
        const fs::path program = place.folder / "gnuplot.exe";
        fs::create_directories(place.folder);
        fs::copy_file(KORVEL_STANDIN_PATH, program, fs::copy_options::overwrite_existing);
        EnvironmentVariable x86("ProgramFiles(x86)", (place.on_path ? programs : programs_x86).string());
        EnvironmentVariable path("PATH", (place.on_path ? "\"" + place.folder.string() + "\";" : "") + old_path);
        const auto located = KORVEL::platform::locate_gnuplot(KORVEL::platform::default_gnuplot_command());
        EXPECT_EQ(located.line, "\"" + program.string() + "\"");
        EXPECT_FALSE(located.missing.has_value());
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(program.string() + (kept ? ", kept" : ""));
            fs::remove(log_path);
            auto child = ChildProcess::start(located.line + " -persist", error_path.string(), !kept);
            ASSERT_NE(child, nullptr);
            ASSERT_EQ(child->write("plot x\n", 7, 30), WriteOutcome::written);
            EXPECT_EQ(finish(*child)->code, 0);
            EXPECT_EQ(read_file(log_path), "plot x\r\n");
        }
        fs::remove(program);  // the next place is the only one
    }
}

// Children that end by themselves and children that are ended, kept or not,
// twenty-five of each: the host holds as many handles afterwards as before,
// so none of a child's (process, thread, job, pipe, error file, standard
// output) is left.
TEST_F(ChildProcessTest, ChildrenLeaveNoHandleBehind) {
    const auto cycle = [&](bool stuck, bool kill_with_host) {
        EnvironmentVariable never("KORVEL_STANDIN_READ_LIMIT", stuck ? std::optional<std::string>("0") : std::nullopt);
        auto child = start(kill_with_host);
        ASSERT_NE(child, nullptr);
        child->write("plot x\n", 7, 30);
        child->close_input();
        if (!child->wait_until(stuck ? Clock::now() : in_seconds(20))) child->terminate();
        EXPECT_TRUE(child->ended().has_value());
    };
    const auto four_cycles = [&] {
        for (const bool stuck : {false, true}) {
            for (const bool kill_with_host : {true, false}) cycle(stuck, kill_with_host);
        }
    };
    four_cycles();  // the first children's start-up opens handles the process keeps
    const int before = korvel_win::open_handle_count();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 25; ++i) four_cycles();
    EXPECT_EQ(korvel_win::open_handle_count(), before);
}

// The error file must be a file Korvel can append to: a folder in its place,
// or a folder that does not exist, leaves nothing started.
TEST_F(ChildProcessTest, AnErrorFileThatCannotBeOpenedStartsNothing) {
    fs::create_directories(scratch.path() / "a folder");
    for (const fs::path& error_file : {scratch.path() / "a folder", scratch.path() / "no folder" / "errors.txt"}) {
        SCOPED_TRACE(error_file.string());
        EXPECT_EQ(ChildProcess::start(command(), error_file.string(), true), nullptr);
    }
    EXPECT_FALSE(fs::exists(log_path));
}

// Before the unload the caller's bound holds. From DLL_PROCESS_DETACH on,
// whatever its reserved argument says, a close may wait only what is left of
// the unload's one second.
TEST(ChildProcessCloseWait, IsCappedByOneSecondOnceTheLibraryIsUnloaded) {
    for (const bool exiting : {false, true}) {
        SCOPED_TRACE(exiting);
        int reserved = 0;
        if (!exiting) {
            EXPECT_FALSE(KORVEL::platform::close_wait_cap_seconds().has_value());
            EXPECT_FALSE(KORVEL::platform::unload_time_left().has_value());
        }
        DllMain(nullptr, DLL_PROCESS_DETACH, exiting ? &reserved : nullptr);
        const std::optional<double> cap = KORVEL::platform::close_wait_cap_seconds();
        ASSERT_TRUE(cap.has_value());
        EXPECT_GE(*cap, 0.0);
        EXPECT_LE(*cap, 1.0);
        EXPECT_EQ(KORVEL::platform::host_process_exiting(), exiting);
    }
}
// During an unload a write to a full pipe gets only what the unload's
// second has left, whatever its own bound (an hour here: the test would
// time out otherwise), and it is the first write to stall.
TEST_F(ChildProcessTest, AWriteDuringAnUnloadGivesUpWithinItsSecond) {
    EnvironmentVariable never("KORVEL_STANDIN_READ_LIMIT", "0");
    auto child = start();
    ASSERT_NE(child, nullptr);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    const std::string data = lines(20000, 100);  // far more than the pipe holds
    EXPECT_EQ(child->write(data.data(), data.size(), 3600), WriteOutcome::stalled);
    child->close_input();
    child->terminate();
}

// What CreateProcessW is asked for, seen through the platform's seam.
struct CreateCall {
    int calls = 0;
    std::wstring application;
    std::wstring command_line;
    BOOL inherit = FALSE;
    DWORD flags = 0;
    DWORD startup_size = 0;
    DWORD startup_flags = 0;
    bool std_handles_inheritable = false;
};
CreateCall seen;

BOOL WINAPI recording_create_process(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process,
                                     LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                     LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
    ++seen.calls;
    seen.application = application != nullptr ? application : L"";
    seen.command_line = command_line;
    seen.inherit = inherit;
    seen.flags = flags;
    seen.startup_size = startup->cb;
    seen.startup_flags = startup->dwFlags;
    seen.std_handles_inheritable = true;
    for (const HANDLE h : {startup->hStdInput, startup->hStdOutput, startup->hStdError}) {
        DWORD handle_flags = 0;
        const bool inheritable = ::GetHandleInformation(h, &handle_flags) && (handle_flags & HANDLE_FLAG_INHERIT);
        seen.std_handles_inheritable = seen.std_handles_inheritable && inheritable;
    }
    return ::CreateProcessW(application, command_line, process, thread, inherit, flags, environment, folder, startup,
                            info);
}

// Every child is created without a console window, through the system's
// cmd.exe with the line in quotes after "/d /s /c" (run as it stands, with
// no AutoRun before it), with the three standard handles
// passed by the extended start-up information; only a child that dies with
// the host starts suspended (to join its job before it runs).
TEST_F(ChildProcessTest, CreatesEveryChildWithoutAConsoleWindow) {
    for (const bool kill_with_host : {true, false}) {
        SCOPED_TRACE(kill_with_host);
        seen = CreateCall{};
        KORVEL::platform::create_process_w = &recording_create_process;
        auto child = start(kill_with_host);
        KORVEL::platform::create_process_w = &::CreateProcessW;
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_NE(seen.flags & CREATE_NO_WINDOW, 0u);
        EXPECT_NE(seen.flags & EXTENDED_STARTUPINFO_PRESENT, 0u);
        EXPECT_EQ((seen.flags & CREATE_SUSPENDED) != 0, kill_with_host);
        EXPECT_EQ(seen.flags & (CREATE_NEW_CONSOLE | DETACHED_PROCESS), 0u);
        EXPECT_EQ(seen.startup_size, sizeof(STARTUPINFOEXW));
        EXPECT_NE(seen.startup_flags & STARTF_USESTDHANDLES, 0u);
        EXPECT_TRUE(seen.inherit);
        EXPECT_TRUE(seen.std_handles_inheritable);
        const std::wstring cmd = L"\\cmd.exe";
        ASSERT_GE(seen.application.size(), cmd.size());
        EXPECT_EQ(_wcsicmp(seen.application.substr(seen.application.size() - cmd.size()).c_str(), cmd.c_str()), 0);
        const std::u16string line = KORVEL::platform::narrow_to_utf16(command());
        EXPECT_EQ(seen.command_line, L"cmd.exe /d /s /c \"" + std::wstring(line.begin(), line.end()) + L"\"");
        EXPECT_EQ(finish(*child)->code, 0);
    }
}

// A handle that the host has made inheritable reaches no child: cmd gets only
// its three standard handles, so nothing it starts can signal the host's
// event. The same helper started with plain inheritance can, which shows
// that the check works.
TEST_F(ChildProcessTest, NoOtherInheritableHandleOfTheHostReachesTheChild) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    const HANDLE event = ::CreateEventW(&attributes, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    const std::string helper_line = "\"" + std::string(KORVEL_CHILD_HELPER) + "\" signal " +
                                    std::to_string(reinterpret_cast<std::uintptr_t>(event));
    auto child = ChildProcess::start(helper_line, error_path.string(), true);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait_until(in_seconds(20)));
    EXPECT_EQ(child->ended()->code, 1);
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    const std::u16string wide_line = KORVEL::platform::narrow_to_utf16(helper_line);
    std::wstring line(wide_line.begin(), wide_line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup, &info));
    EXPECT_TRUE(korvel_win::ends_within(info.hProcess, 20000));
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    ::CloseHandle(event);
}

// A helper host process (child_helper host) with a stand-in that never
// reads as its child, killed from outside as Excel might die.
struct KilledHost {
    HANDLE cmd = nullptr;
    HANDLE standin = nullptr;
};

KilledHost kill_a_host(const fs::path& standin, const fs::path& error_file, bool kill_with_host) {
    KilledHost result;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &attributes, 0)) return result;
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    const std::string line = "\"" + std::string(KORVEL_CHILD_HELPER) + "\" host " + (kill_with_host ? "1" : "0") +
                             " \"" + error_file.string() + "\" \"" + standin.string() + "\"";
    const std::u16string wide_line = KORVEL::platform::narrow_to_utf16(line);
    std::wstring mutable_line(wide_line.begin(), wide_line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION host{};
    const bool created = ::CreateProcessW(nullptr, &mutable_line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &startup, &host);
    ::CloseHandle(write_end);
    std::string id;
    char c = 0;
    DWORD got = 0;
    while (created && ::ReadFile(read_end, &c, 1, &got, nullptr) && got == 1 && c != '\n') id += c;
    ::CloseHandle(read_end);
    if (!created) return result;
    const DWORD cmd_id = static_cast<DWORD>(std::strtoul(id.c_str(), nullptr, 10));
    result.cmd = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, cmd_id);
    result.standin = korvel_win::open_started_program(cmd_id, L"gnuplot.exe");
    ::TerminateProcess(host.hProcess, 9);
    ::WaitForSingleObject(host.hProcess, INFINITE);
    ::CloseHandle(host.hThread);
    ::CloseHandle(host.hProcess);
    return result;
}

// The job that a child joins ends cmd and the stand-in when their host dies
// without closing anything; a kept child has no such job and lives on.
TEST_F(ChildProcessTest, AHostKilledFromOutsideTakesOnlyItsNonKeptChildrenWithIt) {
    EnvironmentVariable never("KORVEL_STANDIN_READ_LIMIT", "0");
    for (const bool kill_with_host : {true, false}) {
        SCOPED_TRACE(kill_with_host);
        const KilledHost host = kill_a_host(exe, error_path, kill_with_host);
        ASSERT_NE(host.cmd, nullptr);
        ASSERT_NE(host.standin, nullptr);
        if (kill_with_host) {
            EXPECT_TRUE(korvel_win::ends_within(host.standin, 20000));
            EXPECT_TRUE(korvel_win::ends_within(host.cmd, 20000));
        } else {
            EXPECT_FALSE(korvel_win::ends_within(host.standin, 500));
            EXPECT_FALSE(korvel_win::ends_within(host.cmd, 0));
            ::TerminateProcess(host.standin, 1);
            ::TerminateProcess(host.cmd, 1);
        }
        ::CloseHandle(host.standin);
        ::CloseHandle(host.cmd);
    }
}

}  // namespace
