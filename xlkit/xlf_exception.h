#ifndef KORVEL_XLKIT_XLF_EXCEPTION_H
#define KORVEL_XLKIT_XLF_EXCEPTION_H

#include <stdexcept>
#include <string>

namespace KORVEL::xlkit {

// The kit's own exceptions. A worksheet frame catches XlfException (the base
// of all four) before std::exception and answers them with a null result.

// A value the kit could not build or read; also the base of the kit's
// exceptions.
class XlfException : public std::runtime_error {
public:
    explicit XlfException(const std::string& message = "invalid OPER structure (memory could be exhausted)");
};

// Excel answered that the value depends on a cell not yet calculated.
class XlfExceptionUncalculated : public XlfException {
public:
    XlfExceptionUncalculated();
};

// Excel answered that the user asked to stop the calculation.
class XlfExceptionAbort : public XlfException {
public:
    XlfExceptionAbort();
};

// Excel answered that its stack is exhausted.
class XlfExceptionStackOverflow : public XlfException {
public:
    XlfExceptionStackOverflow();
};

// Throws what a callback's return code means: nothing for success; the kit
// exceptions for abort, invalid value, stack overflow and uncalculated; a
// std::runtime_error with "invalid function number", "invalid number of
// arguments" or "command failed" for every other code.
void xlf_throw_on_code(int code);

}  // namespace KORVEL::xlkit

#endif
