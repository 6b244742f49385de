/*
 * Wraps one XLOPER or XLOPER12 in a single type, so that callers need not handle the two layouts
 * themselves. The tests and readers guard against a null value, then go through visit, which picks
 * the struct type from the stored version and runs one generic lambda on it. Values built here own
 * their byte block, while borrowed ones own nothing and must not outlive the memory they point to.
 * The cell and append_numbers methods skip the guards and rely on the caller having checked
 * is_array first.
 */
#include "xlkit/xlf_oper.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "xlkit/oper_traits.h"

namespace KORVEL::xlkit {

using detail::type_of;

namespace {

// Calls f with the value as the XLOPER or XLOPER12 that it is.
template <class F>
decltype(auto) visit(int version, void* value, F&& f) {
    // The version alone decides the cast, so a wrong one would read the value with the wrong
    // layout. Both branches must deduce the same return type, which is why some lambdas below
    // spell out their std::optional.
    if (version == 12) return f(*static_cast<xl::XLOPER12*>(value));
    return f(*static_cast<xl::XLOPER*>(value));
}

using detail::place;

}  // namespace

XlfOper::XlfOper(LPXLFOPER value, int version) : value_(value), version_(version == 12 ? 12 : 4) {}

XlfOper::XlfOper(std::size_t bytes, int version)
    : version_(version == 12 ? 12 : 4), owned_(new unsigned char[bytes]()) {
    // Set in the body because value_ is declared before owned_ and so is initialised before the
    // block exists.
    value_ = owned_.get();
}

// The source becomes the storage-less omitted value. The heap block stays where it is, so pointers
// into it remain valid under the new owner.
XlfOper::XlfOper(XlfOper&& other) noexcept
    : value_(std::exchange(other.value_, nullptr)),
      version_(std::exchange(other.version_, 0)),
      owned_(std::move(other.owned_)) {}

XlfOper& XlfOper::operator=(XlfOper&& other) noexcept {
    if (this != &other) {
        value_ = std::exchange(other.value_, nullptr);
        version_ = std::exchange(other.version_, 0);
        // Frees the block this object held before, so cells borrowed from that block dangle from
        // here on.
        owned_ = std::move(other.owned_);
    }
    return *this;
}

XlfOper XlfOper::text(std::string_view narrow, int version, std::size_t max_length) {
    // The tag is a null pointer that carries only a type; it selects the struct, its traits and
    // the encoding.
    auto build = [&](auto* tag) {
        using Oper = std::remove_pointer_t<decltype(tag)>;
        using Traits = detail::OperTraits<Oper>;
        // Encoding comes first because the unit count fixes the block size. The minimum holds the
        // default 32767 down to 255 under version 4.
        const auto units = detail::encode_units(tag, narrow, std::min(max_length, Traits::max_length));
        // The struct and its counted characters share one block, so a single owner frees both.
        XlfOper result(sizeof(Oper) + detail::counted_bytes<Oper>(units.size()), Traits::version);
        Oper* op = place<Oper>(result.owned_.get());
        detail::set_counted_text(*op, result.owned_.get() + sizeof(Oper), units);
        return result;
    };
    if (version == 12) return build(static_cast<xl::XLOPER12*>(nullptr));
    return build(static_cast<xl::XLOPER*>(nullptr));
}

template <class Set>
XlfOper XlfOper::scalar(int version, Set set) {
    // Sized for an XLOPER12 under either version, which leaves room for the smaller XLOPER too.
    XlfOper result(sizeof(xl::XLOPER12), version);
    if (result.version_ == 12) {
        set(*place<xl::XLOPER12>(result.owned_.get()));
    } else {
        set(*place<xl::XLOPER>(result.owned_.get()));
    }
    return result;
}

XlfOper XlfOper::number(double value, int version) {
    return scalar(version, [value](auto& op) {
        op.xltype = xl::xltypeNum;
        op.val.num = value;
    });
}

XlfOper XlfOper::integer(int value, int version) {
    return scalar(version, [value](auto& op) {
        op.xltype = xl::xltypeInt;
        op.val.w = static_cast<decltype(op.val.w)>(value);
    });
}

XlfOper XlfOper::missing(int version) {
    return scalar(version, [](auto& op) { op.xltype = xl::xltypeMissing; });
}

bool XlfOper::is_missing() const {
    // A null value counts as omitted, so a default-constructed or moved-from object answers true
    // here and false to the other tests.
    return !value_ || visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeMissing; });
}

bool XlfOper::is_nil() const {
    return value_ && visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeNil; });
}

bool XlfOper::is_ref() const {
    return value_ && visit(version_, value_, [](auto& op) {
               const xl::DWORD t = type_of(op);
               return t == xl::xltypeRef || t == xl::xltypeSRef;
           });
}

bool XlfOper::is_sheet_ref() const {
    return value_ && visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeSRef; });
}

bool XlfOper::is_error() const {
    return value_ && visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeErr; });
}

bool XlfOper::is_not_available() const {
    // The type is tested first because err shares a union with the other kinds of value.
    return value_ &&
           visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeErr && op.val.err == xl::xlerrNA; });
}

bool XlfOper::is_text() const {
    return value_ && visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeStr; });
}

std::optional<std::string> XlfOper::read_text() const {
    if (!is_text()) return std::nullopt;
    return visit(version_, value_, [](auto& op) { return detail::decode_text(op); });
}

std::optional<double> XlfOper::read_number() const {
    if (!value_) return std::nullopt;
    return visit(version_, value_, [](auto& op) -> std::optional<double> {
        if (type_of(op) == xl::xltypeNum) return op.val.num;
        // An integer widens to double without loss; a boolean, or a text that looks like a number,
        // gives nothing.
        if (type_of(op) == xl::xltypeInt) return op.val.w;
        return std::nullopt;
    });
}

std::optional<bool> XlfOper::read_bool() const {
    if (!value_) return std::nullopt;
    return visit(version_, value_, [](auto& op) -> std::optional<bool> {
        if (type_of(op) != xl::xltypeBool) return std::nullopt;
        return op.val.xbool != 0;
    });
}

std::optional<XlfRef> XlfOper::read_ref() const {
    if (!value_) return std::nullopt;
    return visit(version_, value_, [](auto& op) -> std::optional<XlfRef> {
        // The list pointer and the count are checked before the first area is read. Further areas
        // of a multi-area reference are ignored.
        if (type_of(op) != xl::xltypeRef || !op.val.mref.lpmref || op.val.mref.lpmref->count < 1) return std::nullopt;
        const auto& area = op.val.mref.lpmref->reftbl[0];
        XlfRef ref;
        ref.sheet_id = op.val.mref.idSheet;
        ref.row_first = area.rwFirst;
        ref.row_last = area.rwLast;
        ref.col_first = area.colFirst;
        ref.col_last = area.colLast;
        return ref;
    });
}

bool XlfOper::is_array() const {
    return value_ && visit(version_, value_, [](auto& op) { return type_of(op) == xl::xltypeMulti; });
}

std::size_t XlfOper::rows() const {
    if (!is_array()) return 0;
    return visit(version_, value_, [](auto& op) { return static_cast<std::size_t>(op.val.array.rows); });
}

std::size_t XlfOper::columns() const {
    if (!is_array()) return 0;
    return visit(version_, value_, [](auto& op) { return static_cast<std::size_t>(op.val.array.columns); });
}

XlfOper XlfOper::cell(std::size_t index) const {
    return visit(version_, value_,
                 [&](auto& op) { return XlfOper(static_cast<void*>(&op.val.array.lparray[index]), version_); });
}

std::size_t XlfOper::append_numbers(std::size_t first, std::vector<double>& out) const {
    return visit(version_, value_, [&](auto& op) {
        const auto* cells = op.val.array.lparray;
        // The cast comes before the multiplication so that it is done in size_t rather than in the
        // narrower field type.
        const std::size_t count = static_cast<std::size_t>(op.val.array.rows) * op.val.array.columns;
        std::size_t i = first;
        // An xltypeInt cell ends the run as well. For the cells 1, 2, a text, 4 and first 0, this
        // appends 1 and 2 and returns 2; the caller can treat that cell itself and go on from 3.
        for (; i < count && type_of(cells[i]) == xl::xltypeNum; ++i) out.push_back(cells[i].val.num);
        return i;
    });
}

}  // namespace KORVEL::xlkit
