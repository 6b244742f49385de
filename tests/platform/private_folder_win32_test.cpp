// Korvel's folders on Windows and who may reach them: the user's own folder
// in the temporary folder, with the user's own access list, shared or not;
// a folder found there before, emptied of what was planted in it; a name
// someone squats, given way to a fresh folder; the shared parent under
// ProgramData, made with a list that lets no one else delete or rename its
// entries, and refused, with the reason, when it lets others do so; and the
// plots' folders that no running program holds, removed. Wine keeps the
// access lists it is given and answers them back, though it enforces none.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/private_folder.h"
#include "platform/private_folder_access_win32.h"
#include "platform/temp_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/windows_account.h"

namespace fs = std::filesystem;
using korvel_test::read_file;
using korvel_test::TempFolder;
using korvel_test::write_file;

using korvel_test::HeldFile;
using korvel_test::user_sid_text;
using korvel_test::Variable;

namespace {

// The folder's access list in SDDL, as Windows (or Wine) answers it.
std::string access_list(const fs::path& folder) {
    DWORD size = 0;
    ::GetFileSecurityW(folder.wstring().c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    char* text = nullptr;
    if (size == 0 ||
        !::GetFileSecurityW(folder.wstring().c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return "unreadable";
    }
    std::string result = text;
    ::LocalFree(text);
    return result;
}

// Makes a folder with the access list given in SDDL.
bool make_folder_with(const fs::path& folder, const std::string& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = ::CreateDirectoryW(folder.wstring().c_str(), &attributes) != 0;
    ::LocalFree(descriptor);
    return made;
}

// The user's own list: protected, admitting the user alone, as Windows keeps
// it; or, as this Wine answers it from the folder's mode 0770, the user with
// SYSTEM (which Wine shows for every folder) and no one else.
bool users_own_list(const std::string& list) {
    const std::string user = user_sid_text();
    return list == "D:P(A;OICI;FA;;;" + user + ")" || list == "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")";
}

std::string with_backslash(const fs::path& folder) { return folder.string() + "\\"; }

}  // namespace

TEST(WindowsTempFolder, SharedOrNotTheUserWorksInAFolderWithItsOwnList) {
    TempFolder scratch;
    const Variable tmp(L"TMP", scratch.path().wstring());
    const fs::path own = scratch.path() / ("korvel-" + user_sid_text());
    EXPECT_EQ(KORVEL::platform::system_temp_folder(), with_backslash(own));
    EXPECT_EQ(KORVEL::platform::temp_folder_refusal(), "");
    // Protected, and admitting the user alone (what is made inside inherits it).
    EXPECT_TRUE(users_own_list(access_list(own))) << access_list(own);
}

TEST(WindowsTempFolder, AReclaimedFolderIsEmptiedButForPlotsStillRunning) {
    TempFolder scratch;
    const Variable tmp(L"TMP", scratch.path().wstring());
    const fs::path own = scratch.path() / ("korvel-" + user_sid_text());
    // There before, open to everyone, with things planted in it.
    ASSERT_TRUE(make_folder_with(own, "D:P(A;OICI;FA;;;WD)"));
    write_file(own / "mouse_keep_1.gnu", "system 'planted'\n");
    write_file(own / "planted.txt", "x");
    fs::create_directories(own / "deeper" / "still");
    write_file(own / "deeper" / "still" / "planted.txt", "x");
    fs::create_directories(own / "plot-running");
    HeldFile running(own / "plot-running" / "gnuplot-stderr.txt");
    ASSERT_TRUE(running.open());

    EXPECT_EQ(KORVEL::platform::system_temp_folder(), with_backslash(own));
    EXPECT_TRUE(users_own_list(access_list(own))) << access_list(own);
    EXPECT_FALSE(fs::exists(own / "mouse_keep_1.gnu"));
    EXPECT_FALSE(fs::exists(own / "planted.txt"));
    EXPECT_FALSE(fs::exists(own / "deeper"));
    EXPECT_TRUE(fs::exists(own / "plot-running" / "gnuplot-stderr.txt"));
}

// D4's rule on this side too: a name that is not a folder of the user's own
// gives way to a fresh folder beside it, never to the squatter's.
TEST(WindowsTempFolder, ASquattedNameGivesWayToAFreshFolder) {
    TempFolder scratch;
    const Variable tmp(L"TMP", scratch.path().wstring());
    const std::string stem = "korvel-" + user_sid_text();
    write_file(scratch.path() / stem, "a file, not a folder");
    const std::string folder = KORVEL::platform::system_temp_folder();
    ASSERT_EQ(folder.rfind(with_backslash(scratch.path()) + stem + "-", 0), 0u) << folder;
    EXPECT_EQ(folder.size(), with_backslash(scratch.path()).size() + stem.size() + 1 + 8 + 1) << folder;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(users_own_list(access_list(folder.substr(0, folder.size() - 1))));
    EXPECT_EQ(read_file(scratch.path() / stem), "a file, not a folder");
}

// The rule for the shared parent, on owners and lists as Windows keeps them
// (built in memory: this Wine maps a folder's list to its Unix mode and back,
// so a list that lets others delete cannot be made on disk here). Only
// SYSTEM, the Administrators and the user may own the parent or hold a right
// that deletes, renames or changes the list of what is in it.
TEST(WindowsTempFolder, TheSharedParentMustLetNoOtherUserDeleteOrRename) {
    const std::string user = user_sid_text();
    struct Case {
        std::string sddl;
        const char* named;  // in the reason; null when accepted
    };
    const Case cases[] = {
        {"O:" + user + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;FA;;;" + user + ")(A;;0x1200ad;;;AU)", nullptr},
        {"O:SYD:P(A;OICI;FA;;;SY)(A;;0x1200a9;;;WD)", nullptr},
        {"O:BAD:P(A;OICI;FA;;;BA)(A;OIIO;FA;;;WD)", nullptr},  // only for what is made inside
        {"O:BAD:P(D;;FA;;;WD)(A;;FA;;;BA)", nullptr},          // a denial
        {"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;SY)", "S-1-5-21-1-2-3-1001"},
        {"O:BAD:P(A;OICI;FA;;;WD)", "S-1-1-0"},
        {"O:BAD:P(A;;0x1200ed;;;AU)", "S-1-5-11"},      // delete-child
        {"O:BAD:P(A;;0x1301bf;;;BU)", "S-1-5-32-545"},  // Modify: delete
        {"O:BAD:P(A;;0x1600a9;;;BU)", "S-1-5-32-545"},  // may rewrite the list
        {"O:BAD:P(A;;GA;;;S-1-5-21-1-2-3-1001)", "S-1-5-21-1-2-3-1001"},
    };
    PSID own = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidA(user.c_str(), &own));
    for (const Case& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(c.sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                           nullptr))
            << c.sddl;
        const std::string reason = KORVEL::platform::untrusted_reason(descriptor, own);
        ::LocalFree(descriptor);
        if (c.named == nullptr) {
            EXPECT_EQ(reason, "") << c.sddl;
        } else {
            EXPECT_NE(reason.find(c.named), std::string::npos) << c.sddl << ": " << reason;
        }
    }
    // No list at all lets everyone in (built by hand: Wine reads
    // NO_ACCESS_CONTROL as an empty list).
    SECURITY_DESCRIPTOR open_to_all{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&open_to_all, own, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE));
    EXPECT_NE(KORVEL::platform::untrusted_reason(&open_to_all, own).find("no access list"), std::string::npos);
    ::LocalFree(own);
}

// Where no folder can be made in the temporary folder (here: it is not
// there), the private folder under ProgramData, in a shared parent that
// Korvel makes with a list that lets others in to make their own folders
// but not delete or rename any. Windows keeps that list; Wine answers one
// derived from the folder's Unix mode, which passes the same rule.
TEST(WindowsTempFolder, TheSharedParentKorvelMakesPassesItsOwnRule) {
    const std::string user = user_sid_text();
    TempFolder scratch;
    const Variable tmp(L"TMP", (scratch.path() / "not there").wstring());
    const Variable program_data(L"ProgramData", scratch.path().wstring());
    const fs::path parent = scratch.path() / "Korvel";
    EXPECT_EQ(KORVEL::platform::system_temp_folder(), with_backslash(parent / user));
    EXPECT_EQ(KORVEL::platform::temp_folder_refusal(), "");
    const std::string list = access_list(parent);
    EXPECT_TRUE(list == "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;FA;;;" + user + ")(A;;0x1200ad;;;AU)" ||
                list == "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")")
        << list;
    HANDLE folder = KORVEL::platform::open_real_folder(parent.wstring(), false);
    ASSERT_NE(folder, nullptr);
    std::vector<unsigned char> sid = KORVEL::platform::user_sid();
    EXPECT_EQ(KORVEL::platform::folder_untrusted_reason(folder, sid.data()), "");
    ::CloseHandle(folder);
}

// A parent that is no folder of the kind (here a file in its place) is
// refused, with the reason naming it, and nothing is made inside.
TEST(WindowsTempFolder, AnUnusableSharedParentIsRefusedByName) {
    TempFolder scratch;
    const Variable tmp(L"TMP", (scratch.path() / "not there").wstring());
    const Variable program_data(L"ProgramData", scratch.path().wstring());
    write_file(scratch.path() / "Korvel", "a file, not a folder");
    EXPECT_EQ(KORVEL::platform::system_temp_folder(), "");
    const std::string refusal = KORVEL::platform::temp_folder_refusal();
    EXPECT_NE(refusal.find((scratch.path() / "Korvel").string()), std::string::npos) << refusal;
    EXPECT_EQ(read_file(scratch.path() / "Korvel"), "a file, not a folder");
}

TEST(WindowsTempFolder, APrivateFolderUnderProgramDataIsEmptiedWhenReclaimed) {
    TempFolder scratch;
    const Variable tmp(L"TMP", (scratch.path() / "not there").wstring());
    const Variable program_data(L"ProgramData", scratch.path().wstring());
    const fs::path folder = scratch.path() / "Korvel" / user_sid_text();
    ASSERT_EQ(KORVEL::platform::system_temp_folder(), with_backslash(folder));
    write_file(folder / "planted.txt", "x");
    ASSERT_EQ(KORVEL::platform::system_temp_folder(), with_backslash(folder));
    EXPECT_FALSE(fs::exists(folder / "planted.txt"));
}

// What a killed Excel's plots left goes; a folder in which a file is open
// (a running plot's error file) stays whole, and so does anything that is no
// plot's folder.
TEST(WindowsPlotFolders, OnlyFoldersNoProgramHoldsAreRemoved) {
    TempFolder scratch;
    const fs::path base = scratch.path();
    fs::create_directories(base / "plot-left" / "inner");
    write_file(base / "plot-left" / "gnuplot-stderr.txt", "ended");
    write_file(base / "plot-left" / "inner" / "inline-1", "1 2\n");
    fs::create_directories(base / "plot-empty");
    fs::create_directories(base / "plot-held");
    write_file(base / "plot-held" / "inline-1", "1 2\n");
    HeldFile held(base / "plot-held" / "gnuplot-stderr.txt");
    ASSERT_TRUE(held.open());
    fs::create_directories(base / "other");
    write_file(base / "other" / "file.txt", "x");
    write_file(base / "plot-file", "a file, not a folder");

    KORVEL::platform::remove_unheld_folders(with_backslash(base), "plot-");
    EXPECT_FALSE(fs::exists(base / "plot-left"));
    EXPECT_FALSE(fs::exists(base / "plot-empty"));
    EXPECT_TRUE(fs::exists(base / "plot-held" / "inline-1"));
    EXPECT_TRUE(fs::exists(base / "plot-held" / "gnuplot-stderr.txt"));
    EXPECT_TRUE(fs::exists(base / "other" / "file.txt"));
    EXPECT_TRUE(fs::exists(base / "plot-file"));
}
