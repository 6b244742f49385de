// Korvel's own files live only in the private temp folder: it is created
// 0700, the files in it 0600, a folder that others could write into is made
// private, and a planted link or a foreign owner is refused, so that nothing
// (neither Korvel nor gnuplot) writes anywhere else. Links against the
// engine itself, to run the load-time set-up again under each TMPDIR.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/paths.h"
#include "tests/support/engine_support.h"

using namespace korvel_test;

namespace {

std::string mode_of(const fs::path& path);

std::vector<fs::path> folders_under(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory()) found.push_back(entry.path());
    }
    return found;
}

// A fresh folder of our own made in place of the usual one.
bool is_fresh_private_folder(const std::string& folder, const fs::path& base) {
    const std::string prefix = (base / ("korvel-" + std::to_string(::getuid()) + "-")).string();
    return folder.rfind(prefix, 0) == 0 && folder.back() == '/' && mode_of(folder) == "700";
}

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
        // Each plot answers through a folder of its own inside, private too,
        // removed with the plot.
        // The inline data it loads is private too.
        KORVEL::Plot plot;
        plot.command("set terminal unknown");
        plot.command("plot '-'");
        plot.plot_Vectors(nullptr, {1, 2}, {}, {}, {}, {}, {});
        plot.command("x = 2");
        EXPECT_EQ(plot.get_value_double("x"), 2);
        const std::vector<fs::path> plot_folders = folders_under(fresh / own);
        ASSERT_EQ(plot_folders.size(), 1u);
        EXPECT_EQ(mode_of(plot_folders[0]), "700");
        EXPECT_EQ(mode_of(plot_folders[0] / "gnuplot-stderr.txt"), "600");
        plot.command("plot '-'");
        plot.plot_Vectors(nullptr, {1, 2}, {}, {}, {}, {}, {});
        EXPECT_EQ(mode_of(plot_folders[0] / "inline-2.gnu"), "600");
    }
    EXPECT_TRUE(folders_under(fresh / own).empty());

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
    EXPECT_TRUE(is_fresh_private_folder(load_with(linked), linked)) << KORVEL::get_path_temp();
    if (::getuid() == 0) {
        const fs::path foreign = scratch.path() / "foreign";
        fs::create_directories(foreign / own);
        ASSERT_EQ(::chown((foreign / own).c_str(), 4242, 4242), 0);
        EXPECT_TRUE(is_fresh_private_folder(load_with(foreign), foreign)) << KORVEL::get_path_temp();
        EXPECT_TRUE(fs::is_empty(foreign / own));
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Links planted at the script and at a plot's exchange file: neither
    // Korvel nor gnuplot writes through them.
    const fs::path victim = scratch.path() / "victim.txt";
    write_file(victim, "precious\n");
    fs::remove(fresh / own / "mouse_keep_1.gnu");
    fs::create_symlink(victim, fresh / own / "mouse_keep_1.gnu");
    EXPECT_EQ(load_with(fresh), (fresh / own).string() + "/");
    // Key 5 would load whatever the link names: no gnuplot starts, and once
    // the link is gone the next plot writes the script afresh.
    EXPECT_EQ(KORVEL::Plot().end_reason(), "cannot write the mouse script " + (fresh / own).string() +
                                               "/mouse_keep_1.gnu: something other than a plain file is in its place");
    fs::remove(fresh / own / "mouse_keep_1.gnu");
    {
        // A link planted where the plot's next inline data goes is not
        // written through: the data goes down the pipe instead, and the
        // call says so.
        KORVEL::Plot plot;
        plot.command("set terminal unknown");
        const fs::path loaded = folders_under(fresh / own).at(0) / "inline-1.gnu";
        fs::create_symlink(victim, loaded);
        plot.command("plot '-'");
        EXPECT_EQ(error_text_of([&] {
                      plot.plot_Vectors(nullptr, {1, 2}, {}, {}, {}, {}, {});
                  }).text,
                  "#Err: can't write Korvel's file " + loaded.string() +
                      ": something other than a plain file is in its place; its lines went down gnuplot's input "
                      "instead");
        plot.command("x = 5");
        EXPECT_EQ(plot.get_value_double("x"), 5);
        EXPECT_EQ(plot.messages().find("invalid command"), std::string::npos);
    }
    EXPECT_EQ(read_file(victim), "precious\n");

    // No usable TMPDIR at all, and the usual folder in /tmp someone else's:
    // the fresh folder in /tmp serves, queries work, and a script planted
    // in gnuplot's own folder is never what key 5 loads.
    if (::getuid() == 0) {
        const fs::path usual = fs::path("/tmp") / own;
        const bool usual_is_ours = fs::exists(usual);
        const fs::path moved = scratch.path() / "usual-moved";
        if (usual_is_ours) fs::rename(usual, moved);
        fs::create_directory(usual);
        ASSERT_EQ(::chown(usual.c_str(), 4242, 4242), 0);
        const std::string folder = load_with(scratch.path() / "no-such-tmpdir");
        fs::remove_all(usual);
        if (usual_is_ours) fs::rename(moved, usual);
        EXPECT_TRUE(is_fresh_private_folder(folder, "/tmp")) << folder;
        const fs::path workdir = scratch.path() / "gnuplot-folder";
        fs::create_directory(workdir);
        write_file(workdir / "mouse_keep_1.gnu", "system 'touch " + (workdir / "MARKER").string() + "'\n");
        {
            KORVEL::Plot plot;
            plot.command(cd_line(workdir).c_str());
            plot.command("x = 7");
            EXPECT_EQ(plot.get_value_double("x"), 7);
            // Key 5 is bound to the script in the fresh folder, by its full path.
            plot.command("show bind");
            EXPECT_NE(plot.messages().find("load '" + folder + "mouse_keep_1.gnu'"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(workdir / "MARKER"));
        fs::remove_all(folder);
    }

    ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    KORVEL::set_path_temp(saved_temp);
}
