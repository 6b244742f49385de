#include "registry/plot_registry.h"

#include "engine/text_routines.h"
#include "registry/registry_texts.h"
#include "registry/handle.h"

namespace KORVEL {

namespace {

constexpr int default_width = 300;
constexpr int default_height = 200;

// At namespace scope rather than function-local, so that it exists before any
// worksheet call and its destruction at unload closes the plots' pipes.
PlotRegistry process_registry;

}  // namespace

PlotRegistry& plot_registry() { return process_registry; }

PlotRegistry::~PlotRegistry() {
    std::vector<PlotCore*> cores;
    for (auto& [key, entry] : entries_) {
        cores.push_back(entry.core.get());
    }
    PlotCore::close_together(cores);
}

std::string PlotRegistry::create_plot(const std::string& name, const std::string& key, bool keep, int width, int height,
                                      std::optional<std::uintptr_t> sheet_id) {
    const int w = width > 0 ? width : default_width;
    const int h = height > 0 ? height : default_height;
    auto core = std::make_shared<PlotCore>(keep, w, h);
    if (!core->started()) {
        const std::string reason = core->end_reason();
        throw std::string(create_failed_error) + (reason.empty() ? "" : ": " + reason);
    }
    boost::shared_ptr<Plot> plot(new Plot(core));
    std::string handle = make_handle(name, key, 0);
    file_entry(key, plot, core, sheet_id);
    return handle;
}

std::string PlotRegistry::cell_entry_key(int row, int column, std::uintptr_t sheet_id) const {
    const std::vector<std::string> keys = cell_keys(row, column, sheet_id);
    // The sheet's own entry first, at whatever length it was filed: a shorter
    // key that has come free since must not part a cell from its plot.
    for (const std::string& key : keys) {
        const auto found = entries_.find(key);
        if (found != entries_.end() && found->second.sheet_id == sheet_id) return key;
    }
    for (const std::string& key : keys) {
        if (entries_.find(key) == entries_.end()) return key;
    }
    // Every key held: only a sheet whose longer identifier ends in all of this
    // one's can hold the last, and it then gives way.
    return keys.back();
}

void PlotRegistry::file_entry(const std::string& key, const boost::shared_ptr<Plot>& plot,
                              const std::shared_ptr<PlotCore>& core, std::optional<std::uintptr_t> sheet_id) {
    entries_[key] = PlotEntry{plot, core, 0, sheet_id};
}

PlotEntry* PlotRegistry::find_entry(const std::string& key) {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

std::string PlotRegistry::next_handle(PlotEntry& entry, const std::string& name, const std::string& key) {
    ++entry.version;
    return make_handle(name, key, entry.version);
}

void PlotRegistry::erase_entry(const std::string& key) { entries_.erase(key); }

std::string PlotRegistry::make_permanent(const std::string& handle, const std::string& new_name) {
    const std::string missing = no_plot_for_handle_error;
    std::string name;
    std::string key;
    if (!split_handle(handle, name, key)) {
        throw missing + handle;
    }
    PlotEntry* entry = find_entry(key);
    if (entry == nullptr) {
        throw missing + handle;
    }
    const boost::shared_ptr<Plot> plot = entry->plot;
    const std::shared_ptr<PlotCore> core = entry->core;
    ++permanent_counter_;
    const std::string permanent_key = "VBA_" + to_text(permanent_counter_);
    const std::string permanent_name = new_name.empty() ? name : new_name;
    std::string result = make_handle(permanent_name, permanent_key, 0);
    // Filed under the new key before the old one goes, so that running out of
    // memory half way cannot lose the plot.
    file_entry(permanent_key, plot, core);
    if (permanent_key != key) {
        entries_.erase(key);
    }
    return result;
}

ResolvedHandle PlotRegistry::resolve_handle(const std::string& handle, const std::string& not_found) {
    ResolvedHandle resolved;
    if (!split_handle(handle, resolved.name, resolved.key)) {
        throw std::string(handle_format_error) + handle;
    }
    resolved.entry = find_entry(resolved.key);
    if (resolved.entry == nullptr) {
        throw not_found + handle;
    }
    return resolved;
}

}  // namespace KORVEL
