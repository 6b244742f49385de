#include "xlkit/xlf_oper.h"

#include <stdexcept>
#include <utility>

#include "xlkit/oper_access.h"
#include "xlkit/xlf_excel.h"

using xlkit_detail::decode_text;
using xlkit_detail::type_of;

namespace {

bool excel12() { return XlfExcel::instance().version() == 12; }

[[noreturn]] void fail() { throw std::runtime_error("command failed"); }

// Calls f with the value as the XLOPER or XLOPER12 that it is.
template <class F>
decltype(auto) visit(void* value, F&& f) {
  if (excel12()) return f(*static_cast<xl::XLOPER12*>(value));
  return f(*static_cast<xl::XLOPER*>(value));
}

// Excel's coercion of `value` to the type `wanted`; the result is Excel's.
XlfOper coerce(const XlfOper& value, xl::DWORD wanted) {
  XlfOper type = XlfOper::integer(static_cast<int>(wanted));
  return XlfExcel::instance().call(xl::xlCoerce, {&value, &type});
}

// Excel's "no value available" (#N/A), as opposed to errors of calculation.
template <class Oper>
bool holds_not_available(const Oper& op) {
  return type_of(op) == xl::xltypeErr && op.val.err == xl::xlerrNA;
}

bool is_not_available(void* value) {
  return visit(value, [](auto& op) { return holds_not_available(op); });
}

template <class Oper>
XlfRef read_ref(const Oper& op) {
  if (type_of(op) != xl::xltypeRef || !op.val.mref.lpmref || op.val.mref.lpmref->count < 1) fail();
  const auto& area = op.val.mref.lpmref->reftbl[0];
  XlfRef ref;
  ref.sheet_id = op.val.mref.idSheet;
  ref.row_first = area.rwFirst;
  ref.row_last = area.rwLast;
  ref.col_first = area.colFirst;
  ref.col_last = area.colLast;
  return ref;
}

}  // namespace

XlfOper::XlfOper() = default;

XlfOper::XlfOper(LPXLFOPER value) : value_(value) {}

XlfOper::XlfOper(XlfOper&& other) noexcept
    : value_(std::exchange(other.value_, nullptr)),
      owned_(std::move(other.owned_)),
      excel_owned_(std::exchange(other.excel_owned_, false)) {}

XlfOper& XlfOper::operator=(XlfOper&& other) noexcept {
  if (this != &other) {
    release();
    value_ = std::exchange(other.value_, nullptr);
    owned_ = std::move(other.owned_);
    excel_owned_ = std::exchange(other.excel_owned_, false);
  }
  return *this;
}

XlfOper::~XlfOper() { release(); }

void XlfOper::release() noexcept {
  if (excel_owned_ && value_) {
    excel_owned_ = false;
    try {
      XlfOper ignored;
      XlfExcel::instance().call_code(xl::xlFree, ignored, {this});
    } catch (...) {
      // Excel is gone; its memory went with it.
    }
  }
  value_ = nullptr;
  owned_.reset();
  excel_owned_ = false;
}

bool XlfOper::is_missing() const {
  return !value_ || visit(value_, [](auto& op) { return type_of(op) == xl::xltypeMissing; });
}

bool XlfOper::is_nil() const {
  return value_ && visit(value_, [](auto& op) { return type_of(op) == xl::xltypeNil; });
}

bool XlfOper::is_ref() const {
  return value_ && visit(value_, [](auto& op) {
           const xl::DWORD t = type_of(op);
           return t == xl::xltypeRef || t == xl::xltypeSRef;
         });
}

bool XlfOper::is_error() const {
  return value_ && visit(value_, [](auto& op) { return type_of(op) == xl::xltypeErr; });
}

bool XlfOper::is_text() const {
  return value_ && visit(value_, [](auto& op) { return type_of(op) == xl::xltypeStr; });
}

std::string XlfOper::as_string() const {
  if (value_) {
    std::string direct;
    const bool is_text = visit(value_, [&](auto& op) {
      if (type_of(op) != xl::xltypeStr) return false;
      direct = decode_text(op);
      return true;
    });
    if (is_text) return direct;
  }
  XlfOper coerced = coerce(*this, xl::xltypeStr);
  return visit(coerced.value_, [](auto& op) {
    if (type_of(op) != xl::xltypeStr) fail();
    return decode_text(op);
  });
}

double XlfOper::as_double() const {
  if (value_) {
    double direct = 0;
    const bool is_number = visit(value_, [&](auto& op) {
      if (type_of(op) == xl::xltypeNum) {
        direct = op.val.num;
      } else if (type_of(op) == xl::xltypeInt) {
        direct = op.val.w;
      } else {
        return false;
      }
      return true;
    });
    if (is_number) return direct;
  }
  XlfOper coerced = coerce(*this, xl::xltypeNum);
  return visit(coerced.value_, [](auto& op) {
    if (type_of(op) != xl::xltypeNum) fail();
    return op.val.num;
  });
}

bool XlfOper::as_bool() const {
  if (value_) {
    bool direct = false;
    const bool is_bool = visit(value_, [&](auto& op) {
      if (type_of(op) != xl::xltypeBool) return false;
      direct = op.val.xbool != 0;
      return true;
    });
    if (is_bool) return direct;
  }
  XlfOper coerced = coerce(*this, xl::xltypeBool);
  return visit(coerced.value_, [](auto& op) {
    if (type_of(op) != xl::xltypeBool) fail();
    return op.val.xbool != 0;
  });
}

std::vector<double> XlfOper::as_double_vector() const { return read_numbers(nullptr); }

std::vector<double> XlfOper::as_double_vector(double gap) const { return read_numbers(&gap); }

std::vector<double> XlfOper::read_numbers(const double* gap) const {
  if (is_missing() || is_nil()) return {};
  // A reference (only a host that passes one) is read as its cells' values.
  if (is_ref()) return coerce(*this, xl::xltypeMulti).read_numbers(gap);
  if (gap && is_not_available(value_)) return {*gap};
  std::vector<double> numbers;
  const bool is_array = visit(value_, [&](auto& op) {
    if (type_of(op) != xl::xltypeMulti) return false;
    const std::size_t rows = op.val.array.rows;
    const std::size_t columns = op.val.array.columns;
    if (rows != 1 && columns != 1) fail();
    const std::size_t count = rows * columns;
    numbers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      auto& cell = op.val.array.lparray[i];
      if (type_of(cell) == xl::xltypeNum) {
        numbers.push_back(cell.val.num);
      } else if (gap && (type_of(cell) == xl::xltypeNil || holds_not_available(cell))) {
        numbers.push_back(*gap);
      } else {
        numbers.push_back(XlfOper(&cell).as_double());
      }
    }
    return true;
  });
  if (!is_array) numbers.push_back(as_double());
  return numbers;
}

XlfRef XlfOper::as_ref() const {
  if (value_ && visit(value_, [](auto& op) { return type_of(op) == xl::xltypeSRef; })) {
    XlfOper coerced = coerce(*this, xl::xltypeRef);
    return visit(coerced.value_, [](auto& op) { return read_ref(op); });
  }
  if (!value_) fail();
  return visit(value_, [](auto& op) { return read_ref(op); });
}
