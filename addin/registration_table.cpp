// The worksheet functions as xlAutoOpen registers them, in this order: the
// eight of the plot's life and commands, then PlotMessages.
// Filled during static initialisation; all entries live in this one file so
// that their order is the order of definition.
#include "engine/user_texts.h"
#include "xlkit/xlf_func_desc.h"

namespace {

namespace help = KORVEL::help;

using KORVEL::xlkit::XlfFuncDesc;
using KORVEL::xlkit::XlfRegistration;

XlfRegistration plot_create{XlfFuncDesc("xlPlotCreate", "PlotCreate", help::plot_create, help::category,
                                        {{"name", help::create_name},
                                         {"keep", help::create_keep},
                                         {"width", help::create_width},
                                         {"height", help::create_height},
                                         {"force", help::create_force}})};

XlfRegistration plot_permanent{XlfFuncDesc("xlPlotPermanent", "PlotPermanent", help::plot_permanent, help::category,
                                           {{"handle", help::handle}, {"Name", help::permanent_name}})};

XlfRegistration plot_remove{
    XlfFuncDesc("xlPlotRemove", "PlotRemove", help::plot_remove, help::category, {{"handle", help::handle}})};

XlfRegistration plot_current_dir{XlfFuncDesc("xlPlotCurrentDir", "PlotCurrentDir", help::plot_current_dir,
                                             help::category, {{"handle", help::handle_optional}})};

XlfRegistration plot_command{XlfFuncDesc("xlPlotCommand", "PlotCommand", help::plot_command, help::category,
                                         {{"handle", help::handle_optional}, {"Command", help::command_command}})};

XlfRegistration plot_command_arrow{
    XlfFuncDesc("xlPlotCommand_arrow", "PlotCommand_arrow", help::plot_command_arrow, help::category,
                {{"handle", help::handle_optional}, {"N", help::arrow_n}, {"Style", help::arrow_style}})};

XlfRegistration plot_command_label{XlfFuncDesc("xlPlotCommand_label", "PlotCommand_label", help::plot_command_label,
                                               help::category,
                                               {{"handle", help::handle_optional},
                                                {"N", help::label_n},
                                                {"Label", help::label_label},
                                                {"Style", help::label_style}})};

XlfRegistration plot_vec{XlfFuncDesc("xlPlotVec", "PlotVec", help::plot_vec, help::category,
                                     {{"handle", help::handle_optional},
                                      {"file", help::vec_file},
                                      {"Vec1", help::vec_first},
                                      {"Vec2", help::vec_more},
                                      {"Vec3", help::vec_more},
                                      {"Vec4", help::vec_more},
                                      {"Vec5", help::vec_more},
                                      {"Vec6", help::vec_more}})};

XlfRegistration plot_messages{XlfFuncDesc("xlPlotMessages", "PlotMessages", help::plot_messages, help::category,
                                          {{"handle", help::handle_optional}})};

}  // namespace
