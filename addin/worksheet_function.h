#ifndef KORVEL_ADDIN_WORKSHEET_FUNCTION_H
#define KORVEL_ADDIN_WORKSHEET_FUNCTION_H

// The declaration of one worksheet function, written beside its export and
// its body: what xlAutoOpen registers for it. The declaration names the
// export itself, so that a registered procedure without its export, or with
// another number of arguments, does not compile.

#include <cstddef>
#include <iterator>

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

// The number of Excel values an export takes.
template <class... Raw>
constexpr std::size_t export_arity(LPXLFOPER(XLL_STDCALL*)(Raw...)) {
    return sizeof...(Raw);
}

}  // namespace KORVEL

// Declares the worksheet function whose export is `symbol` (defined above
// it) as KORVEL::symbol##_function, for the registration table: registered
// under `excel_name` with `description` in `category`; the rest is its
// arguments' names and helps, `{{"name", help}, ...}`, one per argument of
// the export and in its order. The texts are read inside namespace KORVEL.
#define KORVEL_WORKSHEET_FUNCTION(symbol, excel_name, description, category, ...)                               \
    namespace KORVEL {                                                                                          \
    constexpr ArgumentHelp symbol##_arguments[] = __VA_ARGS__;                                                  \
    static_assert(std::size(symbol##_arguments) == export_arity(&::symbol),                                     \
                  #symbol ": one argument help per argument of the export");                                    \
    extern const WorksheetFunction symbol##_function;                                                           \
    constexpr WorksheetFunction symbol##_function{#symbol,  excel_name,         description,                    \
                                                  category, symbol##_arguments, std::size(symbol##_arguments)}; \
    }                                                                                                           \
    static_assert(true, "")

#endif
