// A toy add-in built on the kit, for the emulator's tests: one small
// function per kit operation, and a few deliberately broken ones that the
// emulator must catch. Kit exceptions show as "kit: <type>: <message>" and
// other exceptions as "std: <message>", so that tests can see which was thrown.
#include <cstdio>
#include <string>
#include <vector>

#include "xlkit/xlkit.h"

using namespace KORVEL::xlkit;

namespace {

// The interface Excel called through, which every value here is read and
// built for.
int version() { return XlfExcel::instance().version(); }

template <class Body>
LPXLFOPER frame(Body&& body) {
    XlfExcel::instance().free_memory();
    try {
        return body();
    } catch (const XlfExceptionUncalculated& e) {
        return text_result(std::string("kit: XlfExceptionUncalculated: ") + e.what(), version());
    } catch (const XlfExceptionAbort& e) {
        return text_result(std::string("kit: XlfExceptionAbort: ") + e.what(), version());
    } catch (const XlfExceptionStackOverflow& e) {
        return text_result(std::string("kit: XlfExceptionStackOverflow: ") + e.what(), version());
    } catch (const XlfException& e) {
        return text_result(std::string("kit: XlfException: ") + e.what(), version());
    } catch (const std::exception& e) {
        return text_result(std::string("std: ") + e.what(), version());
    }
}

LPXLFOPER one_cell(CellValue v) {
    CellMatrix m(1, 1);
    m(0, 0) = std::move(v);
    return matrix_result(m, version());
}

XlfFuncDesc toy(const char* name, std::vector<XlfArgDesc> args) {
    return XlfFuncDesc(std::string("xl") + name, name, std::string("toy ") + name, "Toy", std::move(args));
}

XlfArgDesc arg(const char* name) { return XlfArgDesc{name, std::string("help of ") + name}; }

XlfRegistration r_text{toy("ToyText", {arg("value")})};
XlfRegistration r_number{toy("ToyNumber", {arg("value")})};
XlfRegistration r_bool{toy("ToyBool", {arg("value")})};
XlfRegistration r_vector{toy("ToyVector", {arg("value")})};
XlfRegistration r_sum{toy("ToySum", {arg("values")})};
XlfRegistration r_kind{toy("ToyKind", {arg("value")})};
XlfRegistration r_caller{toy("ToyCaller", {})};
XlfRegistration r_repeat{toy("ToyRepeat", {arg("text"), arg("times")})};
XlfRegistration r_matrix{toy("ToyMatrix", {})};
XlfRegistration r_error{toy("ToyError", {arg("code")})};
XlfRegistration r_null{toy("ToyNull", {})};
XlfRegistration r_wizard{toy("ToyWizard", {})};
XlfRegistration r_temp{toy("ToyTempInUse", {})};
XlfRegistration r_bad_string{toy("ToyBadString", {})};
XlfRegistration r_free_twice{toy("ToyFreeTwice", {})};
XlfRegistration r_free_arg{toy("ToyFreeArgument", {arg("value")})};
XlfRegistration r_leak{toy("ToyLeak", {})};
XlfRegistration r_static{toy("ToyStatic", {})};
XlfRegistration r_ref{toy("ToyRef", {arg("value")})};
XlfRegistration r_sheet{toy("ToySheetId", {arg("name")})};
XlfRegistration r_hwnd{toy("ToyHwnd", {})};
XlfRegistration r_gaps{toy("ToyGaps", {arg("values")})};
XlfRegistration r_marked{toy("ToyMarkedArgument", {arg("callback")})};
XlfRegistration r_answer_types{toy("ToyAnswerTypes", {})};
// As many arguments as a version-4 registration can carry with their helps.
XlfRegistration r_twenty{
    toy("ToyTwenty", {arg("a1"),  arg("a2"),  arg("a3"),  arg("a4"),  arg("a5"),  arg("a6"),  arg("a7"),
                      arg("a8"),  arg("a9"),  arg("a10"), arg("a11"), arg("a12"), arg("a13"), arg("a14"),
                      arg("a15"), arg("a16"), arg("a17"), arg("a18"), arg("a19"), arg("a20")})};

// The value behind ToyStatic, and toy_scribble to spoil it between calls.
struct StaticText {
    xl::XLOPER12 v12;
    xl::XLOPER v4;
    char16_t units[4] = {3, u'a', u'b', u'c'};
    char bytes[4] = {3, 'a', 'b', 'c'};
} static_text;

}  // namespace

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyText(LPXLFOPER value) {
    return frame([&] { return text_result(as_string(XlfOper(value, version())), version()); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyNumber(LPXLFOPER value) {
    return frame([&] { return one_cell(as_double(XlfOper(value, version()))); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyBool(LPXLFOPER value) {
    return frame([&] { return one_cell(as_bool(XlfOper(value, version()))); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyVector(LPXLFOPER value) {
    return frame([&] {
        const std::vector<double> v = as_double_vector(XlfOper(value, version()));
        if (v.empty()) return text_result("no numbers", version());
        CellMatrix m(v.size(), 1);
        for (std::size_t i = 0; i < v.size(); ++i) m(i, 0) = v[i];
        return matrix_result(m, version());
    });
}

// As ToyVector, with -99 where a cell holds no value.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyGaps(LPXLFOPER value) {
    return frame([&] {
        const std::vector<double> v = as_double_vector(XlfOper(value, version()), -99);
        if (v.empty()) return text_result("no numbers", version());
        CellMatrix m(v.size(), 1);
        for (std::size_t i = 0; i < v.size(); ++i) m(i, 0) = v[i];
        return matrix_result(m, version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToySum(LPXLFOPER values) {
    return frame([&] {
        double sum = 0;
        const std::vector<double> v = as_double_vector(XlfOper(values, version()));
        for (double d : v) sum += d;
        return one_cell(sum);
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyKind(LPXLFOPER value) {
    return frame([&] {
        const XlfOper v(value, version());
        std::string kind = v.is_missing() ? "missing" : v.is_nil() ? "nil" : v.is_ref() ? "ref" : "value";
        if (v.is_error()) kind = "error";
        return text_result(kind, version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyCaller() {
    return frame([&] {
        XlfAnswer caller = XlfExcel::instance().caller();
        if (!caller.value().is_ref()) return text_result("not a reference", version());
        const XlfRef r = as_ref(caller.value());
        caller.release();
        return text_result(std::to_string(r.sheet_id) + ":" + std::to_string(r.row_first) + ":" +
                               std::to_string(r.row_last) + ":" + std::to_string(r.col_first) + ":" +
                               std::to_string(r.col_last),
                           version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyRepeat(LPXLFOPER text, LPXLFOPER times) {
    return frame([&] {
        const std::string piece = as_string(XlfOper(text, version()));
        const int n = static_cast<int>(as_double(XlfOper(times, version())));
        std::string s;
        for (int i = 0; i < n; ++i) s += piece;
        return text_result(s, version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyMatrix() {
    return frame([&] {
        CellMatrix m(2, 3);
        m(0, 0) = 1.5;
        m(0, 1) = std::string("µ ≥ 5 °C");
        m(0, 2) = true;
        m(1, 0) = CellError{42};
        m(1, 2) = std::string("\xff");  // not UTF-8: the cell alone shows #VALUE! under version 12
        return matrix_result(m, version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyError(LPXLFOPER code) {
    return frame([&] { return error_result(static_cast<int>(as_double(XlfOper(code, version()))), version()); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyNull() {
    return frame([&]() -> LPXLFOPER { return nullptr; });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyWizard() {
    return frame([&] {
        return text_result(XlfExcel::instance().is_called_by_function_wizard() ? "wizard" : "no wizard", version());
    });
}

// How much temporary memory the previous call left, and how much is left
// after this call's release.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyTempInUse() {
    const std::size_t before = temp_memory_in_use();
    return frame([&] {
        const std::size_t after = temp_memory_in_use();
        return text_result(std::to_string(before) + " " + std::to_string(after), version());
    });
}

// Broken: a counted string longer than any Excel text (version 12), or one
// without characters (version 4).
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyBadString() {
    static char16_t units[2] = {40000, u'x'};
    static xl::XLOPER12 v12;
    static xl::XLOPER v4;
    if (XlfExcel::instance().excel12()) {
        v12.xltype = xl::xltypeStr;
        v12.val.str = units;
        return &v12;
    }
    v4.xltype = xl::xltypeStr;
    v4.val.str = nullptr;
    return &v4;
}

// Broken: gives the add-in's path back through xlFree twice.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyFreeTwice() {
    return frame([&] {
        XlfAnswer name = XlfExcel::instance().call(xl::xlGetName);
        XlfAnswer ignored;
        XlfExcel::instance().call_code(xl::xlFree, ignored, {&name.value()});
        name.release();
        return text_result("freed twice", version());
    });
}

// Broken: gives back an argument it does not own.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyFreeArgument(LPXLFOPER value) {
    return frame([&] {
        XlfOper v(value, version());
        XlfAnswer ignored;
        XlfExcel::instance().call_code(xl::xlFree, ignored, {&v});
        return text_result("freed an argument", version());
    });
}

// Broken: keeps Excel's memory and never gives it back.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyLeak() {
    return frame([&] {
        static std::vector<XlfAnswer> kept;
        kept.push_back(XlfExcel::instance().call(xl::xlGetName));
        return text_result("kept", version());
    });
}

// A text in static memory; fine until toy_scribble changes it.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyStatic() {
    static_text.v12.xltype = xl::xltypeStr;
    static_text.v12.val.str = static_text.units;
    static_text.v4.xltype = xl::xltypeStr;
    static_text.v4.val.str = static_text.bytes;
    if (XlfExcel::instance().excel12()) return &static_text.v12;
    return &static_text.v4;
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyRef(LPXLFOPER value) {
    return frame([&] {
        const XlfRef r = as_ref(XlfOper(value, version()));
        return text_result(std::to_string(r.sheet_id), version());
    });
}

// The sheet of xlSheetId's answer (a reference without areas).
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToySheetId(LPXLFOPER name) {
    return frame([&] {
        const XlfOper n(name, version());
        XlfAnswer sheet =
            n.is_missing() ? XlfExcel::instance().call(xl::xlSheetId) : XlfExcel::instance().call(xl::xlSheetId, {&n});
        const std::uintptr_t id = XlfExcel::instance().excel12()
                                      ? static_cast<const xl::XLOPER12*>(sheet.value().get())->val.mref.idSheet
                                      : static_cast<const xl::XLOPER*>(sheet.value().get())->val.mref.idSheet;
        return text_result(std::to_string(id), version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyHwnd() {
    return frame([&] {
        XlfAnswer hwnd = XlfExcel::instance().call(xl::xlGetHwnd);
        const long long h = XlfExcel::instance().excel12() ? static_cast<const xl::XLOPER12*>(hwnd.value().get())->val.w
                                                           : static_cast<const xl::XLOPER*>(hwnd.value().get())->val.w;
        return text_result(std::to_string(h), version());
    });
}

// Sets or clears xlbitXLFree in a value of either interface.
void mark_excel_owned(void* value, bool marked) {
    if (XlfExcel::instance().excel12()) {
        auto& op = *static_cast<xl::XLOPER12*>(value);
        op.xltype = marked ? op.xltype | xl::xlbitXLFree : op.xltype & ~xl::xlbitXLFree;
    } else {
        auto& op = *static_cast<xl::XLOPER*>(value);
        op.xltype = static_cast<xl::WORD>(marked ? op.xltype | xl::xlbitXLFree : op.xltype & ~xl::xlbitXLFree);
    }
}

// Broken: hands Excel's own answer back to Excel with xlbitXLFree set, as
// an argument of xlCoerce ("coerce") or of xlFree ("free").
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyMarkedArgument(LPXLFOPER callback) {
    return frame([&] {
        const std::string which = as_string(XlfOper(callback, version()));
        XlfAnswer name = XlfExcel::instance().call(xl::xlGetName);
        mark_excel_owned(name.value().get(), true);
        if (which == "coerce") {
            XlfOper type = XlfOper::integer(xl::xltypeStr, version());
            XlfAnswer ignored;
            XlfExcel::instance().call_code(xl::xlCoerce, ignored, {&name.value(), &type});
            mark_excel_owned(name.value().get(), false);
        }
        name.release();
        return text_result("marked", version());
    });
}

// The type words of Excel's answers to xlGetName and to the coercion of the
// calling cell to a reference, in hexadecimal.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyAnswerTypes() {
    return frame([&] {
        auto type_word = [](const XlfOper& v) {
            const unsigned t = XlfExcel::instance().excel12() ? static_cast<const xl::XLOPER12*>(v.get())->xltype
                                                              : static_cast<const xl::XLOPER*>(v.get())->xltype;
            char text[16];
            std::snprintf(text, sizeof text, "%x", t);
            return std::string(text);
        };
        XlfAnswer name = XlfExcel::instance().call(xl::xlGetName);
        XlfAnswer caller = XlfExcel::instance().caller();
        XlfOper type = XlfOper::integer(xl::xltypeRef, version());
        XlfAnswer ref = XlfExcel::instance().call(xl::xlCoerce, {&caller.value(), &type});
        return text_result(type_word(name.value()) + " " + type_word(ref.value()), version());
    });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyTwenty(LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER,
                                             LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER,
                                             LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER,
                                             LPXLFOPER, LPXLFOPER) {
    return frame([&] { return text_result("twenty", version()); });
}

// Not registered: the test calls it between two calls to spoil ToyStatic's
// result, as a reused buffer would.
XLL_EXPORT void toy_scribble() {
    static_text.units[1] = u'z';
    static_text.bytes[1] = 'z';
}
