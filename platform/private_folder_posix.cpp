#include "platform/private_folder.h"

#include <cstdlib>
#include <vector>

namespace KORVEL::platform {

std::string make_private_folder(const std::string& parent, const std::string& prefix) {
    if (parent.empty() || parent.back() != '/') {
        return std::string();  // never a folder relative to wherever the host runs
    }
    const std::string pattern = parent + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp creates the folder with mode 0700 and fails rather than reuse one.
    if (::mkdtemp(name.data()) == nullptr) {
        return std::string();
    }
    return std::string(name.data()) + "/";
}

// Deleting a file that another process has open succeeds here, so "held"
// cannot be learnt by trying; and a plot of another Korvel (another host
// process, a kept gnuplot) would lose its error file. The leftovers lie in
// the user's own private temporary folder, which the system's tmp cleaning
// reaches.
void remove_unheld_folders(const std::string&, const std::string&) {}

}  // namespace KORVEL::platform
