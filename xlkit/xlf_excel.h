#ifndef KORVEL_XLKIT_XLF_EXCEL_H
#define KORVEL_XLKIT_XLF_EXCEL_H

#include <initializer_list>
#include <memory>
#include <vector>

#include "xlkit/xl_types.h"
#include "xlkit/xlf_oper.h"

namespace KORVEL::xlkit {

class XlfExcel;

// Excel's answer to a call. After a successful call it holds Excel's memory
// and gives it back through xlFree of the binding that called, once: in
// release() or at the latest in its destructor. A failed call's answer (and
// xlFree's) holds nothing of Excel's.
class XlfAnswer {
public:
    // No answer yet: an omitted value.
    XlfAnswer() = default;
    // Excel's answer `value`, handed out by `owner`; a null owner has nothing
    // to give back.
    XlfAnswer(XlfOper value, XlfExcel* owner) noexcept;
    XlfAnswer(XlfAnswer&& other) noexcept;
    XlfAnswer& operator=(XlfAnswer&& other) noexcept;
    XlfAnswer(const XlfAnswer&) = delete;
    XlfAnswer& operator=(const XlfAnswer&) = delete;
    ~XlfAnswer() { release(); }

    // The value as Excel wrote it, of the calling binding's version.
    const XlfOper& value() const { return value_; }

    // Gives Excel's memory back through xlFree, as Excel gave it; never
    // throws. Afterwards the answer is an omitted value.
    void release() noexcept;

private:
    XlfOper value_;
    XlfExcel* owner_ = nullptr;  // the binding to give it back to; null: nothing to give back
};

// A binding to Excel: which callback it calls, and the calls through it. The
// process has one, instance(), bound to what the host process offers;
// nothing calls Excel before the first entry point runs, as static
// initialisation never binds. A program that plays Excel itself can bind one
// to its own callbacks.
class XlfExcel {
public:
    // The process's binding to the host's callbacks.
    static XlfExcel& instance();

    // A binding to the given callbacks: version 12 when `callback12` is given,
    // else version 4 when `excel4v` is, else none. bind() keeps them.
    XlfExcel(xl::MdCallBack12Proc callback12, xl::Excel4vProc excel4v);
    ~XlfExcel();
    XlfExcel(const XlfExcel&) = delete;
    XlfExcel& operator=(const XlfExcel&) = delete;

    // Looks up the host's callbacks: version 12 when the process exports
    // MdCallBack12, else version 4 through Excel4v. Returns whether one was
    // found. xlAutoOpen binds; any other use binds on first need.
    bool bind();
    // Forgets the callback and frees all temporary memory (xlAutoClose).
    void unbind();
    // 12 or 4 for the bound interface, 0 when the host offers neither. Binds
    // if not yet bound.
    int version();
    bool excel12() { return version() == 12; }

    // Frees everything the kit handed out to Excel since the last call (its
    // temporary memory): the first step of every worksheet function.
    void free_memory();

    // True while Excel's function wizard is open.
    bool is_called_by_function_wizard();

    // Calls Excel's function `xlfn` with the given arguments and returns its
    // answer. Throws per xlf_throw_on_code when Excel answers a failure,
    // std::runtime_error when no callback is bound and std::invalid_argument
    // for an argument of the other version.
    XlfAnswer call(int xlfn, std::initializer_list<const XlfOper*> args = {});
    // As call, but hands back Excel's return code instead of throwing on a
    // failure; `answer` receives the answer (its old value goes afterwards, as
    // it may be one of the arguments).
    int call_code(int xlfn, XlfAnswer& answer, std::initializer_list<const XlfOper*> args = {});
    int call_code(int xlfn, XlfAnswer& answer, const std::vector<const XlfOper*>& args);

    // The calling cell or range (xlfCaller, 89); see XlfOper::is_ref and
    // xlkit::as_ref.
    XlfAnswer caller() { return call(xl::xlfCaller); }

    struct State;

private:
    XlfExcel();
    std::unique_ptr<State> state_;
};

}  // namespace KORVEL::xlkit

#endif
