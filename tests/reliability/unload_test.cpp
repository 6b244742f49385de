// What becomes of live plots when the host lets the add-in go. A child
// process plays the host: it loads the built library through the emulator
// (this executable links no Korvel code, so the emulator's load is the only
// one), opens a hundred plots with real gnuplot, closes and unloads the
// add-in, and exits. This process is the child's subreaper, so any gnuplot
// that outlived the host would be handed to it and seen here.
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <fstream>

#include "host/host.h"
#include "tests/reliability/reliability_support.h"

using namespace korvel_test;
namespace fs = std::filesystem;

namespace {

constexpr int plots = 100;

std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The host's side, in the child. Returns the exit code for the parent.
int play_host(const fs::path& folder) {
    ::setenv("TMPDIR", folder.c_str(), 1);
    {
        xlhost::Host host(KORVEL_LIBRARY_PATH, xlhost::Mode::excel12);
        if (host.auto_open() != 1) return 10;
        for (int i = 0; i < plots; ++i) {
            host.set_caller(xlhost::Caller::cell(0x12345678, i, 0));
            std::string handle = host.call("PlotCreate").text_value;
            const std::string file = (folder / ("answer-" + std::to_string(i))).string();
            for (const std::string command : {"set print '" + file + "'", "print " + std::to_string(i), std::string("set print")}) {
                handle = host.call("PlotCommand", {xlhost::Value::text(handle), xlhost::Value::text(command)}).text_value;
            }
            if (handle.find("#Err") != std::string::npos) return 11;
        }
        std::ofstream(folder / "alive-before-unload") << wait_for_gnuplots(plots).size();
        // ~Host: xlAutoClose, then the add-in is unloaded.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(folder / "alive-after-unload") << live_gnuplots().size();
    std::exit(0);  // static destruction runs as in any normal host exit
}

}  // namespace

TEST(Unload, HundredPlotsAllCloseWhenTheHostLetsGo) {
    const fs::path folder = fs::temp_directory_path() / ("korvel-unload-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(play_host(folder));

    int status = -1;
    for (int i = 0; i < 1200; ++i) {  // at most a minute
        if (::waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the host did not finish (status " << status << ")";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // A gnuplot that outlived the host would now be ours; give it a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int orphans = 0;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) ++orphans;
    EXPECT_TRUE(live_gnuplots().empty());
    EXPECT_EQ(orphans, 0) << "gnuplots outlived their host and ended only on their own";

    for (int i = 0; i < plots; ++i) EXPECT_EQ(read_all(folder / ("answer-" + std::to_string(i))), std::to_string(i) + "\n");
    EXPECT_EQ(read_all(folder / "alive-before-unload"), std::to_string(plots));
    // The library stays mapped after dlclose (it has unique symbols, as any
    // C++ library using the standard streams does), so its plots live on
    // until the host exits, and then its static destruction closes them all.
    EXPECT_EQ(read_all(folder / "alive-after-unload"), std::to_string(plots));
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    fs::remove_all(folder);
}
