// A toy add-in built on the kit, for the emulator's tests: one small
// function per kit operation, and a few deliberately broken ones that the
// emulator must catch. Kit exceptions show as "kit: <type>: <message>" and
// other exceptions as "std: <message>", so that tests can see which was thrown.
#include <cstdio>
#include <string>
#include <vector>

#include "xlkit/xlkit.h"

namespace {

template <class Body>
LPXLFOPER frame(Body&& body) {
  XlfExcel::instance().free_memory();
  try {
    return body();
  } catch (const XlfExceptionUncalculated& e) {
    return XlfOper::text_result(std::string("kit: XlfExceptionUncalculated: ") + e.what());
  } catch (const XlfExceptionAbort& e) {
    return XlfOper::text_result(std::string("kit: XlfExceptionAbort: ") + e.what());
  } catch (const XlfExceptionStackOverflow& e) {
    return XlfOper::text_result(std::string("kit: XlfExceptionStackOverflow: ") + e.what());
  } catch (const XlfException& e) {
    return XlfOper::text_result(std::string("kit: XlfException: ") + e.what());
  } catch (const std::exception& e) {
    return XlfOper::text_result(std::string("std: ") + e.what());
  }
}

LPXLFOPER one_cell(CellValue v) {
  CellMatrix m(1, 1);
  m(0, 0) = std::move(v);
  return XlfOper::matrix_result(m);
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
XlfRegistration r_twenty{toy("ToyTwenty", {arg("a1"),  arg("a2"),  arg("a3"),  arg("a4"),  arg("a5"),
                                           arg("a6"),  arg("a7"),  arg("a8"),  arg("a9"),  arg("a10"),
                                           arg("a11"), arg("a12"), arg("a13"), arg("a14"), arg("a15"),
                                           arg("a16"), arg("a17"), arg("a18"), arg("a19"), arg("a20")})};

// The value behind ToyStatic, and toy_scribble to spoil it between calls.
struct StaticText {
  xl::XLOPER12 v12;
  xl::XLOPER v4;
  char16_t units[4] = {3, u'a', u'b', u'c'};
  char bytes[4] = {3, 'a', 'b', 'c'};
} static_text;

}  // namespace

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyText(LPXLFOPER value) {
  return frame([&] { return XlfOper::text_result(XlfOper(value).as_string()); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyNumber(LPXLFOPER value) {
  return frame([&] { return one_cell(XlfOper(value).as_double()); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyBool(LPXLFOPER value) {
  return frame([&] { return one_cell(XlfOper(value).as_bool()); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyVector(LPXLFOPER value) {
  return frame([&] {
    const std::vector<double> v = XlfOper(value).as_double_vector();
    if (v.empty()) return XlfOper::text_result("no numbers");
    CellMatrix m(v.size(), 1);
    for (std::size_t i = 0; i < v.size(); ++i) m(i, 0) = v[i];
    return XlfOper::matrix_result(m);
  });
}

// As ToyVector, with -99 where a cell holds no value.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyGaps(LPXLFOPER value) {
  return frame([&] {
    const std::vector<double> v = XlfOper(value).as_double_vector(-99);
    if (v.empty()) return XlfOper::text_result("no numbers");
    CellMatrix m(v.size(), 1);
    for (std::size_t i = 0; i < v.size(); ++i) m(i, 0) = v[i];
    return XlfOper::matrix_result(m);
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToySum(LPXLFOPER values) {
  return frame([&] {
    double sum = 0;
    const std::vector<double> v = XlfOper(values).as_double_vector();
    for (double d : v) sum += d;
    return one_cell(sum);
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyKind(LPXLFOPER value) {
  return frame([&] {
    const XlfOper v(value);
    std::string kind = v.is_missing() ? "missing" : v.is_nil() ? "nil" : v.is_ref() ? "ref" : "value";
    if (v.is_error()) kind = "error";
    return XlfOper::text_result(kind);
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyCaller() {
  return frame([&] {
    XlfOper caller = XlfExcel::instance().caller();
    if (!caller.is_ref()) return XlfOper::text_result("not a reference");
    const XlfRef r = caller.as_ref();
    caller.release();
    return XlfOper::text_result(std::to_string(r.sheet_id) + ":" + std::to_string(r.row_first) + ":" +
                                std::to_string(r.row_last) + ":" + std::to_string(r.col_first) + ":" +
                                std::to_string(r.col_last));
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyRepeat(LPXLFOPER text, LPXLFOPER times) {
  return frame([&] {
    const std::string piece = XlfOper(text).as_string();
    const int n = static_cast<int>(XlfOper(times).as_double());
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return XlfOper::text_result(s);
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
    return XlfOper::matrix_result(m);
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyError(LPXLFOPER code) {
  return frame([&] { return XlfOper::error_result(static_cast<int>(XlfOper(code).as_double())); });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyNull() {
  return frame([&]() -> LPXLFOPER { return nullptr; });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyWizard() {
  return frame([&] {
    return XlfOper::text_result(XlfExcel::instance().is_called_by_function_wizard() ? "wizard" : "no wizard");
  });
}

// How much temporary memory the previous call left, and how much is left
// after this call's release.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyTempInUse() {
  const std::size_t before = XlfExcel::instance().temp_memory_in_use();
  return frame([&] {
    const std::size_t after = XlfExcel::instance().temp_memory_in_use();
    return XlfOper::text_result(std::to_string(before) + " " + std::to_string(after));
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
    XlfOper name = XlfExcel::instance().call(xl::xlGetName);
    XlfOper ignored;
    XlfExcel::instance().call_code(xl::xlFree, ignored, {&name});
    name.release();
    return XlfOper::text_result("freed twice");
  });
}

// Broken: gives back an argument it does not own.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyFreeArgument(LPXLFOPER value) {
  return frame([&] {
    XlfOper v(value);
    XlfOper ignored;
    XlfExcel::instance().call_code(xl::xlFree, ignored, {&v});
    return XlfOper::text_result("freed an argument");
  });
}

// Broken: keeps Excel's memory and never gives it back.
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyLeak() {
  return frame([&] {
    static std::vector<XlfOper> kept;
    kept.push_back(XlfExcel::instance().call(xl::xlGetName));
    return XlfOper::text_result("kept");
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
    const XlfRef r = XlfOper(value).as_ref();
    return XlfOper::text_result(std::to_string(r.sheet_id));
  });
}

// The sheet of xlSheetId's answer (a reference without areas).
XLL_EXPORT LPXLFOPER XLL_STDCALL xlToySheetId(LPXLFOPER name) {
  return frame([&] {
    const XlfOper n(name);
    XlfOper sheet = n.is_missing() ? XlfExcel::instance().call(xl::xlSheetId)
                                   : XlfExcel::instance().call(xl::xlSheetId, {&n});
    const std::uintptr_t id = XlfExcel::instance().excel12()
                                  ? static_cast<const xl::XLOPER12*>(sheet.get())->val.mref.idSheet
                                  : static_cast<const xl::XLOPER*>(sheet.get())->val.mref.idSheet;
    return XlfOper::text_result(std::to_string(id));
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyHwnd() {
  return frame([&] {
    XlfOper hwnd = XlfExcel::instance().call(xl::xlGetHwnd);
    const long long h = XlfExcel::instance().excel12() ? static_cast<const xl::XLOPER12*>(hwnd.get())->val.w
                                                       : static_cast<const xl::XLOPER*>(hwnd.get())->val.w;
    return XlfOper::text_result(std::to_string(h));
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
    const std::string which = XlfOper(callback).as_string();
    XlfOper name = XlfExcel::instance().call(xl::xlGetName);
    mark_excel_owned(name.get(), true);
    if (which == "coerce") {
      XlfOper type = XlfOper::integer(xl::xltypeStr);
      XlfOper ignored;
      XlfExcel::instance().call_code(xl::xlCoerce, ignored, {&name, &type});
      mark_excel_owned(name.get(), false);
    }
    name.release();
    return XlfOper::text_result("marked");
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
    XlfOper name = XlfExcel::instance().call(xl::xlGetName);
    XlfOper caller = XlfExcel::instance().caller();
    XlfOper type = XlfOper::integer(xl::xltypeRef);
    XlfOper ref = XlfExcel::instance().call(xl::xlCoerce, {&caller, &type});
    return XlfOper::text_result(type_word(name) + " " + type_word(ref));
  });
}

XLL_EXPORT LPXLFOPER XLL_STDCALL xlToyTwenty(LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER,
                                             LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER,
                                             LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER, LPXLFOPER,
                                             LPXLFOPER, LPXLFOPER) {
  return frame([&] { return XlfOper::text_result("twenty"); });
}

// Not registered: the test calls it between two calls to spoil ToyStatic's
// result, as a reused buffer would.
XLL_EXPORT void toy_scribble() {
  static_text.units[1] = u'z';
  static_text.bytes[1] = 'z';
}
