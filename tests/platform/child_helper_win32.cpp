// A helper for the child-process tests, in one of two roles:
//   child_helper host <kill_with_host 0|1> <error file> <program>
//     a host process: starts the program as a ChildProcess, writes the
//     child's id and a line end on its standard output, and waits until it
//     is killed;
//   child_helper signal <handle value>
//     sets the event of that handle value, inherited or not: exit status 0
//     when that worked, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/child_process.h"

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "host") == 0) {
        const std::string program = "\"" + std::string(argv[4]) + "\"";
        auto child = KORVEL::platform::ChildProcess::start(program, argv[3], std::strcmp(argv[2], "1") == 0);
        if (child == nullptr) return 2;
        std::printf("%ld\n", child->id());
        std::fflush(stdout);
        ::Sleep(INFINITE);
    }
    if (argc == 3 && std::strcmp(argv[1], "signal") == 0) {
        const auto value = static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10));
        return ::SetEvent(reinterpret_cast<HANDLE>(value)) ? 0 : 1;
    }
    return 3;
}
