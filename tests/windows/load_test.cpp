// Load time on Windows: the XLL loaded with LoadLibrary, as Excel loads it,
// takes its temporary folder from GetTempPathW (TMP, then TEMP) and writes
// the mouse script there in text mode; a folder that does not fit the
// 260-character buffer leaves the folder empty and loses nothing else.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/windows_support.h"

namespace {

using namespace korvel_win;

// Sets TMP and TEMP for this process while it lives.
class TempVariables {
public:
    explicit TempVariables(const std::string& value) : tmp_(get("TMP")), temp_(get("TEMP")) {
        ::SetEnvironmentVariableA("TMP", value.c_str());
        ::SetEnvironmentVariableA("TEMP", value.c_str());
    }
    ~TempVariables() {
        ::SetEnvironmentVariableA("TMP", tmp_.c_str());
        ::SetEnvironmentVariableA("TEMP", temp_.c_str());
    }
    TempVariables(const TempVariables&) = delete;
    TempVariables& operator=(const TempVariables&) = delete;

private:
    static std::string get(const char* name) {
        char buffer[32768] = {};
        const DWORD n = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
        return n < sizeof buffer ? std::string(buffer, n) : std::string();
    }
    std::string tmp_;
    std::string temp_;
};

// The XLL, loaded while the object lives.
class LoadedXll {
public:
    LoadedXll() : module_(::LoadLibraryA(KORVEL_XLL_PATH)) {}
    ~LoadedXll() {
        if (module_) ::FreeLibrary(module_);
    }
    LoadedXll(const LoadedXll&) = delete;
    LoadedXll& operator=(const LoadedXll&) = delete;

    bool loaded() const { return module_ != nullptr; }
    std::string path_temp() const { return reinterpret_cast<GetText>(symbol(get_path_temp_symbol))(); }
    std::string path_exe() const { return reinterpret_cast<GetText>(symbol(get_path_exe_symbol))(); }
    int initialization_var() const { return *static_cast<int*>(symbol(initialization_var_symbol)); }

private:
    void* symbol(const char* name) const {
        void* p = reinterpret_cast<void*>(::GetProcAddress(module_, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    HMODULE module_;
};

}  // namespace

TEST(LoadTime, TempFolderFromTheSystemAndMouseScriptWithCrLf) {
    Scratch scratch;
    const fs::path script = scratch.path() / "mouse_keep_1.gnu";
    // An older, longer script: the load truncates it.
    write_file(script, std::string(4000, '#'));
    TempVariables temp(scratch.path().string());
    for (int load = 1; load <= 2; ++load) {
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.initialization_var(), 1);
        EXPECT_EQ(xll.path_temp(), scratch.folder()) << "load " << load;
        EXPECT_EQ(read_file(script), crlf(golden("mouse_keep_1.gnu"))) << "load " << load;
        // gnuplot 5's own program, quoted so that cmd.exe keeps the blank.
        EXPECT_EQ(xll.path_exe(), "\"C:\\Program Files\\gnuplot\\bin\\gnuplot.exe\"");
    }
}

// The wide folder name comes out in the ANSI code page, and the script is
// written under that name.
TEST(LoadTime, TempFolderNameIsConvertedToTheAnsiCodePage) {
    if (::GetACP() != 1252) GTEST_SKIP() << "written for code page 1252, this system uses " << ::GetACP();
    Scratch scratch;
    const std::wstring wide = scratch.path().wstring() + L"\\caf\u00e9 \u00df";
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr));
    const std::string narrow = scratch.path().string() + "\\caf\xe9 \xdf";
    {
        TempVariables temp(narrow);
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.path_temp(), narrow + "\\");
    }
    EXPECT_EQ(read_file(fs::path(wide) / "mouse_keep_1.gnu"), crlf(golden("mouse_keep_1.gnu")));
}

// GetTempPathW adds the backslash: 258 characters and it fill 259 of the 260
// places; one more and the folder no longer fits, and the query fails.
TEST(LoadTime, TempFolderThatDoesNotFitTheBufferLeavesItEmpty) {
    Scratch cwd;
    const std::string previous_cwd = fs::current_path().string();
    ::SetCurrentDirectoryA(cwd.path().string().c_str());
    struct Case {
        std::size_t length;
        bool fits;
    };
    for (const Case c : {Case{258, true}, Case{259, false}, Case{400, false}}) {
        std::string folder = "C:\\";
        folder.resize(c.length, 'k');
        TempVariables temp(folder);
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.initialization_var(), 1);
        EXPECT_EQ(xll.path_temp(), c.fits ? folder + "\\" : std::string()) << c.length;
    }
    // Without a folder no script is written anywhere, not even here.
    EXPECT_FALSE(fs::exists(cwd.path() / "mouse_keep_1.gnu"));
    ::SetCurrentDirectoryA(previous_cwd.c_str());
}
