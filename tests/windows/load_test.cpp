// Load time on Windows: the XLL loaded with LoadLibrary, as Excel loads it,
// takes its temporary folder from GetTempPathW (TMP, then TEMP), makes its
// own korvel-<SID> folder there and writes the mouse script into it in text
// mode; a folder that does not fit the 260-character buffer leaves the folder
// empty and loses nothing else, and one that the code page cannot name is
// replaced by one that it can.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "tests/support/windows_account.h"
#include "tests/support/windows_support.h"

using korvel_test::user_sid_text;

namespace {

using namespace korvel_win;

// Sets TMP and TEMP for this process while it lives.
class TempVariables {
public:
    explicit TempVariables(const std::string& value) : tmp_(get(L"TMP")), temp_(get(L"TEMP")) {
        ::SetEnvironmentVariableA("TMP", value.c_str());
        ::SetEnvironmentVariableA("TEMP", value.c_str());
    }
    explicit TempVariables(const std::wstring& value) : tmp_(get(L"TMP")), temp_(get(L"TEMP")) {
        ::SetEnvironmentVariableW(L"TMP", value.c_str());
        ::SetEnvironmentVariableW(L"TEMP", value.c_str());
    }
    ~TempVariables() {
        ::SetEnvironmentVariableW(L"TMP", tmp_.c_str());
        ::SetEnvironmentVariableW(L"TEMP", temp_.c_str());
    }
    TempVariables(const TempVariables&) = delete;
    TempVariables& operator=(const TempVariables&) = delete;

private:
    static std::wstring get(const wchar_t* name) {
        std::wstring buffer(32768, L'\0');
        const DWORD n = ::GetEnvironmentVariableW(name, &buffer[0], static_cast<DWORD>(buffer.size()));
        return n < buffer.size() ? buffer.substr(0, n) : std::wstring();
    }
    std::wstring tmp_;
    std::wstring temp_;
};

// Korvel's private folder under ProgramData for this user.
fs::path program_data_folder() {
    wchar_t program_data[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"ProgramData", program_data, MAX_PATH) == 0) return fs::path();
    return fs::path(program_data) / "Korvel" / user_sid_text();
}

// The folder's access list as "protected" (or "inherited") and the SIDs it
// admits, e.g. "protected S-1-5-21-0-0-0-1000".
std::string access_of(const fs::path& folder) {
    DWORD size = 0;
    ::GetFileSecurityW(folder.wstring().c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* acl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (size == 0 ||
        !::GetFileSecurityW(folder.wstring().c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
        !::GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted) || !present || !acl ||
        !::GetSecurityDescriptorControl(descriptor.data(), &control, &revision)) {
        return "no access list";
    }
    std::string text = (control & SE_DACL_PROTECTED) ? "protected" : "inherited";
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(acl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        char* sid = nullptr;
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            ::ConvertSidToStringSidA(reinterpret_cast<PSID>(&allowed->SidStart), &sid)) {
            text += std::string(" ") + sid;
            ::LocalFree(sid);
        } else {
            text += " ace type " + std::to_string(allowed->Header.AceType);
        }
    }
    return text;
}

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
    TempFolder scratch;
    const fs::path own = scratch.path() / ("korvel-" + user_sid_text());
    const fs::path script = own / "mouse_keep_1.gnu";
    TempVariables temp(scratch.path().string());
    for (int load = 1; load <= 2; ++load) {
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.initialization_var(), 1);
        EXPECT_EQ(xll.path_temp(), own.string() + "\\") << "load " << load;
        EXPECT_EQ(read_file(script), crlf(golden("mouse_keep_1.gnu"))) << "load " << load;
        // gnuplot 5's own program, quoted so that cmd.exe keeps the blank.
        EXPECT_EQ(xll.path_exe(), "\"C:\\Program Files\\gnuplot\\bin\\gnuplot.exe\"");
    }
}

// The wide folder name comes out in the ANSI code page, and the script is
// written under that name.
TEST(LoadTime, TempFolderNameIsConvertedToTheAnsiCodePage) {
    if (::GetACP() != 1252) GTEST_SKIP() << "written for code page 1252, this system uses " << ::GetACP();
    TempFolder scratch;
    const std::wstring wide = scratch.path().wstring() + L"\\caf\u00e9 \u00df";
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr));
    const std::string narrow = scratch.path().string() + "\\caf\xe9 \xdf";
    {
        TempVariables temp(narrow);
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.path_temp(), narrow + "\\korvel-" + user_sid_text() + "\\");
    }
    EXPECT_EQ(read_file(fs::path(wide) / ("korvel-" + user_sid_text()) / "mouse_keep_1.gnu"),
              crlf(golden("mouse_keep_1.gnu")));
}

// GetTempPathW adds the backslash: 258 characters and it fill 259 of the 260
// places; one more and the folder no longer fits, and the query fails. The
// one that fits is not there, so Korvel's folder cannot be made in it: the
// private folder under ProgramData stands in.
TEST(LoadTime, TempFolderThatDoesNotFitTheBufferLeavesItEmpty) {
    TempFolder cwd;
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
        EXPECT_EQ(xll.path_temp(), c.fits ? program_data_folder().string() + "\\" : std::string()) << c.length;
    }
    // Without a folder no script is written anywhere, not even here.
    EXPECT_FALSE(fs::exists(cwd.path() / "mouse_keep_1.gnu"));
    ::SetCurrentDirectoryA(previous_cwd.c_str());
}

// A temporary folder whose name the code page cannot hold (Greek on a
// Western system) is used by its short 8.3 name; one without a short name
// (here: not there at all) gives way to Korvel's private folder under
// ProgramData, named by the user's SID and open to that user alone, even
// when it was there before with wider access.
TEST(LoadTime, TempFolderBeyondTheCodePageTakesItsShortNameOrAPrivateFolder) {
    if (code_page_holds(L"\u03b1\u03b2\u03b3")) GTEST_SKIP() << "this system's code page holds Greek";
    TempFolder scratch;
    const fs::path greek = scratch.path() / L"temp \u03b1\u03b2\u03b3";
    ASSERT_TRUE(::CreateDirectoryW(greek.wstring().c_str(), nullptr));
    wchar_t short_name[MAX_PATH] = {};
    const DWORD n = ::GetShortPathNameW(greek.wstring().c_str(), short_name, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    ASSERT_TRUE(code_page_holds(short_name)) << "the short name holds Greek too";
    {
        TempVariables temp(greek.wstring() + L"\\");
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.path_temp(), fs::path(short_name).string() + "\\korvel-" + user_sid_text() + "\\");
    }
    EXPECT_EQ(read_file(greek / ("korvel-" + user_sid_text()) / "mouse_keep_1.gnu"), crlf(golden("mouse_keep_1.gnu")));

    const fs::path private_folder = program_data_folder();
    // There before, with the access it inherits from ProgramData.
    std::error_code ignored;
    fs::remove_all(private_folder, ignored);
    fs::create_directories(private_folder);
    const std::string before = access_of(private_folder);
    const fs::path script = private_folder / "mouse_keep_1.gnu";
    {
        TempVariables temp(greek.wstring() + L" missing\\");
        LoadedXll xll;
        ASSERT_TRUE(xll.loaded());
        EXPECT_EQ(xll.path_temp(), private_folder.string() + "\\");
    }
    EXPECT_EQ(read_file(script), crlf(golden("mouse_keep_1.gnu")));
    // Windows keeps the list as given: the user alone, not inherited. Wine
    // derives it from the folder's Unix mode, with SYSTEM beside the user.
    // Either way no one else, though ProgramData's own list admitted others.
    const std::string after = access_of(private_folder);
    const std::string sid = user_sid_text();
    EXPECT_TRUE(after == "protected " + sid || after == "inherited S-1-5-18 " + sid) << after;
    EXPECT_NE(before, after);
}
