// PlotCurrentDir and PlotCommand: direct access to a plot's gnuplot.
#include "addin/addin_texts.h"
#include "addin/argument_rules.h"
#include "addin/worksheet_frame.h"
#include "addin/worksheet_function.h"
#include "registry/plot_access.h"

namespace KORVEL {

namespace {

// A command that may move gnuplot to another folder, after which the cached
// folder must be read again: it starts with "cd " or holds " cd ".
bool changes_folder(const std::string& command) {
    return command.compare(0, 3, "cd ") == 0 || command.find(" cd ") != std::string::npos;
}

std::string plot_current_dir(const xlkit::XlfOper& handle_arg) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    return with_plot(handle, plot_not_found_error,
                     [](PlotCore& plot, const ResolvedHandle&) { return plot.current_dir(); });
}

std::string plot_command(const xlkit::XlfOper& handle_arg, const xlkit::XlfOper& command_arg) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    return with_plot(handle, plot_not_found_error, [&](PlotCore& plot, const ResolvedHandle& target) {
        // Read only once the plot is known: a bad handle is reported first.
        const std::string command = xlkit::as_string(command_arg);
        if (changes_folder(command)) {
            plot.command_cd(command);
        } else {
            plot.command(command);
        }
        return next_handle_of(target);
    });
}

}  // namespace

}  // namespace KORVEL

KORVEL_WORKSHEET_FUNCTION(xlPlotCurrentDir, plot_current_dir, "PlotCurrentDir", help::plot_current_dir, help::category,
                          (handle, help::handle_optional));

KORVEL_WORKSHEET_FUNCTION(xlPlotCommand, plot_command, "PlotCommand", help::plot_command, help::category,
                          (handle, help::handle_optional), (Command, help::command_command));
