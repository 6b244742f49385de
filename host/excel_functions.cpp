// The Excel functions the emulator answers when the add-in calls back:
// xlFree, xlGetName, xlfRegister, xlfCaller, xlCoerce, xlGetHwnd, xlSheetId,
// each after the checks that every callback's arguments pass.
#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/coerce.h"
#include "host/host_state.h"
#include "host/module_loader.h"
#include "xlkit/xl_types.h"

namespace xlhost {

using codec::type_of;

namespace {

// Used in breach messages; a function without a name here is told by its number.
std::string function_name(int xlfn) {
    switch (xlfn) {
        case xl::xlFree: return "xlFree";
        case xl::xlCoerce: return "xlCoerce";
        case xl::xlSheetId: return "xlSheetId";
        case xl::xlSheetNm: return "xlSheetNm";
        case xl::xlGetHwnd: return "xlGetHwnd";
        case xl::xlGetName: return "xlGetName";
        case xl::xlfCaller: return "xlfCaller";
        case xl::xlfRegister: return "xlfRegister";
        case xl::xlfUnregister: return "xlfUnregister";
        default: return "function " + std::to_string(xlfn);
    }
}

// Clears the whole value before setting the error, so nothing of its former contents remains. A
// null result is ignored because dispatch reports argument errors before it checks the result
// pointer.
template <class Oper>
void set_error(Oper* result, int code) {
    if (!result) return;
    *result = Oper{};
    result->xltype = xl::xltypeErr;
    result->val.err = static_cast<decltype(result->val.err)>(code);
}

}  // namespace

// Runs every callback through the same gate: count it, check when it was called, check the
// arguments and the result pointer, serve a queued failure, and only then do the work. The
// handlers rely on this order and use their arguments and result without checking the pointers
// again.
template <class Oper>
int HostState::dispatch(int xlfn, int count, Oper** args, Oper* result) {
    // Counted before any check, so refused calls are included.
    ++counts[xlfn];
    const std::string name = function_name(xlfn);
    if (!inside) {
        record_breach("the add-in called " + name +
                      " outside xlAutoOpen, xlAutoClose and its worksheet functions (for example while loading)");
        set_error(result, xl::xlerrValue);
        return xl::xlretFailed;
    }
    // A null list is fine with a count of 0. The result is left untouched here.
    if (count < 0 || (count > 0 && !args)) {
        record_breach(name + " was called with " + std::to_string(count) + " arguments and no argument list");
        return xl::xlretInvCount;
    }
    for (int i = 0; i < count; ++i) {
        if (!args[i]) {
            record_breach(name + " argument " + std::to_string(i + 1) + " is a null pointer");
            set_error(result, xl::xlerrValue);
            return xl::xlretInvXloper;
        }
        // Excel documents xlbitXLFree for values returned to it from a worksheet
        // function, never for callback arguments; xlFree too wants the value as
        // Excel handed it out.
        if (args[i]->xltype & xl::xlbitXLFree) {
            record_breach(name + " argument " + std::to_string(i + 1) +
                          " carries xlbitXLFree, which is only for values returned to Excel");
            set_error(result, xl::xlerrValue);
            return xl::xlretInvXloper;
        }
        // What xlFree gets may point to freed memory (that is what it reports),
        // so only its pointers are looked at.
        if (xlfn == xl::xlFree) continue;
        // Must come before any handler decodes the argument, since decoding follows the pointers
        // and lengths inside it.
        const std::string p = codec::problem(*args[i]);
        if (!p.empty()) {
            record_breach(name + " argument " + std::to_string(i + 1) + " is malformed: " + p);
            set_error(result, xl::xlerrValue);
            return xl::xlretInvXloper;
        }
    }
    // xlFree delivers no value, so it alone may come without a result.
    if (!result && xlfn != xl::xlFree) {
        record_breach(name + " was called without a result value");
        return xl::xlretInvXloper;
    }
    // Each queued code fails one call and is then used up. Because the checks come first, a
    // malformed call does not consume one. A failure queued for xlFree also means that nothing is
    // given back by that call.
    auto f = failures.find(xlfn);
    if (f != failures.end() && !f->second.empty()) {
        const int code = f->second.front();
        f->second.pop_front();
        set_error(result, xl::xlerrValue);
        return code;
    }

    switch (xlfn) {
        case xl::xlFree:
            for (int i = 0; i < count; ++i) give_back(args[i]);
            return xl::xlretSuccess;
        case xl::xlGetName: hand_out_value(*result, Value::text(addin_name), "xlGetName"); return xl::xlretSuccess;
        case xl::xlfRegister: return do_register(count, args, result);
        case xl::xlfCaller: return do_caller(result);
        case xl::xlCoerce: return do_coerce(count, args, result);
        case xl::xlGetHwnd: do_hwnd(result); return xl::xlretSuccess;
        case xl::xlSheetId: return do_sheet_id(count, args, result);
        default: set_error(result, xl::xlerrValue); return xl::xlretInvXlfn;
    }
}

// Decodes all arguments into a Registration, decides whether it is acceptable, and records it
// either way. A refusal shows only as #VALUE! in the result, because the return code is
// xlretSuccess in both cases.
template <class Oper>
int HostState::do_register(int count, Oper** args, Oper* result) {
    Registration r;
    for (int i = 0; i < count; ++i) {
        const Oper& a = *args[i];
        // An overlong text is recorded as a breach but does not by itself refuse the registration.
        if (type_of(a) == xl::xltypeStr && codec::text_length(a) > 255) {
            record_breach("xlfRegister text " + std::to_string(i + 1) + " is longer than 255 characters");
        }
        r.args.push_back(codec::decode(a, reader(), caller.sheet_id));
    }
    // Excel accepts a function whose procedure the module exports and whose
    // type text it knows: value letters P (and Q from version 12 on), then
    // optional marks.
    bool letters_ok = count >= 4 && !r.type_text().empty();
    bool marks = false;
    // Once a mark is seen, no letter may follow: in excel12 mode "QP!" passes, while "Q!P" does
    // not. Outside that mode both Q and $ are refused.
    for (char c : r.type_text()) {
        if (c == '!' || c == '#' || (c == '$' && mode == Mode::excel12)) {
            marks = true;
        } else if (marks || !(c == 'P' || (c == 'Q' && mode == Mode::excel12))) {
            letters_ok = false;
        }
    }
    void* procedure = module_symbol(addin, r.procedure());
    r.accepted = letters_ok && !r.function_text().empty() && procedure != nullptr;
    if (r.accepted) {
        // The current size is the index this registration gets from the push_back below, so it
        // must be read before that. The lower-case key makes names differing only in case share
        // one entry, where the latest accepted one wins.
        callable[lower(r.function_text())] = Callable{registrations.size(), procedure};
        r.register_id = next_register_id++;
        *result = Oper{};
        result->xltype = xl::xltypeNum;
        result->val.num = r.register_id;
    } else {
        set_error(result, xl::xlerrValue);
    }
    // Moves r away, so its id has to be in the result by now.
    registrations.push_back(std::move(r));
    return xl::xlretSuccess;
}

// Answers with the calling cells as a reference, or with #REF! when the call came from VBA, which
// has no cell.
template <class Oper>
int HostState::do_caller(Oper* result) {
    if (caller.kind == Caller::Kind::vba) {
        set_error(result, xl::xlerrRef);
        return xl::xlretSuccess;
    }
    using Ref = typename codec::Traits<Oper>::Ref;
    Ref area{};
    area.rwFirst = static_cast<decltype(area.rwFirst)>(caller.row_first);
    area.rwLast = static_cast<decltype(area.rwLast)>(caller.row_last);
    area.colFirst = static_cast<decltype(area.colFirst)>(caller.col_first);
    area.colLast = static_cast<decltype(area.colLast)>(caller.col_last);
    // Comparing after the cast reveals a coordinate that the reference's narrower fields cut off:
    // in a one-byte field, column 300 would come back as 44 and name the wrong cell.
    if (area.rwFirst != caller.row_first || area.rwLast != caller.row_last || area.colFirst != caller.col_first ||
        area.colLast != caller.col_last) {
        set_error(result, xl::xlerrValue);
        return xl::xlretFailed;  // the cell lies beyond what this interface can address
    }
    // The first form carries the sheet id and needs memory handed out for its areas; the second
    // holds its single area inside the value and names no sheet.
    if (caller_as_ref) {
        hand_out_ref(*result, caller.sheet_id, {area}, "xlfCaller");
    } else {
        *result = Oper{};
        result->xltype = xl::xltypeSRef;
        result->val.sref.count = 1;
        result->val.sref.ref = area;
    }
    return xl::xlretSuccess;
}

// Handles references first, since they can be passed on without reading any cell. Everything else
// is decoded to a Value, converted by coerce_value and handed out again.
template <class Oper>
int HostState::do_coerce(int count, Oper** args, Oper* result) {
    if (count < 1 || count > 2) {
        set_error(result, xl::xlerrValue);
        return xl::xlretInvCount;
    }
    const Oper& source = *args[0];
    // Stays 0 when no type is given, which below means the plain value without conversion.
    xl::DWORD wanted = 0;
    if (count == 2) {
        const Oper& t = *args[1];
        if (type_of(t) == xl::xltypeInt) {
            // The mask drops the sign extension of a negative integer: -1 gives 0xFFFF rather than
            // all 32 bits.
            wanted = static_cast<xl::DWORD>(t.val.w) & 0xFFFF;
        } else if (type_of(t) == xl::xltypeNum) {
            wanted = static_cast<xl::DWORD>(t.val.num);
        } else {
            set_error(result, xl::xlerrValue);
            return xl::xlretInvXloper;
        }
    }
    const xl::DWORD st = type_of(source);
    const bool is_reference = st == xl::xltypeRef || st == xl::xltypeSRef;
    if (is_reference && (wanted & xl::xltypeRef)) {
        using Ref = typename codec::Traits<Oper>::Ref;
        std::vector<Ref> areas;
        std::uintptr_t sheet = caller.sheet_id;  // an SRef is on the current sheet
        if (st == xl::xltypeSRef) {
            areas.push_back(source.val.sref.ref);
        } else {
            sheet = source.val.mref.idSheet;
            // A reference without an area list names only a sheet, and then the list of areas
            // stays empty.
            if (source.val.mref.lpmref) {
                areas.assign(source.val.mref.lpmref->reftbl,
                             source.val.mref.lpmref->reftbl + source.val.mref.lpmref->count);
            }
        }
        hand_out_ref(*result, sheet, areas, "xlCoerce");
        return xl::xlretSuccess;
    }
    if (st == xl::xltypeSRef && (wanted & xl::xltypeSRef)) {
        *result = source;
        return xl::xlretSuccess;
    }
    // Refuses only when nothing but reference types is wanted; a number asked for as number or
    // reference goes on and is returned as a number.
    if (!is_reference && (wanted & (xl::xltypeRef | xl::xltypeSRef)) && !(wanted & ~(xl::xltypeRef | xl::xltypeSRef))) {
        set_error(result, xl::xlerrValue);
        return xl::xlretFailed;  // a value is not a reference
    }
    // For a reference this reads the cells through reader(), with the caller's sheet as the
    // current one.
    const Value value = codec::decode(source, reader(), caller.sheet_id);
    const std::optional<Value> coerced = wanted == 0 ? std::optional<Value>(value) : coerce_value(value, wanted);
    if (!coerced) {
        set_error(result, xl::xlerrValue);
        return xl::xlretFailed;
    }
    // Turns a HostError into a return code, so that it does not travel up through the add-in's own
    // frames.
    try {
        hand_out_value(*result, *coerced, "xlCoerce");
    } catch (const HostError&) {
        set_error(result, xl::xlerrValue);
        return xl::xlretFailed;  // the value does not fit this interface
    }
    return xl::xlretSuccess;
}

// Without an argument the answer is the caller's sheet; with one, the sheet of that name.
template <class Oper>
int HostState::do_sheet_id(int count, Oper** args, Oper* result) {
    std::uintptr_t sheet = caller.sheet_id;
    if (count >= 1) {
        if (type_of(*args[0]) != xl::xltypeStr) return set_error(result, xl::xlerrValue), xl::xlretFailed;
        const std::string wanted = lower(codec::text_utf8(args[0]->val.str));
        // The sheets are searched one by one because the id comes first in each entry and the name
        // second; case is ignored.
        auto it = std::find_if(sheet_names.begin(), sheet_names.end(),
                               [&](const auto& s) { return lower(s.second) == wanted; });
        if (it == sheet_names.end()) return set_error(result, xl::xlerrRef), xl::xlretFailed;
        sheet = it->first;
    }
    *result = Oper{};
    // The area list stays null from the clearing above, so the reference carries the sheet id
    // alone and owns no memory.
    result->xltype = xl::xltypeRef;
    result->val.mref.idSheet = sheet;
    return xl::xlretSuccess;
}

template <class Oper>
void HostState::do_hwnd(Oper* result) const {
    *result = Oper{};
    result->xltype = xl::xltypeInt;
    // An XLOPER integer is a short, so only the low 16 bits of the handle fit: 0x12345678 is
    // returned as 0x5678.
    if constexpr (std::is_same_v<Oper, xl::XLOPER>) {
        result->val.w = static_cast<short>(main_window & 0xFFFF);
    } else {
        result->val.w = static_cast<int>(main_window);
    }
}

// The callbacks of both interfaces (host.cpp) land here.
template int HostState::dispatch(int, int, xl::XLOPER**, xl::XLOPER*);
// The template bodies are in this file, so each interface has to be instantiated here for callers
// elsewhere to link.
template int HostState::dispatch(int, int, xl::XLOPER12**, xl::XLOPER12*);

}  // namespace xlhost
