#include "addin/caller_key.h"

#include <string>

#include "registry/handle.h"
#include "xlkit/xlf_coerce.h"
#include "xlkit/xlf_excel.h"

namespace KORVEL {

CallerKey caller_key(const PlotRegistry& registry) {
    // The answer owns Excel's memory and gives it back when it goes out of
    // scope, on a throw as well.
    const xlkit::XlfAnswer caller = xlkit::XlfExcel::instance().caller();
    if (!caller.value().is_ref()) return CallerKey{non_cell_key(), std::nullopt};
    const xlkit::XlfRef ref = xlkit::as_ref(caller.value());
    return CallerKey{registry.cell_entry_key(ref.row_first, ref.col_first, ref.sheet_id), ref.sheet_id};
}

std::string caller_cell() {
    const xlkit::XlfAnswer caller = xlkit::XlfExcel::instance().caller();
    if (!caller.value().is_ref()) return "VBA";
    const xlkit::XlfRef ref = xlkit::as_ref(caller.value());
    return std::to_string(ref.sheet_id) + ":" + std::to_string(ref.row_first) + ":" + std::to_string(ref.col_first);
}

}  // namespace KORVEL
