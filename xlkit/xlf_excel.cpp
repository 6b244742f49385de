#include "xlkit/xlf_excel.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "platform/excel_callbacks.h"
#include "xlkit/temp_arena.h"
#include "xlkit/xlf_exception.h"

namespace KORVEL::xlkit {

XlfAnswer::XlfAnswer(XlfOper value, XlfExcel* owner) noexcept : value_(std::move(value)), owner_(owner) {}

XlfAnswer::XlfAnswer(XlfAnswer&& other) noexcept
    : value_(std::move(other.value_)), owner_(std::exchange(other.owner_, nullptr)) {}

XlfAnswer& XlfAnswer::operator=(XlfAnswer&& other) noexcept {
    if (this != &other) {
        release();
        value_ = std::move(other.value_);
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

void XlfAnswer::release() noexcept {
    if (XlfExcel* owner = std::exchange(owner_, nullptr)) {
        if (value_.get()) {
            try {
                XlfAnswer ignored;
                owner->call_code(xl::xlFree, ignored, {&value_});
            } catch (...) {
                // Excel is gone; its memory went with it.
            }
        }
    }
    value_ = XlfOper();
}

struct XlfExcel::State {
    bool bound = false;
    bool given = false;  // callbacks given at construction: bind() keeps them
    platform::ExcelLink link;
    xl::MdCallBack12Proc callback12 = nullptr;
    xl::Excel4vProc excel4v = nullptr;
};

XlfExcel::XlfExcel() : state_(new State) {}

XlfExcel::XlfExcel(xl::MdCallBack12Proc callback12, xl::Excel4vProc excel4v) : state_(new State) {
    state_->given = true;
    state_->bound = true;
    state_->callback12 = callback12;
    state_->excel4v = callback12 ? nullptr : excel4v;
}

XlfExcel::~XlfExcel() = default;

XlfExcel& XlfExcel::instance() {
    static XlfExcel excel;
    return excel;
}

bool XlfExcel::bind() {
    State& s = *state_;
    if (!s.given) {
        s.link = platform::find_excel_link();
        s.callback12 = reinterpret_cast<xl::MdCallBack12Proc>(s.link.md_callback12);
        s.excel4v = s.callback12 ? nullptr : reinterpret_cast<xl::Excel4vProc>(s.link.excel4v);
    }
    s.bound = true;
    return s.callback12 || s.excel4v;
}

void XlfExcel::unbind() {
    free_memory();
    State& s = *state_;
    s.link = {};
    s.callback12 = nullptr;
    s.excel4v = nullptr;
    s.bound = false;
    s.given = false;
}

int XlfExcel::version() {
    State& s = *state_;
    if (!s.bound) bind();
    if (s.callback12) return 12;
    if (s.excel4v) return 4;
    return 0;
}

void XlfExcel::free_memory() { free_temp_memory(); }

bool XlfExcel::is_called_by_function_wizard() {
    if (!state_->bound) bind();
    const bool low_word_only = version() == 4;
    auto main_window = [this, low_word_only]() -> std::uintptr_t {
        XlfAnswer hwnd = call(xl::xlGetHwnd);
        // The handle comes as an integer; under version 4 only its low word.
        const void* raw = hwnd.value().get();
        if (low_word_only) {
            const auto& op = *static_cast<const xl::XLOPER*>(raw);
            return static_cast<std::uint16_t>(op.val.w);
        }
        const auto& op = *static_cast<const xl::XLOPER12*>(raw);
        return static_cast<std::uint32_t>(op.val.w);
    };
    return platform::function_wizard_open(state_->link, main_window, low_word_only);
}

XlfAnswer XlfExcel::call(int xlfn, std::initializer_list<const XlfOper*> args) {
    XlfAnswer answer;
    xlf_throw_on_code(call_code(xlfn, answer, std::vector<const XlfOper*>(args)));
    return answer;
}

int XlfExcel::call_code(int xlfn, XlfAnswer& answer, std::initializer_list<const XlfOper*> args) {
    return call_code(xlfn, answer, std::vector<const XlfOper*>(args));
}

int XlfExcel::call_code(int xlfn, XlfAnswer& answer, const std::vector<const XlfOper*>& args) {
    const int v = version();
    if (v == 0) throw std::runtime_error("Excel is not reachable: the host offers neither MdCallBack12 nor Excel4v");
    // An empty XlfOper goes to Excel as an omitted argument, never as null.
    static xl::XLOPER12 missing12 = [] {
        xl::XLOPER12 m{};
        m.xltype = xl::xltypeMissing;
        return m;
    }();
    static xl::XLOPER missing4 = [] {
        xl::XLOPER m{};
        m.xltype = xl::xltypeMissing;
        return m;
    }();
    void* missing = v == 12 ? static_cast<void*>(&missing12) : static_cast<void*>(&missing4);
    std::vector<void*> raw;
    raw.reserve(args.size());
    for (const XlfOper* a : args) {
        if (!a || !a->get()) {
            raw.push_back(missing);
            continue;
        }
        // The callback reads each argument by its own layout: a value of the
        // other version would be read out of bounds.
        if (a->version() != v) throw std::invalid_argument("an Excel value of the other version");
        raw.push_back(a->get());
    }
    // A fresh value of the right size for Excel to write its answer into; the
    // old answer goes only afterwards, as it may be one of the arguments.
    XlfOper result = XlfOper::missing(v);
    // xlFree answers nothing to give back; every other success may hold
    // Excel's memory. Only the kit remembers that: the value stays as Excel
    // gave it, since xlbitXLFree is documented for values returned to Excel and
    // the answer may go back to Excel as an argument (xlFree's, for one).
    int code;
    if (v == 12) {
        auto* out = static_cast<xl::XLOPER12*>(result.get());
        code =
            state_->callback12(xlfn, static_cast<int>(raw.size()), reinterpret_cast<xl::XLOPER12**>(raw.data()), out);
    } else {
        auto* out = static_cast<xl::XLOPER*>(result.get());
        code = state_->excel4v(xlfn, out, static_cast<int>(raw.size()), reinterpret_cast<xl::XLOPER**>(raw.data()));
    }
    const bool excel_owned = code == xl::xlretSuccess && xlfn != xl::xlFree;
    answer = XlfAnswer(std::move(result), excel_owned ? this : nullptr);
    return code;
}

}  // namespace KORVEL::xlkit
