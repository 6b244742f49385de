// The worksheet functions as xlAutoOpen registers them, in this order: the
// eight of the plot's life and commands, then PlotMessages.
// Filled during static initialisation; all entries live in this one file so
// that their order is the order of definition.
#include "xlkit/xlf_func_desc.h"

namespace {

using KORVEL::xlkit::XlfFuncDesc;
using KORVEL::xlkit::XlfRegistration;

const char category[] = "Korvel";
const char handle_optional[] = "Plot handle [Optional]";

XlfRegistration plot_create{XlfFuncDesc("xlPlotCreate", "PlotCreate", "Create gnuplot object", category,
                                        {{"name", "name of the plot [Plot]"},
                                         {"keep", "keep adtef close Excel [false]"},
                                         {"width", "[300]"},
                                         {"height", "[200]"},
                                         {"force", "force creation of a Plot even if one already exist [false]"}})};

XlfRegistration plot_permanent{XlfFuncDesc("xlPlotPermanent", "PlotPermanent", "Replace temporary key by permanent",
                                           category,
                                           {{"handle", "Plot handle"}, {"Name", "New name [same as current]"}})};

XlfRegistration plot_remove{
    XlfFuncDesc("xlPlotRemove", "PlotRemove", "Remove handle fom memory", category, {{"handle", "Plot handle"}})};

XlfRegistration plot_current_dir{
    XlfFuncDesc("xlPlotCurrentDir", "PlotCurrentDir", "Plot currentdir", category, {{"handle", handle_optional}})};

XlfRegistration plot_command{XlfFuncDesc("xlPlotCommand", "PlotCommand", "Plot command", category,
                                         {{"handle", handle_optional}, {"Command", "Command gnuplot"}})};

XlfRegistration plot_command_arrow{
    XlfFuncDesc("xlPlotCommand_arrow", "PlotCommand_arrow", "Plot arrow from mouse click 5", category,
                {{"handle", handle_optional}, {"N", "number of the arrow [-1]"}, {"Style", "arrow style []"}})};

XlfRegistration plot_command_label{XlfFuncDesc("xlPlotCommand_label", "PlotCommand_label",
                                               "Plot label from mouse click 5", category,
                                               {{"handle", handle_optional},
                                                {"N", "number of the label [-1]"},
                                                {"Label", "Label to display"},
                                                {"Style", "arrow style []"}})};

XlfRegistration plot_vec{XlfFuncDesc("xlPlotVec", "PlotVec", "Plot vectors or save on file", category,
                                     {{"handle", handle_optional},
                                      {"file", "if present,save on file []"},
                                      {"Vec1", "Vector of double"},
                                      {"Vec2", "Vector of double []"},
                                      {"Vec3", "Vector of double []"},
                                      {"Vec4", "Vector of double []"},
                                      {"Vec5", "Vector of double []"},
                                      {"Vec6", "Vector of double []"}})};

XlfRegistration plot_messages{XlfFuncDesc("xlPlotMessages", "PlotMessages", "gnuplot messages since the last call",
                                          category, {{"handle", handle_optional}})};

}  // namespace
