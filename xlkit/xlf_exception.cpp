/*
 * Turns the return code of an Excel callback into a C++ exception. The three specific types derive
 * from XlfException, itself a std::runtime_error, so a handler for one of them must stand before a
 * handler for its base.
 */
#include "xlkit/xlf_exception.h"

#include "xlkit/xl_types.h"

namespace KORVEL::xlkit {

XlfException::XlfException(const std::string& message) : std::runtime_error(message) {}

XlfExceptionUncalculated::XlfExceptionUncalculated() : XlfException("cell not calculated yet") {}

XlfExceptionAbort::XlfExceptionAbort() : XlfException("calculation aborted") {}

XlfExceptionStackOverflow::XlfExceptionStackOverflow() : XlfException("Excel stack overflow") {}

// The codes are bits; a combination is read by the most serious one first.
void xlf_throw_on_code(int code) {
    if (code == xl::xlretSuccess) return;
    // With abort and uncalculated both set (1 + 64 = 65), this test wins and the cell counts as
    // aborted.
    if (code & xl::xlretAbort) throw XlfExceptionAbort();
    if (code & xl::xlretStackOvfl) throw XlfExceptionStackOverflow();
    if (code & xl::xlretUncalced) throw XlfExceptionUncalculated();
    if (code & xl::xlretInvXloper) throw XlfException();
    if (code & xl::xlretInvXlfn) throw std::runtime_error("invalid function number");
    if (code & xl::xlretInvCount) throw std::runtime_error("invalid number of arguments");
    // xlretFailed, xlretNotThreadSafe and codes with none of the bits tested above end here.
    throw std::runtime_error("command failed");
}

}  // namespace KORVEL::xlkit
