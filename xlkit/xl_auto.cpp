#include "xlkit/xl_auto.h"

#include <exception>
#include <vector>

#include "xlkit/xl_types.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_func_desc.h"
#include "xlkit/xlf_oper.h"

namespace KORVEL::xlkit {
namespace {

// A function-local static, so that tasks made during any file's static
// initialisation find it built.
std::vector<void (*)()>& open_tasks() {
    static std::vector<void (*)()> tasks;
    return tasks;
}

// Excel takes at most 255 characters in each register text.
constexpr std::size_t max_register_text = 255;
// The most arguments one callback takes: 30 through Excel4v, 255 through
// MdCallBack12.
constexpr std::size_t max_arguments4 = 30;
constexpr std::size_t max_arguments12 = 255;

// Registers one function; a refusal (an error code or an answer that is not
// a register id) is only that function's loss. `module` is xlGetName's answer
// as Excel gave it: a path that the ANSI code page cannot hold still names
// the add-in.
void register_function(XlfExcel& excel, const XlfOper& module, const XlfFuncDesc& desc) {
    std::vector<XlfOper> texts;
    const int version = excel.version();
    auto add = [&](const std::string& text) { texts.push_back(XlfOper::text(text, version, max_register_text)); };
    add(desc.exported_name());
    add(desc.type_text(version));
    add(desc.excel_name());
    add(desc.argument_text());
    XlfOper macro_type = XlfOper::number(1, version);  // a worksheet function
    add(desc.category());
    add("");  // shortcut
    add("");  // help topic
    add(desc.description());
    for (const XlfArgDesc& arg : desc.arguments()) add(arg.help);
    // Excel's function wizard may cut off the end of the last help text unless
    // one more, empty, follows; a function with as many arguments as a call can
    // carry goes without it.
    const std::size_t limit = version == 12 ? max_arguments12 : max_arguments4;
    if (texts.size() + 3 <= limit) add("");

    std::vector<const XlfOper*> args{&module};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i == 4) args.push_back(&macro_type);
        args.push_back(&texts[i]);
    }
    XlfAnswer id;
    excel.call_code(xl::xlfRegister, id, args);
}

}  // namespace

XlfOpenTask::XlfOpenTask(void (*task)()) { open_tasks().push_back(task); }

}  // namespace KORVEL::xlkit

XLL_EXPORT int XLL_STDCALL xlAutoOpen(void) {
    using namespace KORVEL::xlkit;
    try {
        XlfExcel& excel = XlfExcel::instance();
        if (!excel.bind()) return 0;
        XlfAnswer module;
        if (excel.call_code(xl::xlGetName, module) != xl::xlretSuccess || !module.value().is_text()) return 0;
        for (const XlfFuncDesc& desc : xlf_registration_list()) {
            try {
                register_function(excel, module.value(), desc);
            } catch (const std::exception&) {
                // This entry cannot be registered; the others still are.
            }
        }
        for (void (*task)() : open_tasks()) {
            try {
                task();
            } catch (...) {
                // Tidying up is never worth a failed open.
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

XLL_EXPORT int XLL_STDCALL xlAutoClose(void) {
    KORVEL::xlkit::XlfExcel::instance().unbind();
    return 1;
}
