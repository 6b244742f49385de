#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/paths.h"
#include "platform/private_file.h"
#include "platform/temp_folder.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

TEST(Paths, SettingsAfterLoad) {
    EXPECT_EQ(get_path_exe(), "gnuplot");
    EXPECT_EQ(get_version(), 1);
    EXPECT_EQ(Plot::initialization_var, 1);

    const std::string expected = std::string(std::getenv("TMPDIR")) + "/korvel-" + std::to_string(getuid()) + "/";
    EXPECT_EQ(get_path_temp(), expected);
    struct stat info {};
    ASSERT_EQ(lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(expected + "mouse_keep_1.gnu"));
}

TEST(Paths, SettersAndDerivedPaths) {
    for (const std::string exe : {"\"C:\\Program Files\\gnuplot\\binary\\pgnuplot.exe\"", "", "/usr/bin/gnuplot -d"}) {
        set_path_exe(exe);
        EXPECT_EQ(get_path_exe(), exe);
    }
    const std::pair<std::string, std::string> temps[] = {
        {"/tmp/k/", "/tmp/k/mouse_keep_1.gnu"},
        {"/tmp/no-separator", "/tmp/no-separatormouse_keep_1.gnu"},
        {"", "mouse_keep_1.gnu"},
    };
    for (const auto& [folder, script] : temps) {
        set_path_temp(folder);
        EXPECT_EQ(get_path_temp(), folder);
        EXPECT_EQ(mouse_script_path(), script);
    }
}

TEST(Paths, MouseScriptRewrittenFromScratch) {
    PrivateTempFolder temp;
    write_file(mouse_script_path(), golden("mouse_keep_1.gnu") + std::string(500, 'x') + "\nstale line\n");
    write_mouse_script(mouse_script_path());
    EXPECT_EQ(read_file(mouse_script_path()), golden("mouse_keep_1.gnu"));
}

TEST(Paths, PrivateFilesRefuseSymlinks) {
    PrivateTempFolder temp;
    const fs::path target = temp.path() / "target.txt";
    write_file(target, "keep me\n");
    fs::create_symlink(target, temp.path() / "mouse_keep_1.gnu");
    fs::create_symlink(target, temp.path() / "link.txt");

    write_mouse_script(mouse_script_path());
    EXPECT_EQ(platform::private_file_create((temp.path() / "link.txt").string()), nullptr);
    EXPECT_EQ(read_file(target), "keep me\n");

    std::FILE* file = platform::private_file_create((temp.path() / "plain.txt").string());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(fs::status(temp.path() / "plain.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The private folder is used only when it is a real folder of this user.
TEST(Paths, SystemTempFolderIsPrivate) {
    PrivateTempFolder base;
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
