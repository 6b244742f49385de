#include "addin/caller_key.h"

#include "registry/handle.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_oper.h"

namespace KORVEL {

std::string caller_key() {
    // The XlfOper owns Excel's answer and gives it back when it goes out of
    // scope, on a throw as well.
    XlfOper caller = XlfExcel::instance().caller();
    if (!caller.is_ref()) {
        caller.release();
        return non_cell_key();
    }
    const XlfRef ref = caller.as_ref();
    caller.release();
    return cell_key(ref.row_first, ref.col_first, ref.sheet_id);
}

}  // namespace KORVEL
