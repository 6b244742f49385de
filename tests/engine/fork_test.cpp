// A host that forks while plots exist: the copy's exit must leave the
// parent's plots whole, and the copy must not hold gnuplot's input open.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/korvel.h"
#include "tests/support/engine_support.h"
#include "tests/support/process_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

// The plot folders in Korvel's temporary folder.
std::set<std::string> plot_folders() {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(get_path_temp())) {
        if (entry.is_directory() && entry.path().filename().string().rfind("plot-", 0) == 0) {
            found.insert(entry.path().string());
        }
    }
    return found;
}

// The exit status of a forked child that ran body and then exit(0), with
// whatever exit runs; -1 when it could not be forked or ended otherwise.
template <class Body>
int run_forked_and_exit(Body&& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::exit(0);
    }
    if (child < 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

// A static plot, and a kept one whose Plot was dropped, both made before the
// fork: the child's exit runs their destructors and the kept list's exit
// handler, and the parent's plots must come through it.
TEST(Fork, ChildExitLeavesTheParentsPlots) {
    PrivateTempFolder temp;
    static Plot plot;
    ASSERT_TRUE(wait_until_answering(plot));
    { Plot(true).command("korvel_kept = 1"); }
    const std::set<std::string> before = plot_folders();
    ASSERT_EQ(before.size(), 2u);
    std::vector<int> gnuplots;
    for (int i = 0; i < 1000 && gnuplots.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gnuplots = descendants_named("gnuplot");  // the shells have run them
    }
    ASSERT_EQ(gnuplots.size(), 2u);

    // The child also makes a plot of its own and drops it: its plot is its
    // own to close and remove.
    ASSERT_EQ(run_forked_and_exit([] { Plot own; }), 0);

    EXPECT_EQ(plot_folders(), before);
    EXPECT_EQ(descendants_named("gnuplot"), gnuplots);
    plot.command("korvel_after_fork = 42");
    EXPECT_EQ(plot.get_value_double("korvel_after_fork"), 42.0);
    plot.command("print 'after the fork'");
    EXPECT_EQ(plot.messages(), "after the fork\n");
    EXPECT_EQ(plot.end_reason(), "");
}

// A child forked without exec holds copies of every descriptor until it
// ends. It waits here until the parent's delete has returned. gnuplot's own
// exit status goes to a file through the shell that started it: a gnuplot
// ended by Korvel at the close bound takes that shell with it, and nothing
// is written.
TEST(Fork, ChildWithoutExecDoesNotHoldGnuplotsInput) {
    PrivateTempFolder temp;
    const fs::path status_file = fs::path(temp.folder()) / "gnuplot-status.txt";
    const std::string previous_exe = get_path_exe();
    set_path_exe("gnuplot; echo \"gnuplot ended $?\" > '" + escape_single_quoted(status_file.string()) + "'");
    set_time_limits(5, 30, 10);
    auto* plot = new Plot();
    ASSERT_TRUE(wait_until_answering(*plot));

    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(release[1]);
        char byte;
        (void)::read(release[0], &byte, 1);  // until the parent closes its end
        _exit(0);
    }
    ASSERT_GT(child, 0);
    ::close(release[0]);
    delete plot;
    ::close(release[1]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    set_time_limits(10, 30, 10);
    set_path_exe(previous_exe);

    EXPECT_EQ(read_file(status_file), "gnuplot ended 0\n");
}
