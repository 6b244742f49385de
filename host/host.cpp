/*
 * Drives one add-in through its entry points and routes its callbacks to the state of the live
 * Host. The constructor publishes that state in a process-wide pointer, installs three plain
 * functions in the callback library, and then loads the add-in, so the callbacks are in place
 * before any of its code runs. Each entry into the add-in goes through HostState::enter, and
 * breaches recorded during a call are thrown after its bookkeeping. Teardown closes the add-in,
 * detaches the callbacks and unloads both modules.
 */
#include "host/host.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "host/callback_library.h"
#include "host/host_state.h"
#include "host/invokers.h"
#include "host/module_loader.h"
#include "host/oper_codec.h"
#include "host/wizard_window.h"
#include "xlkit/xl_types.h"

namespace xlhost {

namespace {

using Install = void (*)(int (*)(int, int, xl::XLOPER12**, xl::XLOPER12*), int (*)(int, xl::XLOPER*, int, xl::XLOPER**),
                         int (*)());

// The installed callbacks are plain function pointers that carry no context, so they find their
// Host here. Not owning; null while no Host is alive.
HostState* active = nullptr;

int on_callback12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return active ? active->dispatch(xlfn, count, args, result) : xl::xlretFailed;
}

// The version-4 interface orders its parameters differently: the result comes before the count.
// Both forms end in the same dispatch template.
int on_excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
    return active ? active->dispatch(xlfn, count, args, result) : xl::xlretFailed;
}

int on_wizard() { return active && active->wizard ? 1 : 0; }

}  // namespace

std::string lower(std::string s) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Value HostState::read_cells(std::uintptr_t sheet, long long r1, long long r2, long long c1, long long c2) const {
    auto one = [&](long long r, long long c) {
        auto it = cells.find({sheet, r, c});
        return it == cells.end() ? Value::nil() : it->second;
    };
    // A single cell gives a plain value, not a 1 by 1 array. Bounds are inclusive: rows 1 to 2 and
    // columns 0 to 2 give a 2 by 3 array of six values, row by row, with nil for cells never set.
    if (r1 == r2 && c1 == c2) return one(r1, c1);
    std::vector<Value> values;
    for (long long r = r1; r <= r2; ++r) {
        for (long long c = c1; c <= c2; ++c) values.push_back(one(r, c));
    }
    return Value::array(static_cast<std::size_t>(r2 - r1 + 1), static_cast<std::size_t>(c2 - c1 + 1),
                        std::move(values));
}

codec::CellReader HostState::reader() const {
    // The reader captures this, so it must not outlive the state.
    return [this](std::uintptr_t s, long long r1, long long r2, long long c1, long long c2) {
        return read_cells(s, r1, r2, c1, c2);
    };
}

// Also cleans up after a constructor that threw halfway, so each handle may still be null. The
// callbacks are detached while their library is still loaded, and the add-in is unloaded before
// that library.
HostState::~HostState() {
    if (wizard) show_wizard_window(false);
    if (callbacks) {
        if (auto install = reinterpret_cast<Install>(module_symbol(callbacks, "xlhost_install"))) {
            install(nullptr, nullptr, nullptr);
        }
    }
    unload_module(addin);
    unload_module(callbacks);
    // A second Host refused by the constructor destroys its own state too; the comparison keeps
    // that from clearing the first one's pointer.
    if (active == this) active = nullptr;
}

Host::Host(const std::string& addin_path, Mode mode) : state_(new HostState) {
    if (active) throw HostError("another Host is alive in this process: the callbacks are process-wide");
    HostState& s = *state_;
    s.mode = mode;
    s.addin_path = addin_path;
    s.addin_name = addin_path;
    active = &s;
    // Loaded globally so that the add-in's lookup, and process_symbol below, can find the exports.
    s.callbacks = load_module(callback_library(mode), true);
    auto install = reinterpret_cast<Install>(module_symbol(s.callbacks, "xlhost_install"));
    if (!install) throw HostError("the callback library exports no xlhost_install");
    install(&on_callback12, &on_excel4v, &on_wizard);
    // The export must be present exactly when the mode is excel12. Present under excel4, or absent
    // under excel12, the add-in would pick the wrong interface.
    const bool has12 = process_symbol("MdCallBack12") != nullptr;
    if (has12 != (mode == Mode::excel12)) {
        throw HostError(
            has12 ? "the process still exports MdCallBack12 from an earlier Host; version 4 cannot be emulated"
                  : "the process does not export MdCallBack12");
    }
    s.addin = load_module(addin_path, false);
    // Loading can already run add-in code that calls back, so a breach may be waiting.
    s.throw_breach();
}

Host::~Host() {
    if (state_->opened) {
        try {
            auto_close();
        } catch (const HostError&) {
            // Reported by check() for those who ask; a destructor must not throw.
        }
    }
}

Mode Host::mode() const { return state_->mode; }

int Host::auto_open() {
    HostState& s = *state_;
    auto fn = reinterpret_cast<int(XLL_STDCALL*)()>(module_symbol(s.addin, "xlAutoOpen"));
    if (!fn) throw HostError("the add-in exports no xlAutoOpen");
    const int r = s.enter("xlAutoOpen", fn);
    // Set before the checks that can throw: an add-in that opened with a breach still gets closed
    // by the destructor.
    s.opened = true;
    s.check_given_back("xlAutoOpen");
    s.throw_breach();
    return r;
}

int Host::auto_close() {
    HostState& s = *state_;
    auto fn = reinterpret_cast<int(XLL_STDCALL*)()>(module_symbol(s.addin, "xlAutoClose"));
    if (!fn) throw HostError("the add-in exports no xlAutoClose");
    // Cleared before the call, so a close that fails is not tried again by the destructor.
    s.opened = false;
    const int r = s.enter("xlAutoClose", fn);
    s.check_given_back("xlAutoClose");
    s.throw_breach();
    return r;
}

const std::vector<Registration>& Host::registrations() const { return state_->registrations; }

Value Host::call(const std::string& excel_name, const std::vector<Value>& args) {
    HostState& s = *state_;
    auto found = s.callable.find(lower(excel_name));
    if (found == s.callable.end()) throw HostError("no registered function " + excel_name);
    const Registration* reg = &s.registrations[found->second.registration];
    void* fn = found->second.procedure;
    std::string letters = reg->type_text();
    // Keeps only the leading P and Q letters. The first is the result and the rest are arguments:
    // "QPQ!" becomes "QPQ", so n is 2.
    letters.erase(std::find_if(letters.begin(), letters.end(), [](char c) { return c != 'P' && c != 'Q'; }),
                  letters.end());
    const std::size_t n = letters.size() - 1;
    if (args.size() > n) {
        throw HostError(excel_name + " takes " + std::to_string(n) + " arguments, not " + std::to_string(args.size()));
    }
    if (n > max_arguments) throw HostError(excel_name + " has more arguments than the emulator can pass");

    // A call that threw may have left its arguments behind.
    s.argument_blocks.clear();
    std::vector<void*> raw(n);
    static const Value omitted;
    for (std::size_t i = 0; i < n; ++i) {
        const Value& v = i < args.size() ? args[i] : omitted;
        // Offset by one because letters[0] describes the result. Q takes the version-12 layout, P
        // the version-4 one.
        if (letters[i + 1] == 'Q') {
            auto* op = reinterpret_cast<xl::XLOPER12*>(codec::allocate(s.argument_blocks, sizeof(xl::XLOPER12)));
            codec::fill(*op, v, s.argument_blocks);
            raw[i] = op;
        } else {
            auto* op = reinterpret_cast<xl::XLOPER*>(codec::allocate(s.argument_blocks, sizeof(xl::XLOPER)));
            codec::fill(*op, v, s.argument_blocks);
            raw[i] = op;
        }
    }
    const std::string what = reg->function_text();
    void* result = s.enter(what, [&] { return invoke_worksheet_function(fn, n, raw.data()); });
    // Must come before check_given_back, since a result marked xlbitXLFree is given back here, and
    // before the argument blocks are cleared, since the result may point into them.
    Value shown =
        letters[0] == 'Q' ? s.take_result<xl::XLOPER12>(result, what) : s.take_result<xl::XLOPER>(result, what);
    s.check_given_back(what);
    s.argument_blocks.clear();
    s.throw_breach();
    return shown;
}

void Host::set_caller(const Caller& caller) { state_->caller = caller; }
void Host::set_caller_as_ref(bool as_ref) { state_->caller_as_ref = as_ref; }
void Host::set_wizard_open(bool open) {
    show_wizard_window(open);
    state_->wizard = open;
}
void Host::set_addin_name(const std::string& path) { state_->addin_name = path; }
void Host::set_main_window(std::uintptr_t hwnd) { state_->main_window = hwnd; }

void Host::set_cell(std::uintptr_t sheet_id, int row, int column, const Value& value) {
    // read_cells puts cell values into arrays, so an array here would end up nested.
    if (value.kind() == Value::Kind::array) throw HostError("a cell holds one value");
    state_->cells[{sheet_id, row, column}] = value;
}

void Host::set_sheet_name(std::uintptr_t sheet_id, const std::string& name) { state_->sheet_names[sheet_id] = name; }

// One queue per function number, so failures set for one function leave the others alone.
void Host::fail_next(int xlfn, int code) { state_->failures[xlfn].push_back(code); }

std::size_t Host::callback_count(int xlfn) const {
    auto it = state_->counts.find(xlfn);
    return it == state_->counts.end() ? 0 : it->second;
}

std::size_t Host::outstanding() const { return state_->handouts.size(); }

void Host::check() { state_->throw_breach(); }

void* Host::symbol(const std::string& name) const { return module_symbol(state_->addin, name); }

}  // namespace xlhost
