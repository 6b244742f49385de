// The emulator's ledger of Excel's memory: what it hands out to the add-in,
// what comes back through xlFree, and what the add-in returns to it.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "host/host_state.h"
#include "host/module_loader.h"
#include "xlkit/xl_types.h"

namespace xlhost {

using codec::Blocks;
using codec::Region;

// Each argument value and each argument's memory starts a block of its own.
bool HostState::in_arguments(const void* p) const {
    if (!p) return false;
    for (const auto& block : argument_blocks) {
        if (p == block.get()) return true;
    }
    return false;
}

// Verifies that the last result's bytes are what the add-in returned.
void HostState::verify_returned() {
    for (const Region& r : returned) {
        if (std::memcmp(r.at, r.bytes.data(), r.bytes.size()) != 0) {
            const std::string by = returned_by;
            returned.clear();
            throw HostError("the value returned by " + by +
                            " changed before the next call into the add-in: it must stay readable until then");
        }
    }
    returned.clear();
}

// After an entry returns: everything Excel handed out must be back.
void HostState::check_given_back(const std::string& what) {
    if (handouts.empty()) return;
    std::string origins;
    for (const auto& h : handouts) {
        if (!origins.empty()) origins += ", ";
        origins += h.second.origin;
    }
    record_breach(std::to_string(handouts.size()) + " value(s) that Excel handed out during " + what +
                  " never came back through xlFree (" + origins + ")");
    handouts.clear();
}

template <class Oper>
void HostState::hand_out(Oper& result, Blocks blocks, const std::string& origin) {
    const void* memory = codec::memory_of(result);
    if (!memory) return;
    // As Excel does, the answer carries no xlbitXLFree: the bit is for values
    // returned to Excel, and the add-in must know by itself what to give back.
    given_back.erase(memory);
    handouts[memory] = Handout{origin + " in " + entry, std::move(blocks)};
}

template <class Oper>
void HostState::hand_out_value(Oper& result, const Value& v, const std::string& origin) {
    Blocks blocks;
    codec::fill(result, v, blocks);
    hand_out(result, std::move(blocks), origin);
}

template <class Oper>
void HostState::hand_out_ref(Oper& result, std::uintptr_t sheet,
                             const std::vector<typename codec::Traits<Oper>::Ref>& areas, const std::string& origin) {
    using MRef = typename codec::Traits<Oper>::MRef;
    using Ref = typename codec::Traits<Oper>::Ref;
    Blocks blocks;
    auto* mref = reinterpret_cast<MRef*>(
        codec::allocate(blocks, offsetof(MRef, reftbl) + std::max<std::size_t>(areas.size(), 1) * sizeof(Ref)));
    mref->count = static_cast<xl::WORD>(areas.size());
    std::copy(areas.begin(), areas.end(), mref->reftbl);
    result = Oper{};
    result.xltype = xl::xltypeRef;
    result.val.mref.lpmref = mref;
    result.val.mref.idSheet = sheet;
    hand_out(result, std::move(blocks), origin);
}

template <class Oper>
void HostState::give_back(const Oper* op) {
    if (in_arguments(op)) {
        record_breach("xlFree was given an argument that " + entry + " received from Excel and does not own");
        return;
    }
    const void* memory = codec::memory_of(*op);
    if (!memory) return;  // nothing to free; Excel accepts that
    auto h = handouts.find(memory);
    if (h != handouts.end()) {
        given_back[memory] = h->second.origin;
        handouts.erase(h);
        return;
    }
    if (in_arguments(memory)) {
        record_breach("xlFree was given the memory of an argument that " + entry + " does not own");
    } else if (auto g = given_back.find(memory); g != given_back.end()) {
        record_breach("a value handed out by " + g->second + " came back through xlFree twice");
    } else {
        record_breach("xlFree was given memory that Excel never handed out (in " + entry + ")");
    }
}

// Copies what a worksheet function returned and checks it; memory marked
// xlbitXLFree is Excel's to free now, xlbitDLLFree goes back to the add-in.
template <class Oper>
Value HostState::take_result(void* raw, const std::string& what) {
    if (!raw) {
        return Value::null_result_error(xl::xlerrNum);
    }
    Oper& op = *static_cast<Oper*>(raw);
    const std::string p = codec::problem(op);
    if (!p.empty()) {
        record_breach(what + " returned a malformed value: " + p);
        return Value::error(xl::xlerrValue);
    }
    Value shown = codec::decode(op, reader(), caller.sheet_id);
    if (op.xltype & xl::xlbitXLFree) {
        give_back(&op);
    } else if (op.xltype & xl::xlbitDLLFree) {
        const char* free_name = std::is_same_v<Oper, xl::XLOPER12> ? "xlAutoFree12" : "xlAutoFree";
        auto auto_free = reinterpret_cast<void(XLL_STDCALL*)(Oper*)>(module_symbol(addin, free_name));
        if (!auto_free) {
            record_breach(what + " returned xlbitDLLFree memory but the add-in exports no " + free_name);
        } else {
            enter(free_name, [&] {
                auto_free(&op);
                return 0;
            });
        }
    } else if (!in_arguments(raw) && !in_arguments(codec::memory_of(op))) {
        codec::snapshot(op, returned);
        returned_by = what;
    }
    return shown;
}

// For both layouts: the Excel functions (excel_functions.cpp) and call()
// use these.
template void HostState::hand_out_value(xl::XLOPER&, const Value&, const std::string&);
template void HostState::hand_out_value(xl::XLOPER12&, const Value&, const std::string&);
template void HostState::hand_out_ref(xl::XLOPER&, std::uintptr_t, const std::vector<xl::XLREF>&, const std::string&);
template void HostState::hand_out_ref(xl::XLOPER12&, std::uintptr_t, const std::vector<xl::XLREF12>&,
                                      const std::string&);
template void HostState::give_back(const xl::XLOPER*);
template void HostState::give_back(const xl::XLOPER12*);
template Value HostState::take_result<xl::XLOPER>(void*, const std::string&);
template Value HostState::take_result<xl::XLOPER12>(void*, const std::string&);

}  // namespace xlhost
