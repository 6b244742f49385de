#ifndef KORVEL_XLKIT_XLF_FUNC_DESC_H
#define KORVEL_XLKIT_XLF_FUNC_DESC_H

#include <cstddef>
#include <string>
#include <vector>

namespace KORVEL::xlkit {

// One argument of a worksheet function: name, help text and type token.
// "XLF_OPER" (the default) is the kit's Excel value type, XlfOper.
struct XlfArgDesc {
    std::string name;
    std::string help;
    std::string type = "XLF_OPER";
};

// The description of one worksheet function, as xlAutoOpen registers it.
class XlfFuncDesc {
public:
    // An empty result_type means the kit's Excel value type, as "XLF_OPER" does.
    XlfFuncDesc(std::string exported_name, std::string excel_name, std::string description, std::string category,
                std::vector<XlfArgDesc> arguments, bool is_volatile = false, bool thread_safe = false,
                std::string result_type = "");

    const std::string& exported_name() const { return exported_name_; }
    const std::string& excel_name() const { return excel_name_; }
    const std::string& description() const { return description_; }
    const std::string& category() const { return category_; }
    const std::vector<XlfArgDesc>& arguments() const { return arguments_; }
    std::size_t argument_count() const { return arguments_.size(); }
    bool is_volatile() const { return volatile_; }
    bool thread_safe() const { return thread_safe_; }
    const std::string& result_type() const { return result_type_; }

    // The register type text for `version` (12 or 4): one value letter (Q or
    // P) for the result and one per argument, then "!" if volatile and, under
    // version 12, "$" if thread-safe. Throws std::invalid_argument for a type
    // token other than "XLF_OPER" or empty.
    std::string type_text(int version) const;
    // The argument names joined by ", ".
    std::string argument_text() const;

private:
    std::string exported_name_;
    std::string excel_name_;
    std::string description_;
    std::string category_;
    std::vector<XlfArgDesc> arguments_;
    bool volatile_;
    bool thread_safe_;
    std::string result_type_;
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
