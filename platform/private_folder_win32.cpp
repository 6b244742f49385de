#include "platform/private_folder.h"

#include <windows.h>

#include <random>

namespace KORVEL::platform {

// Folders under the user's own temporary folder inherit its access list,
// which admits that user (and administrators) only.
std::string make_private_folder(const std::string& parent, const std::string& prefix) {
    if (parent.empty() || (parent.back() != '\\' && parent.back() != '/')) {
        return std::string();
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof letters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = parent + prefix;
        for (int i = 0; i < 8; ++i) {
            name += letters[letter(pick)];
        }
        if (::CreateDirectoryA(name.c_str(), nullptr)) {
            return name + "\\";
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::string();
        }
    }
    return std::string();
}

}  // namespace KORVEL::platform
