#include "xlkit/xlf_func_desc.h"

#include <stdexcept>
#include <utility>

namespace KORVEL::xlkit {

XlfFuncDesc::XlfFuncDesc(std::string exported_name, std::string excel_name, std::string description,
                         std::string category, std::vector<XlfArgDesc> arguments, bool is_volatile, bool thread_safe,
                         std::string result_type)
    : exported_name_(std::move(exported_name)),
      excel_name_(std::move(excel_name)),
      description_(std::move(description)),
      category_(std::move(category)),
      arguments_(std::move(arguments)),
      volatile_(is_volatile),
      thread_safe_(thread_safe),
      result_type_(std::move(result_type)) {}

namespace {
char value_letter(const std::string& token, int version) {
    if (!token.empty() && token != "XLF_OPER") throw std::invalid_argument("unknown argument type " + token);
    return version == 12 ? 'Q' : 'P';
}
}  // namespace

std::string XlfFuncDesc::type_text(int version) const {
    std::string text(1, value_letter(result_type_, version));
    for (const XlfArgDesc& arg : arguments_) text += value_letter(arg.type, version);
    if (volatile_) text += '!';
    if (thread_safe_ && version == 12) text += '$';
    return text;
}

std::string XlfFuncDesc::argument_text() const {
    std::string text;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (i > 0) text += ", ";
        text += arguments_[i].name;
    }
    return text;
}

std::vector<XlfFuncDesc>& xlf_registration_list() {
    static std::vector<XlfFuncDesc> list;
    return list;
}

XlfRegistration::XlfRegistration(XlfFuncDesc desc) { xlf_registration_list().push_back(std::move(desc)); }

}  // namespace KORVEL::xlkit
