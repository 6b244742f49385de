#ifndef KORVEL_TESTS_WINDOWS_WINDOWS_SUPPORT_H
#define KORVEL_TESTS_WINDOWS_WINDOWS_SUPPORT_H

// Helpers for the tests that run the built XLL under Wine (or Windows).

#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/engine_support.h"

namespace korvel_win {

using korvel_test::golden;
using korvel_test::read_file;
using korvel_test::set_environment;
using korvel_test::write_file;

namespace fs = std::filesystem;

// Mangled names of the KORVEL path settings, as the XLL exports them.
constexpr char set_path_exe_symbol[] =
    "_ZN6KORVEL12set_path_exeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
constexpr char set_path_temp_symbol[] =
    "_ZN6KORVEL13set_path_tempERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
constexpr char get_path_temp_symbol[] = "_ZN6KORVEL13get_path_tempB5cxx11Ev";
constexpr char get_path_exe_symbol[] = "_ZN6KORVEL12get_path_exeB5cxx11Ev";
constexpr char initialization_var_symbol[] = "_ZN6KORVEL4Plot18initialization_varE";
constexpr char set_time_limits_symbol[] = "_ZN6KORVEL15set_time_limitsEddd";
using SetText = void (*)(const std::string&);
using SetTimeLimits = void (*)(double, double, double);
using GetText = std::string (*)();

// The user's temporary folder as the system reports it, in the ANSI code page.
inline std::string system_temp_folder() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// True when the system's ANSI code page holds every character of `text`.
inline bool code_page_holds(const std::wstring& text) {
    BOOL lossy = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, &lossy);
    return n > 0 && !lossy;
}

// What a text file written in text mode holds on Windows: every LF as CR LF.
inline std::string crlf(const std::string& lf_text) {
    std::string out;
    for (const char c : lf_text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A fresh folder under the system's temporary folder, with blanks in its
// name, removed with everything in it at the end of the test.
class Scratch {
public:
    Scratch() {
        static int serial = 0;
        for (;;) {
            path_ = fs::path(system_temp_folder()) /
                    ("korvel win " + std::to_string(::GetCurrentProcessId()) + " " + std::to_string(++serial));
            if (fs::create_directory(path_)) break;
        }
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }
    // The folder as a Korvel folder text: backslashes, one at the end.
    std::string folder() const { return path_.string() + "\\"; }

private:
    fs::path path_;
};

// The recording stand-in for gnuplot, copied into a folder whose name holds
// a blank, so that cmd.exe must take the quoted path as one word. It logs to
// log() and answers queries from the given variable table.
class StandinGnuplot {
public:
    explicit StandinGnuplot(const Scratch& scratch, const std::string& variables = "")
        : exe_(scratch.path() / "stand in" / "gnuplot.exe"), log_(scratch.path() / "standin.log") {
        fs::create_directories(exe_.parent_path());
        fs::copy_file(KORVEL_STANDIN_PATH, exe_, fs::copy_options::overwrite_existing);
        const fs::path table = scratch.path() / "standin.vars";
        write_file(table, variables);
        set_environment("KORVEL_STANDIN_LOG", log_.string());
        set_environment("KORVEL_STANDIN_VARS", table.string());
    }

    // The path_exe text that starts it: the quoted path.
    std::string command() const { return "\"" + exe_.string() + "\""; }
    std::string log() const { return read_file(log_); }
    bool started() const { return fs::exists(log_); }

private:
    fs::path exe_;
    fs::path log_;
};

// True when every line end of the text is CR LF.
inline bool only_crlf(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

}  // namespace korvel_win

#endif
