#ifndef KORVEL_TESTS_SUPPORT_WINDOWS_SUPPORT_H
#define KORVEL_TESTS_SUPPORT_WINDOWS_SUPPORT_H

// Helpers for the tests that run the built XLL under Wine (or Windows).

#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/engine_support.h"
#include "tests/support/library_symbols.h"

namespace korvel_win {

using korvel_test::golden;
using korvel_test::read_file;
using korvel_test::set_environment;
using korvel_test::StandinProgram;
using korvel_test::TempFolder;
using korvel_test::write_file;

namespace fs = std::filesystem;

using korvel_test::get_path_exe_symbol;
using korvel_test::get_path_temp_symbol;
using korvel_test::GetText;
using korvel_test::initialization_var_symbol;
using korvel_test::set_path_exe_symbol;
using korvel_test::set_path_temp_symbol;
using korvel_test::set_time_limits_symbol;
using korvel_test::SetText;
using korvel_test::SetTimeLimits;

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

// True when every line end of the text is CR LF.
inline bool only_crlf(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

}  // namespace korvel_win

#endif
