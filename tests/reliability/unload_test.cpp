// What becomes of live plots when the host lets the add-in go. A child
// process plays the host: it loads the built library through the emulator
// (this executable links no Korvel code, so the emulator's load is the only
// one), opens a hundred plots with real gnuplot, closes and unloads the
// add-in, and exits. This process is the child's subreaper, so any gnuplot
// that outlived the host would be handed to it and seen here.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/prctl.h>

#include <fstream>
#include <iostream>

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
            std::string handle = host.call("PlotCreate").text_value();
            const std::string file = (folder / ("answer-" + std::to_string(i))).string();
            for (const std::string& command :
                 {"set print '" + file + "'", "print " + std::to_string(i), std::string("set print")}) {
                handle =
                    host.call("PlotCommand", {xlhost::Value::text(handle), xlhost::Value::text(command)}).text_value();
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

    for (int i = 0; i < plots; ++i)
        EXPECT_EQ(read_all(folder / ("answer-" + std::to_string(i))), std::to_string(i) + "\n");
    EXPECT_EQ(read_all(folder / "alive-before-unload"), std::to_string(plots));
    // The library stays mapped after dlclose (it has unique symbols, as any
    // C++ library using the standard streams does), so its plots live on
    // until the host exits, and then its static destruction closes them all.
    EXPECT_EQ(read_all(folder / "alive-after-unload"), std::to_string(plots));
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    fs::remove_all(folder);
}

namespace {

constexpr int stuck_plots = 20;

// The host's side: twenty gnuplots busy in `system`, which never read the
// end of their input, and one kept gnuplot; then the host exits.
int play_host_with_stuck_plots(const fs::path& folder) {
    ::setenv("TMPDIR", folder.c_str(), 1);
    xlhost::Host host(KORVEL_LIBRARY_PATH, xlhost::Mode::excel12);
    if (host.auto_open() != 1) return 10;
    // The library is loaded once, by the emulator; reach its setter there.
    void* library = ::dlopen(KORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto set_limits = reinterpret_cast<void (*)(double, double, double)>(
        library != nullptr ? ::dlsym(library, "_ZN6KORVEL15set_time_limitsEddd") : nullptr);
    if (set_limits == nullptr) return 12;
    set_limits(2, 30, 10);
    for (int i = 0; i < stuck_plots; ++i) {
        host.set_caller(xlhost::Caller::cell(0x12345678, i, 0));
        const std::string handle = host.call("PlotCreate").text_value();
        if (host.call("PlotCommand", {xlhost::Value::text(handle), xlhost::Value::text("system 'sleep 600'")})
                .text_value()
                .find("#Err") != std::string::npos)
            return 11;
    }
    host.set_caller(xlhost::Caller::cell(0x12345678, 0, 1));
    // A kept gnuplot with a window: -persist keeps it once its input ends.
    const std::string kept =
        host.call("PlotCreate", {xlhost::Value::text("Kept"), xlhost::Value::boolean(true)}).text_value();
    const std::string drawn =
        host.call("PlotCommand", {xlhost::Value::text(kept), xlhost::Value::text("plot sin(x)")}).text_value();
    // A round trip: the window is open once gnuplot answers.
    std::ofstream(folder / "kept-answered") << host.call("PlotCurrentDir", {xlhost::Value::text(drawn)}).text_value();
    wait_for_gnuplots(stuck_plots + 1);
    std::ofstream(folder / "exiting");
    std::exit(0);
}

}  // namespace

// At the host's exit every input is closed first and the stuck gnuplots
// share one close bound: twenty of them cost one bound, not twenty. The
// kept gnuplot is left running.
TEST(Unload, StuckPlotsAtExitShareOneDeadline) {
    const fs::path folder = fs::temp_directory_path() / ("korvel-stuck-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(play_host_with_stuck_plots(folder));

    int status = -1;
    std::chrono::steady_clock::time_point exiting{};
    for (int i = 0; i < 2400; ++i) {  // at most two minutes
        if (exiting == std::chrono::steady_clock::time_point{} && fs::exists(folder / "exiting")) {
            exiting = std::chrono::steady_clock::now();
        }
        if (::waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the host did not finish (status " << status << ")";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const double exit_took = std::chrono::duration<double>(std::chrono::steady_clock::now() - exiting).count();
    EXPECT_LT(exit_took, 15.0) << "each stuck gnuplot got a bound of its own (20 x 2 s)";
    std::cout << "[ FIGURE   ] the host's exit with " << stuck_plots << " stuck plots took " << exit_took << " s\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<int> left = live_gnuplots();
    EXPECT_EQ(left.size(), 1u) << "only the kept gnuplot may outlive the host; it answered "
                               << read_all(folder / "kept-answered");
    EXPECT_TRUE(descendants_named("sleep").empty());
    end_processes(left);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    fs::remove_all(folder);
}
