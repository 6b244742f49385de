#include "xlkit/xl_auto.h"

#include <exception>
#include <vector>

#include "xlkit/xl_types.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_func_desc.h"
#include "xlkit/xlf_oper.h"

namespace {

// Excel takes at most 255 characters in each register text.
constexpr std::size_t max_register_text = 255;

// Registers one function; a refusal (an error code or an answer that is not
// a register id) is only that function's loss.
void register_function(XlfExcel& excel, const XlfOper& module, const XlfFuncDesc& desc) {
  std::vector<XlfOper> texts;
  auto add = [&](const std::string& text) { texts.push_back(XlfOper::text(text, max_register_text)); };
  add(desc.exported_name());
  add(desc.type_text(excel.version()));
  add(desc.excel_name());
  add(desc.argument_text());
  XlfOper macro_type = XlfOper::number(1);  // a worksheet function
  add(desc.category());
  add("");  // shortcut
  add("");  // help topic
  add(desc.description());
  for (const XlfArgDesc& arg : desc.arguments()) add(arg.help);

  std::vector<const XlfOper*> args{&module};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i == 4) args.push_back(&macro_type);
    args.push_back(&texts[i]);
  }
  XlfOper id;
  excel.call_code(xl::xlfRegister, id, args);
}

}  // namespace

XLL_EXPORT int XLL_STDCALL xlAutoOpen(void) {
  try {
    XlfExcel& excel = XlfExcel::instance();
    if (!excel.bind()) return 0;
    XlfOper name;
    if (excel.call_code(xl::xlGetName, name) != xl::xlretSuccess) return 0;
    const std::string path = name.as_string();
    name.release();
    const XlfOper module = XlfOper::text(path, max_register_text);
    for (const XlfFuncDesc& desc : xlf_registration_list()) {
      try {
        register_function(excel, module, desc);
      } catch (const std::exception&) {
        // This entry cannot be registered; the others still are.
      }
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

XLL_EXPORT int XLL_STDCALL xlAutoClose(void) {
  XlfExcel::instance().unbind();
  return 1;
}
