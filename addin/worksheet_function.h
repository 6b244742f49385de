#ifndef KORVEL_ADDIN_WORKSHEET_FUNCTION_H
#define KORVEL_ADDIN_WORKSHEET_FUNCTION_H

// The one declaration of a worksheet function, written beside its body: it
// makes the export Excel calls and what xlAutoOpen registers for it, from
// the same names, so that the two cannot drift apart.

#include <cstddef>
#include <string>

#include "addin/worksheet_frame.h"
#include "platform/excel_abi.h"
#include "xlkit/xlf_oper.h"

namespace KORVEL {

// One argument as the function wizard shows it.
struct ArgumentHelp {
    const char* name;
    const char* help;
};

// Everything Excel is told of one worksheet function. Constant data only,
// made before any code runs, so that the registration table can read the
// declarations of every file whatever order their files are initialised in.
struct WorksheetFunction {
    const char* procedure;  // the export's own name, looked up by Excel
    const char* excel_name;
    const char* description;
    const char* category;
    const ArgumentHelp* arguments;
    std::size_t argument_count;
};

// The number of Excel values a body reads.
template <class... Arguments>
constexpr std::size_t body_arity(std::string (*)(const Arguments&...)) {
    return sizeof...(Arguments);
}

}  // namespace KORVEL

// Declares a worksheet function: its export `symbol`, which runs
// KORVEL::body in the worksheet frame, and KORVEL::symbol##_function, the
// registration table's row for it: registered under `excel_name` with
// `description` in `category`. The rest are its arguments in order, each
// `(name, help)`: the name is the export's parameter and, as text, the name
// the function wizard shows. Texts are read inside namespace KORVEL. Up to
// ten arguments; a body that reads another number does not compile.
#define KORVEL_WORKSHEET_FUNCTION(symbol, body, excel_name, description, category, ...)                          \
    static_assert(::KORVEL::body_arity(&::KORVEL::body) == KORVEL_ARGS_COUNT(__VA_ARGS__),                       \
                  #body " reads one Excel value per argument of " #symbol);                                      \
    XLL_EXPORT LPXLFOPER XLL_STDCALL symbol(KORVEL_ARGS_EACH(KORVEL_ARGS_PARAMETER, __VA_ARGS__)) {              \
        return ::KORVEL::worksheet_frame(::KORVEL::body, KORVEL_ARGS_EACH(KORVEL_ARGS_NAME, __VA_ARGS__));       \
    }                                                                                                            \
    namespace KORVEL {                                                                                           \
    constexpr ArgumentHelp symbol##_arguments[] = {KORVEL_ARGS_EACH(KORVEL_ARGS_HELP, __VA_ARGS__)};             \
    extern const WorksheetFunction symbol##_function;                                                            \
    constexpr WorksheetFunction symbol##_function{#symbol,  excel_name,         description,                     \
                                                  category, symbol##_arguments, KORVEL_ARGS_COUNT(__VA_ARGS__)}; \
    }                                                                                                            \
    static_assert(true, "")

// What one (name, help) pair becomes in the export's parameters, in its
// call of the body, and in the registration row.
#define KORVEL_ARGS_PARAMETER(name, help) LPXLFOPER name
#define KORVEL_ARGS_NAME(name, help) name
#define KORVEL_ARGS_HELP(name, help) \
    { #name, help }

// The number of its arguments (1 to 10), and macro m applied to each of
// them (each a parenthesised list), joined by commas.
#define KORVEL_ARGS_COUNT(...) KORVEL_ARGS_COUNT_(__VA_ARGS__, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define KORVEL_ARGS_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, n, ...) n
#define KORVEL_ARGS_EACH(m, ...) KORVEL_ARGS_JOIN(KORVEL_ARGS_EACH_, KORVEL_ARGS_COUNT(__VA_ARGS__))(m, __VA_ARGS__)
#define KORVEL_ARGS_JOIN(a, b) KORVEL_ARGS_JOIN_(a, b)
#define KORVEL_ARGS_JOIN_(a, b) a##b
#define KORVEL_ARGS_EACH_1(m, a) m a
#define KORVEL_ARGS_EACH_2(m, a, ...) m a, KORVEL_ARGS_EACH_1(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_3(m, a, ...) m a, KORVEL_ARGS_EACH_2(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_4(m, a, ...) m a, KORVEL_ARGS_EACH_3(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_5(m, a, ...) m a, KORVEL_ARGS_EACH_4(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_6(m, a, ...) m a, KORVEL_ARGS_EACH_5(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_7(m, a, ...) m a, KORVEL_ARGS_EACH_6(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_8(m, a, ...) m a, KORVEL_ARGS_EACH_7(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_9(m, a, ...) m a, KORVEL_ARGS_EACH_8(m, __VA_ARGS__)
#define KORVEL_ARGS_EACH_10(m, a, ...) m a, KORVEL_ARGS_EACH_9(m, __VA_ARGS__)

#endif
