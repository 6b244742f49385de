#ifndef KORVEL_XLKIT_XLF_FUNC_DESC_H
#define KORVEL_XLKIT_XLF_FUNC_DESC_H

#include <cstddef>
#include <string>
#include <vector>

namespace KORVEL::xlkit {

// One argument of a worksheet function: its name and help text. Every
// argument is the kit's Excel value type, XlfOper.
struct XlfArgDesc {
    std::string name;
    std::string help;
};

// The description of one worksheet function, as xlAutoOpen registers it.
// The result is the kit's Excel value type too.
class XlfFuncDesc {
public:
    XlfFuncDesc(std::string exported_name, std::string excel_name, std::string description, std::string category,
                std::vector<XlfArgDesc> arguments);

    const std::string& exported_name() const { return exported_name_; }
    const std::string& excel_name() const { return excel_name_; }
    const std::string& description() const { return description_; }
    const std::string& category() const { return category_; }
    const std::vector<XlfArgDesc>& arguments() const { return arguments_; }
    std::size_t argument_count() const { return arguments_.size(); }

    // The register type text for `version` (12 or 4): the value letter (Q or
    // P) once for the result and once per argument.
    std::string type_text(int version) const;
    // The argument names joined by ", ".
    std::string argument_text() const;

private:
    std::string exported_name_;
    std::string excel_name_;
    std::string description_;
    std::string category_;
    std::vector<XlfArgDesc> arguments_;
};

// The registration list, in the order entries were added. A function-local
// static, so that entries added from any file's static initialisation find it
// built. Complete before xlAutoOpen; not changed afterwards.
std::vector<XlfFuncDesc>& xlf_registration_list();

// Appends a description to the registration list; for use as a static object
// (`static XlfRegistration reg{XlfFuncDesc{...}};`). Never calls Excel.
struct XlfRegistration {
    explicit XlfRegistration(XlfFuncDesc desc);
};

}  // namespace KORVEL::xlkit

#endif
