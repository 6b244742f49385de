// The worksheet functions as xlAutoOpen registers them. Each is declared
// beside its body (KORVEL_WORKSHEET_FUNCTION); this table only puts the
// declarations in the order Excel receives them: the eight of the plot's
// life and commands, then PlotMessages.
#include <utility>
#include <vector>

#include "addin/worksheet_function.h"
#include "xlkit/xlf_func_desc.h"

namespace KORVEL {

extern const WorksheetFunction xlPlotCreate_function, xlPlotPermanent_function, xlPlotRemove_function,
    xlPlotCurrentDir_function, xlPlotCommand_function, xlPlotCommand_arrow_function, xlPlotCommand_label_function,
    xlPlotVec_function, xlPlotMessages_function;

namespace {

// Pointers to constant data: in place before any file's initialisation runs.
constexpr const WorksheetFunction* registration_table[] = {
    &xlPlotCreate_function,        &xlPlotPermanent_function, &xlPlotRemove_function,
    &xlPlotCurrentDir_function,    &xlPlotCommand_function,   &xlPlotCommand_arrow_function,
    &xlPlotCommand_label_function, &xlPlotVec_function,       &xlPlotMessages_function,
};

// The kit's description of a declared function.
xlkit::XlfFuncDesc func_desc(const WorksheetFunction& function) {
    std::vector<xlkit::XlfArgDesc> arguments;
    for (std::size_t i = 0; i < function.argument_count; ++i) {
        arguments.push_back({function.arguments[i].name, function.arguments[i].help});
    }
    return xlkit::XlfFuncDesc(function.procedure, function.excel_name, function.description, function.category,
                              std::move(arguments));
}

// The add-in's one entry into the kit's registration list, so that the list
// holds the table's order whichever file the loader initialises first.
[[maybe_unused]] const bool table_registered = [] {
    for (const WorksheetFunction* function : registration_table) {
        xlkit::xlf_registration_list().push_back(func_desc(*function));
    }
    return true;
}();

}  // namespace

}  // namespace KORVEL
