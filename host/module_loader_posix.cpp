/*
 * Implements the module operations with the dlopen family and finds the program through /proc.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "host/value.h"
#include "host/module_loader.h"

namespace xlhost {

void* load_module(const std::string& path, bool global) {
    // RTLD_NOW makes unresolved functions fail here, with a reason, rather than at their first
    // call.
    void* module = dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!module) {
        const char* why = dlerror();
        throw HostError("cannot load " + path + ": " + (why ? why : "unknown reason"));
    }
    return module;
}

void unload_module(void* module) {
    if (module) dlclose(module);
}

void* module_symbol(void* module, const std::string& name) { return dlsym(module, name.c_str()); }

void* process_symbol(const std::string& name) { return dlsym(RTLD_DEFAULT, name.c_str()); }

std::string program_folder() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink truncates silently and adds no terminator, so a full buffer counts as failure and n
    // sets the length.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return "";
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    // "/opt/x/app" gives "/opt/x/", keeping the separator.
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace xlhost
