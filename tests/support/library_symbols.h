#ifndef KORVEL_TESTS_SUPPORT_LIBRARY_SYMBOLS_H
#define KORVEL_TESTS_SUPPORT_LIBRARY_SYMBOLS_H

// The KORVEL settings as a program that loads the built library (rather than
// linking it) finds them.

#include <string>

namespace korvel_test {

// Mangled names of the KORVEL settings as the library exports them; the
// Linux and the MinGW builds mangle alike.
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

}  // namespace korvel_test

#endif
