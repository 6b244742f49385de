#include <dlfcn.h>

#include "host/host.h"
#include "host/module_loader.h"

namespace xlhost {

void* load_module(const std::string& path, bool global) {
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

}  // namespace xlhost
