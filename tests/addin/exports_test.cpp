// The worksheet functions Excel is told of and the entry points the built
// library exports are the same set: a registered name without its export
// would be a #NAME? cell in Excel; an export without its registration, a
// function no sheet can call.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/addin_support.h"
#include "tests/support/text_file.h"

using namespace korvel_test;

namespace {

// The functions the shared object at path exports: defined, global or weak,
// of default visibility, from its dynamic symbol table.
std::set<std::string> exported_functions(const std::string& path) {
    const std::string image = read_file(path);
    std::set<std::string> names;
    Elf64_Ehdr header;
    if (image.size() < sizeof header) return names;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shoff + std::size_t(header.e_shnum) * header.e_shentsize > image.size()) {
        return names;
    }
    auto section = [&](std::size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, image.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC ||
                (bind != STB_GLOBAL && bind != STB_WEAK) || ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) {
                continue;
            }
            names.insert(image.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

bool starts_with(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// Every export but the C++ interface (mangled names), Korvel's C entries for
// programs (korvel_...) and the callbacks whose names Excel itself gives
// (xlAuto..., xlAddInManagerInfo...) is a worksheet function.
bool is_worksheet_entry(const std::string& name) {
    return !starts_with(name, "_Z") && !starts_with(name, "korvel_") && !starts_with(name, "xlAuto") &&
           !starts_with(name, "xlAddInManagerInfo");
}

// The file a function's code lies in, with links resolved.
std::string file_of(void* function) {
    Dl_info info{};
    if (function == nullptr || dladdr(function, &info) == 0 || info.dli_fname == nullptr) return "";
    return std::filesystem::canonical(info.dli_fname).string();
}

}  // namespace

TEST(Exports, TheRegisteredFunctionsAreTheLibrarysWorksheetExports) {
    const std::set<std::string> exported = exported_functions(KORVEL_LIBRARY_PATH);
    // Excel's callbacks and the program entries are there, and set aside.
    for (const char* other : {"xlAutoOpen", "xlAutoClose", "xlAddInManagerInfo12", "korvel_plot_end_reason"}) {
        EXPECT_EQ(exported.count(other), 1u) << other;
        EXPECT_FALSE(is_worksheet_entry(other)) << other;
    }
    std::set<std::string> worksheet_exports;
    for (const std::string& name : exported) {
        if (is_worksheet_entry(name)) worksheet_exports.insert(name);
    }

    xlhost::Host host(KORVEL_LIBRARY_PATH, Mode::excel12);
    ASSERT_EQ(host.auto_open(), 1);
    const std::string library = std::filesystem::canonical(KORVEL_LIBRARY_PATH).string();
    std::set<std::string> registered;
    for (const xlhost::Registration& registration : host.registrations()) {
        const std::string procedure = registration.procedure();
        EXPECT_TRUE(registered.insert(procedure).second) << procedure << " registered twice";
        EXPECT_EQ(file_of(host.symbol(procedure)), library) << procedure << " is not the library's own export";
    }
    EXPECT_FALSE(registered.empty());
    EXPECT_EQ(registered, worksheet_exports);
}
