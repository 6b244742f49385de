// PlotCreate, PlotPermanent and PlotRemove: the life of a plot.
#include "addin/addin_texts.h"
#include "addin/argument_rules.h"
#include "addin/caller_key.h"
#include "addin/worksheet_frame.h"
#include "addin/worksheet_function.h"
#include "engine/korvel.h"
#include "platform/private_folder.h"
#include "platform/temp_folder.h"
#include "registry/plot_registry.h"
#include "registry/registry_texts.h"
#include "xlkit/xl_auto.h"

namespace KORVEL {

namespace {

// The plots' folders that a Korvel in an ended Excel (killed, or crashed)
// left in the temporary folder. Run at each open, not at load: deleting
// files is no work for the loader lock.
void remove_leftover_plot_folders() { platform::remove_unheld_folders(get_path_temp(), "plot-"); }

const xlkit::XlfOpenTask leftover_folders{&remove_leftover_plot_folders};

// Throws "#Err: Can't create new Plot: " and the reason when the load found
// no temporary folder it could trust: a plot would otherwise write its files
// wherever the host runs.
void require_temp_folder() {
    if (!get_path_temp().empty()) return;
    const std::string refusal = platform::temp_folder_refusal();
    if (!refusal.empty()) throw std::string(create_failed_error) + ": " + refusal;
}

// The calling cell's plot with its next version; a new plot when the cell
// has none (or only one whose gnuplot never started or has ended) or when
// forced.
std::string plot_create(const xlkit::XlfOper& name_arg, const xlkit::XlfOper& keep_arg, const xlkit::XlfOper& width_arg,
                        const xlkit::XlfOper& height_arg, const xlkit::XlfOper& force_arg) {
    const std::string name = text_or(name_arg, "Plot");
    const bool keep = flag_or_false(keep_arg);
    const int width = whole_number_or_minus_one(width_arg);
    const int height = whole_number_or_minus_one(height_arg);
    const bool force = flag_or_false(force_arg);
    PlotRegistry& registry = plot_registry();
    const CallerKey caller = caller_key(registry);
    PlotEntry* entry = registry.find_entry(caller.key);
    if (entry != nullptr && entry->core->started() && entry->core->end_reason().empty() && !force) {
        return PlotRegistry::next_handle(*entry, name, caller.key);
    }
    require_temp_folder();
    return registry.create_plot(name, caller.key, keep, width, height, caller.sheet_id);
}

std::string plot_permanent(const xlkit::XlfOper& handle_arg, const xlkit::XlfOper& name_arg) {
    const std::string handle = required_text(handle_arg, enter_handle_error);
    const std::string name = text_or(name_arg, "");
    return plot_registry().make_permanent(handle, name);
}

std::string plot_remove(const xlkit::XlfOper& handle_arg) {
    const std::string handle = required_text(handle_arg, enter_handle_error);
    PlotRegistry& registry = plot_registry();
    const ResolvedHandle target = registry.resolve_handle(handle, plot_not_found_error);
    registry.erase_entry(target.key);
    return handle + removed_text;
}

}  // namespace

}  // namespace KORVEL

KORVEL_WORKSHEET_FUNCTION(xlPlotCreate, plot_create, "PlotCreate", help::plot_create, help::category,
                          (name, help::create_name), (keep, help::create_keep), (width, help::create_width),
                          (height, help::create_height), (force, help::create_force));

KORVEL_WORKSHEET_FUNCTION(xlPlotPermanent, plot_permanent, "PlotPermanent", help::plot_permanent, help::category,
                          (handle, help::handle), (Name, help::permanent_name));

KORVEL_WORKSHEET_FUNCTION(xlPlotRemove, plot_remove, "PlotRemove", help::plot_remove, help::category,
                          (handle, help::handle));
