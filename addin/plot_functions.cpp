// PlotCommand_arrow, PlotCommand_label and PlotVec. Each reads all its
// arguments before it looks at the registry.
#include "addin/addin_texts.h"
#include "addin/argument_rules.h"
#include "addin/caller_key.h"
#include "addin/worksheet_frame.h"
#include "addin/worksheet_function.h"
#include "engine/send_vectors.h"
#include "registry/plot_access.h"

namespace KORVEL {

namespace {

// An arrow from the point marked before the latest one to the latest one.
std::string plot_arrow(const xlkit::XlfOper& handle_arg, const xlkit::XlfOper& n_arg, const xlkit::XlfOper& style_arg) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    const std::string style = text_or(style_arg, "");
    const int n = whole_number_or_minus_one(n_arg);
    return with_plot(handle, handle_not_found_error, [&](PlotCore&, const ResolvedHandle& target) {
        target.entry->plot->command_arrow(n, style.c_str(), no_value_number, no_value_number, no_value_number,
                                          no_value_number);
        return next_handle_of(target);
    });
}

// A label at the latest marked point.
std::string plot_label(const xlkit::XlfOper& handle_arg, const xlkit::XlfOper& n_arg, const xlkit::XlfOper& label_arg,
                       const xlkit::XlfOper& style_arg) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    const int n = whole_number_or_minus_one(n_arg);
    const std::string label = required_text(label_arg, no_label_error);
    const std::string style = text_or(style_arg, "");
    return with_plot(handle, handle_not_found_error, [&](PlotCore&, const ResolvedHandle& target) {
        target.entry->plot->command_label(label.c_str(), n, style.c_str(), no_value_number, no_value_number);
        return next_handle_of(target);
    });
}

// Up to six columns as inline data, or into a file in gnuplot's folder.
std::string plot_vec(const xlkit::XlfOper& handle_arg, const xlkit::XlfOper& file_arg, const xlkit::XlfOper& vec1,
                     const xlkit::XlfOper& vec2, const xlkit::XlfOper& vec3, const xlkit::XlfOper& vec4,
                     const xlkit::XlfOper& vec5, const xlkit::XlfOper& vec6) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    const std::string file = text_or(file_arg, "");
    std::vector<double> v1 = column_or_empty(vec1);
    std::vector<double> v2 = column_or_empty(vec2);
    std::vector<double> v3 = column_or_empty(vec3);
    std::vector<double> v4 = column_or_empty(vec4);
    std::vector<double> v5 = column_or_empty(vec5);
    std::vector<double> v6 = column_or_empty(vec6);
    return with_plot(handle, handle_not_found_error, [&](PlotCore& plot, const ResolvedHandle& target) {
        // The calling cell names the block's caller, so that a recalculation
        // of this cell alone redraws the plot it filled.
        // The session may keep the columns for a redraw: it takes them.
        std::vector<double>* const columns[column_limit] = {&v1, &v2, &v3, &v4, &v5, &v6};
        send_vectors(plot, file.c_str(), columns, file.empty() ? BlockCaller(caller_cell()) : BlockCaller());
        return next_handle_of(target);
    });
}

}  // namespace

}  // namespace KORVEL

KORVEL_WORKSHEET_FUNCTION(xlPlotCommand_arrow, plot_arrow, "PlotCommand_arrow", help::plot_command_arrow,
                          help::category, (handle, help::handle_optional), (N, help::arrow_n),
                          (Style, help::arrow_style));

KORVEL_WORKSHEET_FUNCTION(xlPlotCommand_label, plot_label, "PlotCommand_label", help::plot_command_label,
                          help::category, (handle, help::handle_optional), (N, help::label_n),
                          (Label, help::label_label), (Style, help::label_style));

KORVEL_WORKSHEET_FUNCTION(xlPlotVec, plot_vec, "PlotVec", help::plot_vec, help::category,
                          (handle, help::handle_optional), (file, help::vec_file), (Vec1, help::vec_first),
                          (Vec2, help::vec_more), (Vec3, help::vec_more), (Vec4, help::vec_more),
                          (Vec5, help::vec_more), (Vec6, help::vec_more));
