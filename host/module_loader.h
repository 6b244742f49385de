#ifndef KORVEL_HOST_MODULE_LOADER_H
#define KORVEL_HOST_MODULE_LOADER_H

// What the emulator needs of the operating system: loading modules and
// finding their symbols.

#include <string>

namespace xlhost {

// Loads a module. `global` makes its symbols visible to modules loaded
// later, as a host process's own exports are. Throws HostError naming the
// path and the loader's reason on failure.
void* load_module(const std::string& path, bool global);
// Unloads a module loaded by load_module.
void unload_module(void* module);
// A symbol of `module`, or null.
void* module_symbol(void* module, const std::string& name);
// A symbol anywhere in the process (as the add-in's own lookup sees it), or null.
void* process_symbol(const std::string& name);
// The folder of the running program, ending with its separator, or "" when
// the system cannot tell.
std::string program_folder();

}  // namespace xlhost

#endif
