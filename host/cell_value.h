#ifndef KORVEL_HOST_CELL_VALUE_H
#define KORVEL_HOST_CELL_VALUE_H

// One scalar cell value, as a worksheet cell holds it and as an XLOPER
// carries it: empty, a number, a text, a truth value or an error. The
// emulator's values and korvel-sheet's cells are both made of it.

#include <string>
#include <string_view>
#include <variant>

namespace xlhost {

// Excel's error codes, as an XLOPER carries them. A code Excel has no name
// for is kept as it came.
enum class ErrorCode : int {
    null_ = 0,
    div0 = 7,
    value = 15,
    ref = 23,
    name = 29,
    num = 36,
    na = 42,
    getting_data = 43
};

// The errors a worksheet can show and a formula can write.
inline constexpr ErrorCode error_codes[] = {ErrorCode::null_, ErrorCode::div0, ErrorCode::value, ErrorCode::ref,
                                            ErrorCode::name,  ErrorCode::num,  ErrorCode::na};

// The text Excel shows for an error ("#NAME?"); other codes read "#ERR<n>".
std::string error_name(ErrorCode code);

class CellValue {
public:
    // In the order of the alternatives held.
    enum class Kind : unsigned char { empty, number, text, boolean, error };

    CellValue() = default;
    static CellValue make_number(double n) { return CellValue(Held(std::in_place_index<1>, n)); }
    static CellValue make_text(std::string t) { return CellValue(Held(std::in_place_index<2>, std::move(t))); }
    static CellValue make_boolean(bool b) { return CellValue(Held(std::in_place_index<3>, b)); }
    static CellValue make_error(ErrorCode e) { return CellValue(Held(std::in_place_index<4>, e)); }

    Kind kind() const { return Kind(held_.index()); }
    bool is(Kind k) const { return kind() == k; }
    // Each reads its own kind, and the default (0, "", FALSE, #VALUE!) of
    // any other, as a cell that holds something else reads as nothing.
    double number() const {
        const double* n = std::get_if<1>(&held_);
        return n ? *n : 0;
    }
    const std::string& text() const;
    bool boolean() const {
        const bool* b = std::get_if<3>(&held_);
        return b && *b;
    }
    ErrorCode error() const {
        const ErrorCode* e = std::get_if<4>(&held_);
        return e ? *e : ErrorCode::value;
    }

    void set_number(double n) {
        if (double* held = std::get_if<1>(&held_)) {
            *held = n;
        } else {
            held_.emplace<1>(n);
        }
    }
    // A value that already holds a text keeps its room for the new one.
    void set_text(std::string_view t);
    void clear() { held_.emplace<0>(); }

    friend bool operator==(const CellValue& a, const CellValue& b) { return a.held_ == b.held_; }
    friend bool operator!=(const CellValue& a, const CellValue& b) { return !(a == b); }

private:
    using Held = std::variant<std::monostate, double, std::string, bool, ErrorCode>;
    explicit CellValue(Held h) : held_(std::move(h)) {}
    Held held_;
};

}  // namespace xlhost

#endif
