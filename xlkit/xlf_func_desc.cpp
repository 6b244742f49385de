/*
 * Builds worksheet function descriptions and collects them in one shared list, which static
 * XlfRegistration objects fill during static initialisation, before xlAutoOpen registers the
 * entries.
 */
#include "xlkit/xlf_func_desc.h"

#include <utility>

namespace KORVEL::xlkit {

XlfFuncDesc::XlfFuncDesc(std::string exported_name, std::string excel_name, std::string description,
                         std::string category, std::vector<XlfArgDesc> arguments)
    : exported_name_(std::move(exported_name)),
      excel_name_(std::move(excel_name)),
      description_(std::move(description)),
      category_(std::move(category)),
      arguments_(std::move(arguments)) {}

std::string XlfFuncDesc::type_text(int version) const {
    // The one letter beyond the argument count stands for the result: two arguments under version
    // 12 give QQQ, and no arguments still give Q.
    return std::string(arguments_.size() + 1, version == 12 ? 'Q' : 'P');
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
