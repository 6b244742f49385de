// The system's temporary folder as the platform layer finds it under TMPDIR.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/temp_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

using namespace KORVEL;
using namespace korvel_test;

// The private folder is used only when it is a real folder of this user.
TEST(TempFolder, SystemTempFolderIsPrivate) {
    TempFolder base;
    const std::string own = "korvel-" + std::to_string(getuid());
    const std::string saved_tmpdir = std::getenv("TMPDIR");

    // Where the usual folder cannot be used, a fresh one of our own is made
    // (in the same base, or in /tmp when the base is missing): never a
    // relative path, never one that someone else holds.
    struct Case {
        const char* what;
        std::string tmpdir;
        bool usable;
        std::string fresh_base;  // where the fresh folder goes when not usable
    };
    const auto is_fresh_in = [&](const std::string& folder, const std::string& fresh_base) {
        const std::string prefix = fresh_base + "/" + own + "-";
        return folder.rfind(prefix, 0) == 0 && folder.size() == prefix.size() + 7 && folder.back() == '/' &&
               (fs::status(folder).permissions() & fs::perms::all) == fs::perms::owner_all;
    };
    fs::create_directories(base.path() / "fresh");
    fs::create_directories(base.path() / "link" / "elsewhere");
    fs::create_directory_symlink(base.path() / "link" / "elsewhere", base.path() / "link" / own);
    fs::create_directories(base.path() / "file");
    write_file(base.path() / "file" / own, "not a folder");
    const Case cases[] = {
        {"fresh base", (base.path() / "fresh").string(), true, ""},
        {"trailing separators", (base.path() / "fresh").string() + "//", true, ""},
        {"symlink in its place", (base.path() / "link").string(), false, (base.path() / "link").string()},
        {"file in its place", (base.path() / "file").string(), false, (base.path() / "file").string()},
        {"missing base", (base.path() / "missing").string(), false, "/tmp"},
    };
    for (const Case& c : cases) {
        set_environment("TMPDIR", c.tmpdir);
        const std::string folder = platform::system_temp_folder();
        std::string trimmed = c.tmpdir;
        while (trimmed.back() == '/') trimmed.pop_back();
        if (c.usable) {
            EXPECT_EQ(folder, trimmed + "/" + own + "/") << c.what;
        } else {
            EXPECT_TRUE(is_fresh_in(folder, c.fresh_base)) << c.what << ": " << folder;
            if (c.fresh_base == "/tmp") fs::remove_all(folder);
        }
    }
    EXPECT_TRUE(fs::is_empty(base.path() / "link" / "elsewhere"));
    EXPECT_EQ(fs::status(base.path() / "fresh" / own).permissions() & fs::perms::all, fs::perms::owner_all);

    // A relative TMPDIR is taken from the current folder and made absolute.
    const fs::path here = fs::current_path();
    fs::current_path(base.path());
    set_environment("TMPDIR", "fresh");
    EXPECT_EQ(platform::system_temp_folder(), (base.path() / "fresh" / own).string() + "/");
    fs::current_path(here);

    if (getuid() == 0) {  // only root can make a folder that belongs to someone else
        fs::create_directories(base.path() / "foreign" / own);
        ASSERT_EQ(chown((base.path() / "foreign" / own).c_str(), 65534, 65534), 0);
        set_environment("TMPDIR", (base.path() / "foreign").string());
        EXPECT_TRUE(is_fresh_in(platform::system_temp_folder(), (base.path() / "foreign").string()));
        EXPECT_TRUE(fs::is_empty(base.path() / "foreign" / own));
    }
    set_environment("TMPDIR", saved_tmpdir);
}
