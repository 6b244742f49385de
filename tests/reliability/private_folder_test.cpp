// Korvel's own files live only in the private temp folder: it is created
// 0700, the files in it 0600, a folder that others could write into is made
// private, and a planted link or a foreign owner is refused, so that nothing
// (neither Korvel nor gnuplot) writes anywhere else. Links against the
// engine itself, to run the load-time set-up again under each TMPDIR.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/paths.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/engine_support.h"

using namespace korvel_test;

namespace {

std::string mode_of(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(info.st_mode & 0777));
    return text;
}

}  // namespace

TEST(PrivateFolder, CreatedPrivateAndPlantedThingsRefused) {
    PrivateTempFolder scratch;
    const std::string saved_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    const std::string saved_temp = KORVEL::get_path_temp();
    const std::string own = "korvel-" + std::to_string(::getuid());
    auto load_with = [&](const fs::path& tmpdir) {
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        KORVEL::initialize_at_load();
        return KORVEL::get_path_temp();
    };

    // A fresh base: the private folder and the script inside it.
    const fs::path fresh = scratch.path() / "fresh";
    fs::create_directories(fresh);
    EXPECT_EQ(load_with(fresh), (fresh / own).string() + "/");
    EXPECT_EQ(mode_of(fresh / own), "700");
    EXPECT_EQ(mode_of(fresh / own / "mouse_keep_1.gnu"), "600");
    {
        KORVEL::Plot plot;
        plot.get_value_double("x");
    }
    EXPECT_EQ(mode_of(fresh / own / "ravelin_temp.txt"), "600");

    // The folder exists but others may write into it: it is made private.
    const fs::path open_base = scratch.path() / "open";
    fs::create_directories(open_base / own);
    ::chmod((open_base / own).c_str(), 0777);
    EXPECT_EQ(load_with(open_base), (open_base / own).string() + "/");
    EXPECT_EQ(mode_of(open_base / own), "700");

    // Something planted in the folder's place is refused, and nothing is
    // written into what it points to.
    const fs::path elsewhere = scratch.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path linked = scratch.path() / "linked";
    fs::create_directories(linked);
    fs::create_directory_symlink(elsewhere, linked / own);
    EXPECT_EQ(load_with(linked), "");
    if (::getuid() == 0) {
        const fs::path foreign = scratch.path() / "foreign";
        fs::create_directories(foreign / own);
        ASSERT_EQ(::chown((foreign / own).c_str(), 4242, 4242), 0);
        EXPECT_EQ(load_with(foreign), "");
        EXPECT_TRUE(fs::is_empty(foreign / own));
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Links planted at the script and the exchange file inside the folder:
    // neither Korvel nor gnuplot writes through them.
    const fs::path victim = scratch.path() / "victim.txt";
    write_file(victim, "precious\n");
    fs::remove(fresh / own / "mouse_keep_1.gnu");
    fs::remove(fresh / own / "ravelin_temp.txt");
    fs::create_symlink(victim, fresh / own / "mouse_keep_1.gnu");
    fs::create_symlink(victim, fresh / own / "ravelin_temp.txt");
    EXPECT_EQ(load_with(fresh), (fresh / own).string() + "/");
    {
        KORVEL::Plot plot;
        plot.command("x = 5");
        EXPECT_EQ(plot.get_value_double("x"), KORVEL::no_value_number);
    }
    EXPECT_EQ(read_file(victim), "precious\n");

    ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    KORVEL::set_path_temp(saved_temp);
}

