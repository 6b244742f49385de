#include "host/host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "host/coerce.h"
#include "host/module_loader.h"
#include "host/oper_codec.h"
#include "host/wizard_window.h"
#include "xlkit/xl_types.h"

namespace xlhost {

using codec::Blocks;
using codec::Region;
using codec::type_of;

namespace {

using Install = void (*)(int (*)(int, int, xl::XLOPER12**, xl::XLOPER12*),
                         int (*)(int, xl::XLOPER*, int, xl::XLOPER**), int (*)());

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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

// Calls a worksheet function of n untyped pointer arguments.
constexpr std::size_t max_arguments = 32;
using Invoker = void* (*)(void*, void* const*);

template <std::size_t I>
using Pointer = void*;

template <std::size_t... I>
void* invoke(void* fn, void* const* args, std::index_sequence<I...>) {
  using Fn = void*(XLL_STDCALL*)(Pointer<I>...);
  return reinterpret_cast<Fn>(fn)(args[I]...);
}

template <std::size_t N>
void* invoke_n(void* fn, void* const* args) {
  return invoke(fn, args, std::make_index_sequence<N>{});
}

template <std::size_t... N>
constexpr std::array<Invoker, sizeof...(N)> make_invokers(std::index_sequence<N...>) {
  return {&invoke_n<N>...};
}

constexpr auto invokers = make_invokers(std::make_index_sequence<max_arguments + 1>{});

}  // namespace

struct Host::State {
  struct Handout {
    std::string origin;
    Blocks blocks;
  };

  Mode mode = Mode::excel12;
  std::string addin_path;
  std::string addin_name;
  void* callbacks = nullptr;
  void* addin = nullptr;
  bool opened = false;

  bool inside = false;
  std::string entry;
  std::string breach;

  std::vector<Registration> registrations;
  struct Callable {
    std::size_t registration;
    void* procedure;
  };
  std::unordered_map<std::string, Callable> callable;  // by lower-case Excel name; the latest wins
  Caller caller;
  bool caller_as_ref = false;
  bool wizard = false;
  std::uintptr_t main_window = 0x5A17C0DE;
  std::map<std::tuple<std::uintptr_t, long long, long long>, Value> cells;
  std::map<std::uintptr_t, std::string> sheet_names;
  std::map<int, std::deque<int>> failures;
  std::map<int, std::size_t> counts;
  double next_register_id = 1;

  std::unordered_map<const void*, Handout> handouts;
  std::unordered_map<const void*, std::string> given_back;  // memory already freed, by origin
  Blocks argument_blocks;                                   // the current call's arguments
  std::vector<Region> returned;                             // bytes of the last result
  std::string returned_by;

  ~State();

  void record_breach(const std::string& what) {
    if (breach.empty()) breach = what;
  }

  void throw_breach() {
    if (breach.empty()) return;
    std::string what = std::move(breach);
    breach.clear();
    throw HostError(what);
  }

  // Each argument value and each argument's memory starts a block of its own.
  bool in_arguments(const void* p) const {
    if (!p) return false;
    for (const auto& block : argument_blocks) {
      if (p == block.get()) return true;
    }
    return false;
  }

  Value read_cells(std::uintptr_t sheet, long long r1, long long r2, long long c1, long long c2) const {
    auto one = [&](long long r, long long c) {
      auto it = cells.find({sheet, r, c});
      return it == cells.end() ? Value::nil() : it->second;
    };
    if (r1 == r2 && c1 == c2) return one(r1, c1);
    std::vector<Value> values;
    for (long long r = r1; r <= r2; ++r) {
      for (long long c = c1; c <= c2; ++c) values.push_back(one(r, c));
    }
    return Value::array(static_cast<std::size_t>(r2 - r1 + 1), static_cast<std::size_t>(c2 - c1 + 1),
                        std::move(values));
  }

  codec::CellReader reader() const {
    return [this](std::uintptr_t s, long long r1, long long r2, long long c1, long long c2) {
      return read_cells(s, r1, r2, c1, c2);
    };
  }

  // Verifies that the last result's bytes are what the add-in returned.
  void verify_returned() {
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

  template <class F>
  auto enter(const std::string& what, F&& f) {
    verify_returned();
    inside = true;
    entry = what;
    struct Leave {
      bool& inside;
      ~Leave() { inside = false; }
    } leave{inside};
    try {
      return f();
    } catch (...) {
      inside = false;
      record_breach("an exception escaped from " + what + " into Excel");
      throw_breach();
      throw;
    }
  }

  // After an entry returns: everything Excel handed out must be back.
  void check_given_back(const std::string& what) {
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
  void hand_out(Oper& result, Blocks blocks, const std::string& origin) {
    const void* memory = codec::memory_of(result);
    if (!memory) return;
    // As Excel does, the answer carries no xlbitXLFree: the bit is for values
    // returned to Excel, and the add-in must know by itself what to give back.
    given_back.erase(memory);
    handouts[memory] = Handout{origin + " in " + entry, std::move(blocks)};
  }

  template <class Oper>
  void hand_out_value(Oper& result, const Value& v, const std::string& origin) {
    Blocks blocks;
    codec::fill(result, v, blocks);
    hand_out(result, std::move(blocks), origin);
  }

  template <class Oper>
  void hand_out_ref(Oper& result, std::uintptr_t sheet, const std::vector<typename codec::Traits<Oper>::Ref>& areas,
                    const std::string& origin) {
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
  static void set_error(Oper* result, int code) {
    if (!result) return;
    *result = Oper{};
    result->xltype = xl::xltypeErr;
    result->val.err = static_cast<decltype(result->val.err)>(code);
  }

  template <class Oper>
  void give_back(const Oper* op) {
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

  template <class Oper>
  int dispatch(int xlfn, int count, Oper** args, Oper* result);
  template <class Oper>
  int do_register(int count, Oper** args, Oper* result);
  template <class Oper>
  int do_coerce(int count, Oper** args, Oper* result);
  template <class Oper>
  int do_caller(Oper* result);

  template <class Oper>
  Value take_result(void* raw, const std::string& what);
};

namespace {
Host::State* active = nullptr;

int on_callback12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
  return active ? active->dispatch(xlfn, count, args, result) : xl::xlretFailed;
}

int on_excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
  return active ? active->dispatch(xlfn, count, args, result) : xl::xlretFailed;
}

int on_wizard() { return active && active->wizard ? 1 : 0; }
}  // namespace

Host::State::~State() {
  if (wizard) show_wizard_window(false);
  if (callbacks) {
    if (auto install = reinterpret_cast<Install>(module_symbol(callbacks, "xlhost_install"))) {
      install(nullptr, nullptr, nullptr);
    }
  }
  unload_module(addin);
  unload_module(callbacks);
  if (active == this) active = nullptr;
}

template <class Oper>
int Host::State::dispatch(int xlfn, int count, Oper** args, Oper* result) {
  ++counts[xlfn];
  const std::string name = function_name(xlfn);
  if (!inside) {
    record_breach("the add-in called " + name +
                  " outside xlAutoOpen, xlAutoClose and its worksheet functions (for example while loading)");
    set_error(result, xl::xlerrValue);
    return xl::xlretFailed;
  }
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
    const std::string p = codec::problem(*args[i]);
    if (!p.empty()) {
      record_breach(name + " argument " + std::to_string(i + 1) + " is malformed: " + p);
      set_error(result, xl::xlerrValue);
      return xl::xlretInvXloper;
    }
  }
  if (!result && xlfn != xl::xlFree) {
    record_breach(name + " was called without a result value");
    return xl::xlretInvXloper;
  }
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
    case xl::xlGetName:
      hand_out_value(*result, Value::text(addin_name), "xlGetName");
      return xl::xlretSuccess;
    case xl::xlfRegister: return do_register(count, args, result);
    case xl::xlfCaller: return do_caller(result);
    case xl::xlCoerce: return do_coerce(count, args, result);
    case xl::xlGetHwnd:
      *result = Oper{};
      result->xltype = xl::xltypeInt;
      if constexpr (std::is_same_v<Oper, xl::XLOPER>) {
        result->val.w = static_cast<short>(main_window & 0xFFFF);
      } else {
        result->val.w = static_cast<int>(main_window);
      }
      return xl::xlretSuccess;
    case xl::xlSheetId: {
      std::uintptr_t sheet = caller.sheet_id;
      if (count >= 1) {
        if (type_of(*args[0]) != xl::xltypeStr) return set_error(result, xl::xlerrValue), xl::xlretFailed;
        const std::string wanted = lower(codec::text_utf8(args[0]->val.str));
        auto it = std::find_if(sheet_names.begin(), sheet_names.end(),
                               [&](const auto& s) { return lower(s.second) == wanted; });
        if (it == sheet_names.end()) return set_error(result, xl::xlerrRef), xl::xlretFailed;
        sheet = it->first;
      }
      *result = Oper{};
      result->xltype = xl::xltypeRef;
      result->val.mref.idSheet = sheet;
      return xl::xlretSuccess;
    }
    default: set_error(result, xl::xlerrValue); return xl::xlretInvXlfn;
  }
}

template <class Oper>
int Host::State::do_register(int count, Oper** args, Oper* result) {
  Registration r;
  for (int i = 0; i < count; ++i) {
    const Oper& a = *args[i];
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
    callable[lower(r.function_text())] = Callable{registrations.size(), procedure};
    r.register_id = next_register_id++;
    *result = Oper{};
    result->xltype = xl::xltypeNum;
    result->val.num = r.register_id;
  } else {
    set_error(result, xl::xlerrValue);
  }
  registrations.push_back(std::move(r));
  return xl::xlretSuccess;
}

template <class Oper>
int Host::State::do_caller(Oper* result) {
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
  if (area.rwFirst != caller.row_first || area.rwLast != caller.row_last || area.colFirst != caller.col_first ||
      area.colLast != caller.col_last) {
    set_error(result, xl::xlerrValue);
    return xl::xlretFailed;  // the cell lies beyond what this interface can address
  }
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

template <class Oper>
int Host::State::do_coerce(int count, Oper** args, Oper* result) {
  if (count < 1 || count > 2) {
    set_error(result, xl::xlerrValue);
    return xl::xlretInvCount;
  }
  const Oper& source = *args[0];
  xl::DWORD wanted = 0;
  if (count == 2) {
    const Oper& t = *args[1];
    if (type_of(t) == xl::xltypeInt) {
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
      if (source.val.mref.lpmref) {
        areas.assign(source.val.mref.lpmref->reftbl, source.val.mref.lpmref->reftbl + source.val.mref.lpmref->count);
      }
    }
    hand_out_ref(*result, sheet, areas, "xlCoerce");
    return xl::xlretSuccess;
  }
  if (st == xl::xltypeSRef && (wanted & xl::xltypeSRef)) {
    *result = source;
    return xl::xlretSuccess;
  }
  if (!is_reference && (wanted & (xl::xltypeRef | xl::xltypeSRef)) &&
      !(wanted & ~(xl::xltypeRef | xl::xltypeSRef))) {
    set_error(result, xl::xlerrValue);
    return xl::xlretFailed;  // a value is not a reference
  }
  const Value value = codec::decode(source, reader(), caller.sheet_id);
  const std::optional<Value> coerced = wanted == 0 ? std::optional<Value>(value) : coerce_value(value, wanted);
  if (!coerced) {
    set_error(result, xl::xlerrValue);
    return xl::xlretFailed;
  }
  try {
    hand_out_value(*result, *coerced, "xlCoerce");
  } catch (const HostError&) {
    set_error(result, xl::xlerrValue);
    return xl::xlretFailed;  // the value does not fit this interface
  }
  return xl::xlretSuccess;
}

// Copies what a worksheet function returned and checks it; memory marked
// xlbitXLFree is Excel's to free now, xlbitDLLFree goes back to the add-in.
template <class Oper>
Value Host::State::take_result(void* raw, const std::string& what) {
  if (!raw) {
    Value v = Value::error(xl::xlerrNum);
    v.null_result = true;
    return v;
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

// The callback library of a mode: installed beside the program (bin/../lib,
// or the program's own folder), else the one in the build tree.
static std::string callback_library(Mode mode) {
  const std::string built = mode == Mode::excel12 ? XLHOST_EXCEL12_LIBRARY : XLHOST_EXCEL4_LIBRARY;
  const std::string name = built.substr(built.find_last_of("\\/") + 1);
  const std::string folder = program_folder();
  if (!folder.empty()) {
    for (const std::string& candidate : {folder + "../lib/" + name, folder + name}) {
      if (std::FILE* f = std::fopen(candidate.c_str(), "rb")) {
        std::fclose(f);
        return candidate;
      }
    }
  }
  return built;
}

Host::Host(const std::string& addin_path, Mode mode) : state_(new State) {
  if (active) throw HostError("another Host is alive in this process: the callbacks are process-wide");
  State& s = *state_;
  s.mode = mode;
  s.addin_path = addin_path;
  s.addin_name = addin_path;
  active = &s;
  s.callbacks = load_module(callback_library(mode), true);
  auto install = reinterpret_cast<Install>(module_symbol(s.callbacks, "xlhost_install"));
  if (!install) throw HostError("the callback library exports no xlhost_install");
  install(&on_callback12, &on_excel4v, &on_wizard);
  const bool has12 = process_symbol("MdCallBack12") != nullptr;
  if (has12 != (mode == Mode::excel12)) {
    throw HostError(has12 ? "the process still exports MdCallBack12 from an earlier Host; version 4 cannot be emulated"
                          : "the process does not export MdCallBack12");
  }
  s.addin = load_module(addin_path, false);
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
  State& s = *state_;
  auto fn = reinterpret_cast<int(XLL_STDCALL*)()>(module_symbol(s.addin, "xlAutoOpen"));
  if (!fn) throw HostError("the add-in exports no xlAutoOpen");
  const int r = s.enter("xlAutoOpen", fn);
  s.opened = true;
  s.check_given_back("xlAutoOpen");
  s.throw_breach();
  return r;
}

int Host::auto_close() {
  State& s = *state_;
  auto fn = reinterpret_cast<int(XLL_STDCALL*)()>(module_symbol(s.addin, "xlAutoClose"));
  if (!fn) throw HostError("the add-in exports no xlAutoClose");
  s.opened = false;
  const int r = s.enter("xlAutoClose", fn);
  s.check_given_back("xlAutoClose");
  s.throw_breach();
  return r;
}

const std::vector<Registration>& Host::registrations() const { return state_->registrations; }

Value Host::call(const std::string& excel_name, const std::vector<Value>& args) {
  State& s = *state_;
  auto found = s.callable.find(lower(excel_name));
  if (found == s.callable.end()) throw HostError("no registered function " + excel_name);
  const Registration* reg = &s.registrations[found->second.registration];
  void* fn = found->second.procedure;
  std::string letters = reg->type_text();
  letters.erase(std::find_if(letters.begin(), letters.end(), [](char c) { return c != 'P' && c != 'Q'; }),
                letters.end());
  const std::size_t n = letters.size() - 1;
  if (args.size() > n) {
    throw HostError(excel_name + " takes " + std::to_string(n) + " arguments, not " + std::to_string(args.size()));
  }
  if (n > max_arguments) throw HostError(excel_name + " has more arguments than the emulator can pass");

  s.argument_blocks.clear();
  std::vector<void*> raw(n);
  static const Value omitted;
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = i < args.size() ? args[i] : omitted;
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
  void* result = s.enter(what, [&] { return invokers[n](fn, raw.data()); });
  Value shown = letters[0] == 'Q' ? s.take_result<xl::XLOPER12>(result, what) : s.take_result<xl::XLOPER>(result, what);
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
  if (value.kind == Value::Kind::array) throw HostError("a cell holds one value");
  state_->cells[{sheet_id, row, column}] = value;
}

void Host::set_sheet_name(std::uintptr_t sheet_id, const std::string& name) { state_->sheet_names[sheet_id] = name; }

void Host::fail_next(int xlfn, int code) { state_->failures[xlfn].push_back(code); }

std::size_t Host::callback_count(int xlfn) const {
  auto it = state_->counts.find(xlfn);
  return it == state_->counts.end() ? 0 : it->second;
}

std::size_t Host::outstanding() const { return state_->handouts.size(); }

void Host::check() { state_->throw_breach(); }

void* Host::symbol(const std::string& name) const { return module_symbol(state_->addin, name); }

}  // namespace xlhost
