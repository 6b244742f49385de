/*
 * Checks the path settings kept for the whole process and the files placed by them. The first test
 * expects the values in place before any setter has run, while the second overwrites both
 * settings. The last two look at what ends up on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/korvel.h"
#include "engine/mouse_script.h"
#include "engine/paths.h"
#include "platform/private_file.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

TEST(Paths, SettingsAfterLoad) {
    EXPECT_EQ(get_path_exe(), "gnuplot");
    EXPECT_EQ(get_version(), 1);
    EXPECT_EQ(Plot::initialization_var, 1);

    // TMPDIR must be set, because a std::string cannot be built from a null pointer. With
    // TMPDIR=/tmp and user id 1000 this gives /tmp/korvel-1000/.
    const std::string expected = std::string(std::getenv("TMPDIR")) + "/korvel-" + std::to_string(getuid()) + "/";
    EXPECT_EQ(get_path_temp(), expected);
    struct stat info {};
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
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
    // Folder and file name are joined without adding a separator, so the folder must bring its own
    // trailing slash.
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
    // The old content is longer than the new, so a rewrite that did not truncate would leave the
    // tail behind.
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

    // An ordinary name in the same folder succeeds, so the null above comes from the link.
    std::FILE* file = platform::private_file_create((temp.path() / "plain.txt").string());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(fs::status(temp.path() / "plain.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}
