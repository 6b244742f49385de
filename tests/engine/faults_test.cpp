// Faults that must never end or hang the host: no gnuplot, a gnuplot that
// exits part-way, an unusable temp folder. SIGPIPE keeps its default action
// (end the process) in these tests, so a stray one would fail them loudly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <csignal>
#include <new>
#include <pthread.h>

#include "engine/korvel.h"
#include "platform/quiet_pipe.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

const std::vector<double> none;
const std::string folder_error = "#Err: can't syncronize current folder for gnuplot and DLL";

bool sigpipe_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// Writes far more than a pipe buffer holds, through every sending operation.
void write_everything(Plot& plot) {
    const std::vector<double> many(100000, 1.25);
    for (int i = 0; i < 50; ++i) {
        plot.command("plot sin(x)");
    }
    plot.plot_Vectors(nullptr, many, many, none, none, none, none);
    plot.command_arrow(1, "", 1, 2, 3, 4).command_label("x", 1, "", 1, 2);
}

volatile std::sig_atomic_t handled_sigpipes = 0;
void count_sigpipe(int) { handled_sigpipes = handled_sigpipes + 1; }

}  // namespace

TEST(Faults, MissingGnuplot) {
    std::signal(SIGPIPE, SIG_DFL);
    PrivateTempFolder temp;
    // Plainly missing: nothing starts, and the plot says why.
    set_path_exe("korvel-no-such-gnuplot-anywhere");
    {
        Plot plot;
        EXPECT_EQ(plot.get_FILE(), nullptr);
        EXPECT_EQ(plot.end_reason(), "korvel-no-such-gnuplot-anywhere not found on PATH");
        Plot copy = plot;
        write_everything(copy);
        EXPECT_EQ(plot.get_value_string({"a", "b"}, "f"), (std::vector<std::string>{"0000", "0000"}));
        EXPECT_EQ(error_text_of([&] { plot.get_current_dir(); }).text, folder_error);
    }
    // Missing behind a shell line: the command processor starts and ends,
    // and every operation after that is a quiet no-op.
    set_path_exe("korvel-no-such-gnuplot-anywhere 2>&1");
    {
        Plot plot;
        EXPECT_NE(plot.get_FILE(), nullptr);
        for (int i = 0; i < 500 && plot.end_reason().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(plot.end_reason(), "exit status 127");
        Plot copy = plot;
        write_everything(copy);
        EXPECT_EQ(plot.get_value_string({"a", "b"}, "f"), (std::vector<std::string>{"0000", "0000"}));
        EXPECT_EQ(error_text_of([&] { plot.get_current_dir(); }).text, folder_error);
        write_everything(plot);
    }
    EXPECT_FALSE(sigpipe_pending());
    EXPECT_FALSE(sigpipe_blocked());
    set_path_exe("gnuplot");
}

TEST(Faults, GnuplotExitsPartWay) {
    std::signal(SIGPIPE, SIG_DFL);
    PrivateTempFolder temp;
    Plot plot;
    plot.command("a = 1").command("exit");
    // The query's wait gives gnuplot time to end; no answer comes.
    EXPECT_EQ(plot.get_value_double("a"), no_value_number);
    write_everything(plot);
    EXPECT_EQ(plot.get_value_double("a"), no_value_number);
    EXPECT_FALSE(sigpipe_pending());
}

// The host's own SIGPIPE handling is left exactly as it was: its handler is
// not called for our writes, its pending signal is not taken, its mask stays.
TEST(Faults, HostSignalStateIsLeftAlone) {
    PrivateTempFolder temp;
    set_path_exe("true");
    std::signal(SIGPIPE, count_sigpipe);
    {
        Plot plot;
        plot.command("give true time to end");
        plot.get_value_string(std::vector<const char*>{}, "s");
        write_everything(plot);
    }
    EXPECT_EQ(handled_sigpipes, 0);
    EXPECT_EQ(std::signal(SIGPIPE, SIG_DFL), &count_sigpipe);

    sigset_t pipe_only, saved;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    pthread_kill(pthread_self(), SIGPIPE);  // the host's own, pending while blocked
    {
        Plot plot;
        plot.get_value_string(std::vector<const char*>{}, "s");
        write_everything(plot);
    }
    EXPECT_TRUE(sigpipe_blocked());
    EXPECT_TRUE(sigpipe_pending());
    int taken = 0;
    sigwait(&pipe_only, &taken);
    EXPECT_EQ(taken, SIGPIPE);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    set_path_exe("gnuplot");
}

// No private folder can be made for the plot: its queries answer nothing at
// once, nothing is thrown by them, and nothing is written elsewhere.
TEST(Faults, UnusableTempFolder) {
    PrivateTempFolder temp;
    write_file(temp.path() / "a-file", "x");
    for (const std::string& folder : {temp.folder() + "missing/deeper/", temp.folder() + "a-file/", std::string()}) {
        set_path_temp(folder);
        Plot plot;
        plot.command("a = 1");
        EXPECT_EQ(plot.get_value_string({"a", "b"}, "f"), (std::vector<std::string>{"0000", "0000"})) << folder;
        EXPECT_EQ(error_text_of([&] { plot.get_current_dir(); }).text, folder_error) << folder;
    }
    EXPECT_EQ(read_file(temp.path() / "a-file"), "x");
    // Queries answer on gnuplot's error output: no exchange file is written
    // anywhere, least of all a shared one under its old name in the current
    // folder when the temporary folder is unusable.
    EXPECT_FALSE(fs::exists("ravelin_temp.txt"));
}

// A write that fails by throwing (memory running out while a block of rows is
// formatted) must not leave SIGPIPE blocked on the host's thread.
TEST(Faults, ThrowingWriteRestoresTheSignalMask) {
    std::signal(SIGPIPE, SIG_DFL);
    ASSERT_FALSE(sigpipe_blocked());
    EXPECT_THROW(platform::quietly([] { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_FALSE(sigpipe_blocked());
    EXPECT_FALSE(sigpipe_pending());
}
