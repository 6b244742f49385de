#ifndef KORVEL_REGISTRY_PLOT_REGISTRY_H
#define KORVEL_REGISTRY_PLOT_REGISTRY_H

// The plots that worksheet formulas create, filed under the key of their
// cell (or a permanent key), each with the version of its last handle.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/korvel.h"
#include "engine/plot_core.h"

namespace KORVEL {

struct PlotEntry {
    boost::shared_ptr<Plot> plot;    // never empty in a filed entry
    std::shared_ptr<PlotCore> core;  // the plot's session, which plot is a face of
    int version = 0;                 // of the last handle issued
    // The whole identifier of the sheet whose cell filed the plot: the key
    // keeps only its tail, which another sheet's may share. None for a plot
    // that no cell owns (VBA's, permanent ones).
    std::optional<std::uintptr_t> sheet_id;
};

// What resolve_handle found: the name and key the handle carries, and the
// entry filed under that key.
struct ResolvedHandle {
    std::string name;
    std::string key;
    PlotEntry* entry = nullptr;
};

class PlotRegistry {
public:
    PlotRegistry() = default;
    // Closes the inputs of all its plots' gnuplots first, then waits for them
    // all until one shared deadline, so that many stuck gnuplots cost one
    // close bound, not one each.
    ~PlotRegistry();
    PlotRegistry(const PlotRegistry&) = delete;
    PlotRegistry& operator=(const PlotRegistry&) = delete;

    // Starts a plot (sizes of 0 or less become 300 by 200) and files it under
    // key at version 0, replacing (and only then destroying) an entry there.
    // Returns its handle; throws "#Err: Can't create new Plot: " and the
    // reason when gnuplot did not start, leaving the registry as it was.
    // sheet_id is the owning cell's sheet, kept with the entry.
    std::string create_plot(const std::string& name, const std::string& key, bool keep, int width, int height,
                            std::optional<std::uintptr_t> sheet_id = std::nullopt);

    // The key for the plot of the cell at row and column of sheet sheet_id:
    // the key of that sheet's own entry for the cell when there is one, else
    // the shortest of cell_keys that no other entry holds, which for a sheet
    // that shares no tail is cell_key's. Throws as cell_key does.
    std::string cell_entry_key(int row, int column, std::uintptr_t sheet_id) const;

    // The entry filed under key, or null.
    PlotEntry* find_entry(const std::string& key);

    // Raises the entry's version by one and returns name@key@version.
    static std::string next_handle(PlotEntry& entry, const std::string& name, const std::string& key);

    // Removes the entry under key, releasing its plot; nothing if there is none.
    void erase_entry(const std::string& key);

    // Moves the entry the handle names to the key "VBA_" + the next permanent
    // number, at version 0, and returns its new handle; an empty new_name keeps
    // the handle's name. Throws "#Err: Plot does not exist for handle: " +
    // handle for a malformed handle or one without an entry.
    std::string make_permanent(const std::string& handle, const std::string& new_name);

    // Splits the handle and finds its entry. Throws "#Err: not correct
    // format: " + handle, split_handle's version error, or not_found + handle.
    ResolvedHandle resolve_handle(const std::string& handle, const std::string& not_found);

    // Files the plot and its session under key at version 0; an entry
    // already there is replaced, and its plot released, only once the new
    // one is in place.
    void file_entry(const std::string& key, const boost::shared_ptr<Plot>& plot, const std::shared_ptr<PlotCore>& core,
                    std::optional<std::uintptr_t> sheet_id = std::nullopt);

private:
    std::map<std::string, PlotEntry> entries_;
    // Permanent keys handed out so far; the next one is this plus one.
    int permanent_counter_ = 0;
};

// The registry of the loaded library: created empty at load, destroyed (with
// every plot it still holds) at unload.
PlotRegistry& plot_registry();

}  // namespace KORVEL

#endif
