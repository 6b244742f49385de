// Processes and descriptors through the add-in with real gnuplot: long runs
// of create and remove (and of forced re-creation) leave no gnuplot, no
// zombie and no descriptor behind; kept plots outlive their removal; a
// hundred plots work side by side.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_support.h"
#include "tests/support/addin_support.h"

using namespace korvel_test;

namespace {

constexpr int cycles = 200;

// What must come back to the way it was.
struct Snapshot {
    std::set<std::string> children = own_children();
    std::set<std::string> descriptors = open_descriptors();
};

void expect_same(const Snapshot& before, const std::string& what) {
    const Snapshot after;
    EXPECT_EQ(after.children, before.children) << what << ": child processes differ";
    EXPECT_EQ(after.descriptors, before.descriptors) << what << ": open descriptors differ";
    EXPECT_TRUE(live_gnuplots().empty()) << what;
}

}  // namespace

TEST(Processes, CreateAndRemoveCyclesLeaveNothingBehind) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const Snapshot before;
    for (int i = 0; i < cycles; ++i) {
        book.from("B" + std::to_string(i % 7 + 1));
        const std::string handle = book.call("PlotCreate", {t("Cycle")});
        ASSERT_EQ(handle.rfind("Cycle@B", 0), 0u) << handle;
        book.call("PlotCommand", {t(handle), t("x = " + std::to_string(i))});
        if (i % 50 == 0) {
            // A real gnuplot was started, not just a command processor.
            ASSERT_EQ(wait_for_gnuplots(1).size(), 1u) << "cycle " << i;
        }
        ASSERT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    }
    expect_same(before, "after create/remove cycles");
}

TEST(Processes, ForcedRecreationClosesEachReplacedPlot) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const Snapshot before;
    book.from("C3");
    for (int i = 0; i < cycles; ++i) {
        ASSERT_EQ(book.call("PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(true)}), "Plot@C3_896@0");
        if (i % 50 == 0) {
            ASSERT_EQ(wait_for_gnuplots(1).size(), 1u) << "cycle " << i;  // the replaced one has gone
        }
    }
    ASSERT_EQ(book.call("PlotRemove", {t("Plot@C3_896@0")}), "Plot@C3_896@0 removed");
    expect_same(before, "after forced re-creation");
}

// Copies share one gnuplot: whichever goes last closes it, exactly once.
TEST(Processes, CopiesOfAPlotCloseItsPipeOnce) {
    DefaultSigpipe sigpipe;
    PrivateTempFolder temp;
    const Snapshot before;
    for (int i = 0; i < cycles; ++i) {
        KORVEL::Plot first;
        KORVEL::Plot second(first);
        KORVEL::Plot third;
        third = second;  // the third's own gnuplot closes here
        first.command("a = 1");
        ASSERT_EQ(first.get_FILE(), third.get_FILE());
    }
    expect_same(before, "after copies");
}

TEST(Processes, KeptPlotOutlivesItsRemoval) {
    Workbook book;
    book.from("D4");
    const std::string handle = book.call("PlotCreate", {t("Kept"), b(true)});
    ASSERT_EQ(handle, "Kept@D4_896@0");
    const std::vector<int> running = wait_for_gnuplots(1);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(book.call("PlotRemove", {t(handle)}), handle + " removed");
    EXPECT_EQ(book.call("PlotCommand", {t(handle), t("set grid")}), "#Err: can't find Plot: " + handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(live_gnuplots(), running) << "the kept gnuplot must go on running";
    // The test started it, so the test ends it (and reaps it, as nothing else will).
    for (int pid : running) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

TEST(Processes, HundredPlotsAtOnce) {
    DefaultSigpipe sigpipe;
    Workbook book;
    const Snapshot before;
    constexpr int plots = 100;
    std::vector<std::string> handles;
    for (int i = 0; i < plots; ++i) {
        book.from("E" + std::to_string(i + 1));
        handles.push_back(book.call("PlotCreate"));
        ASSERT_EQ(handles.back(), "Plot@E" + std::to_string(i + 1) + "_896@0");
    }
    EXPECT_EQ(wait_for_gnuplots(plots).size(), static_cast<std::size_t>(plots));
    // Each gnuplot answers on its own: it prints its number into its own file.
    for (int i = 0; i < plots; ++i) {
        const std::string file = (book.temp().path() / ("answer-" + std::to_string(i))).string();
        for (const std::string& command :
             {"set print '" + file + "'", "print " + std::to_string(i * 7), std::string("set print")}) {
            handles[i] = book.call("PlotCommand", {t(handles[i]), t(command)});
        }
    }
    for (int i = 0; i < plots; ++i) {
        const auto lines = wait_for_lines(book.temp().path() / ("answer-" + std::to_string(i)), 1);
        ASSERT_EQ(lines.size(), 1u) << i;
        EXPECT_EQ(lines[0], std::to_string(i * 7));
    }
    for (const std::string& h : handles) EXPECT_EQ(book.call("PlotRemove", {t(h)}), h + " removed");
    expect_same(before, "after a hundred plots");
}
