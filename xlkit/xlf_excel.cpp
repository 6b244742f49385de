#include "xlkit/xlf_excel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/excel_callbacks.h"
#include "platform/temp_memory_lock.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_exception.h"

namespace {

// Results handed to Excel are many and small, and all die together at the
// next call: they come from a bump arena of chunks; large ones get a block of
// their own. The first chunk is kept for reuse.
class TempArena {
 public:
  void* allocate(std::size_t bytes) {
    bytes = round_up(std::max<std::size_t>(bytes, 1));
    in_use_ += bytes;
    if (bytes > chunk_bytes / 4) return new_block(bytes);
    if (blocks_.empty() || used_ + bytes > chunk_bytes || last_is_large_) {
      new_block(chunk_bytes);
      last_is_large_ = false;
      used_ = 0;
    }
    void* p = blocks_.back().get() + used_;
    used_ += bytes;
    return p;
  }

  std::size_t in_use() const { return in_use_; }

  void clear() {
    in_use_ = 0;
    if (!blocks_.empty() && first_is_chunk_) {
      blocks_.resize(1);
      used_ = 0;
      last_is_large_ = false;
    } else {
      blocks_.clear();
    }
  }

 private:
  static constexpr std::size_t chunk_bytes = 16 * 1024;
  static constexpr std::size_t align = alignof(std::max_align_t);
  static std::size_t round_up(std::size_t n) { return (n + align - 1) / align * align; }

  unsigned char* new_block(std::size_t bytes) {
    // operator new gives max_align_t alignment, which every value needs.
    blocks_.emplace_back(static_cast<unsigned char*>(::operator new(bytes)));
    if (blocks_.size() == 1) first_is_chunk_ = bytes == chunk_bytes;
    if (bytes != chunk_bytes) last_is_large_ = true;
    return blocks_.back().get();
  }

  struct Delete {
    void operator()(unsigned char* p) const { ::operator delete(p); }
  };
  std::vector<std::unique_ptr<unsigned char, Delete>> blocks_;
  std::size_t used_ = 0;
  std::size_t in_use_ = 0;
  bool last_is_large_ = false;
  bool first_is_chunk_ = false;
};

}  // namespace

struct XlfExcel::State {
  bool bound = false;
  KORVEL::platform::ExcelLink link;
  xl::MdCallBack12Proc callback12 = nullptr;
  xl::Excel4vProc excel4v = nullptr;
  TempArena arena;
};

XlfExcel::XlfExcel() : state_(new State) {}

XlfExcel::~XlfExcel() = default;

XlfExcel& XlfExcel::instance() {
  static XlfExcel excel;
  return excel;
}

bool XlfExcel::bind() {
  State& s = *state_;
  s.link = KORVEL::platform::find_excel_link();
  s.callback12 = reinterpret_cast<xl::MdCallBack12Proc>(s.link.md_callback12);
  s.excel4v = s.callback12 ? nullptr : reinterpret_cast<xl::Excel4vProc>(s.link.excel4v);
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
}

int XlfExcel::version() {
  State& s = *state_;
  if (!s.bound) bind();
  if (s.callback12) return 12;
  if (s.excel4v) return 4;
  return 0;
}

void XlfExcel::free_memory() {
  KORVEL::platform::TempMemoryLock lock;
  state_->arena.clear();
}

void* XlfExcel::temp_memory(std::size_t bytes) {
  KORVEL::platform::TempMemoryLock lock;
  return state_->arena.allocate(bytes);
}

std::size_t XlfExcel::temp_memory_in_use() {
  KORVEL::platform::TempMemoryLock lock;
  return state_->arena.in_use();
}

bool XlfExcel::is_called_by_function_wizard() {
  if (!state_->bound) bind();
  const bool low_word_only = version() == 4;
  auto main_window = [this, low_word_only]() -> std::uintptr_t {
    XlfOper hwnd = call(xl::xlGetHwnd);
    // The handle comes as an integer; under version 4 only its low word.
    const void* raw = hwnd.get();
    if (low_word_only) {
      const auto& op = *static_cast<const xl::XLOPER*>(raw);
      return static_cast<std::uint16_t>(op.val.w);
    }
    const auto& op = *static_cast<const xl::XLOPER12*>(raw);
    return static_cast<std::uint32_t>(op.val.w);
  };
  return KORVEL::platform::function_wizard_open(state_->link, main_window, low_word_only);
}

XlfOper XlfExcel::call(int xlfn, std::initializer_list<const XlfOper*> args) {
  XlfOper result;
  xlf_throw_on_code(call_code(xlfn, result, std::vector<const XlfOper*>(args)));
  return result;
}

int XlfExcel::call_code(int xlfn, XlfOper& result, std::initializer_list<const XlfOper*> args) {
  return call_code(xlfn, result, std::vector<const XlfOper*>(args));
}

int XlfExcel::call_code(int xlfn, XlfOper& answer, const std::vector<const XlfOper*>& args) {
  const int v = version();
  if (v == 0) throw std::runtime_error("Excel is not reachable: the host offers neither MdCallBack12 nor Excel4v");
  // A fresh value of the right size for Excel to write its answer into; the
  // old answer goes only afterwards, as it may be one of the arguments.
  XlfOper result;
  const std::size_t size = v == 12 ? sizeof(xl::XLOPER12) : sizeof(xl::XLOPER);
  result.owned_.reset(new unsigned char[size]());
  result.value_ = result.owned_.get();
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
  for (const XlfOper* a : args) raw.push_back(a && a->get() ? a->get() : missing);
  // xlFree answers nothing to give back; every other success may hold
  // Excel's memory. Only the kit remembers that: the value stays as Excel
  // gave it, since xlbitXLFree is documented for values returned to Excel and
  // the answer may go back to Excel as an argument (xlFree's, for one).
  int code;
  if (v == 12) {
    auto* out = static_cast<xl::XLOPER12*>(result.value_);
    out->xltype = xl::xltypeMissing;
    code = state_->callback12(xlfn, static_cast<int>(raw.size()), reinterpret_cast<xl::XLOPER12**>(raw.data()), out);
  } else {
    auto* out = static_cast<xl::XLOPER*>(result.value_);
    out->xltype = xl::xltypeMissing;
    code = state_->excel4v(xlfn, out, static_cast<int>(raw.size()), reinterpret_cast<xl::XLOPER**>(raw.data()));
  }
  result.excel_owned_ = code == xl::xlretSuccess && xlfn != xl::xlFree;
  answer = std::move(result);
  return code;
}
