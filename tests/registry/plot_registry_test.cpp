// The PlotRegistry with the recording stand-in as gnuplot (exact bytes) and
// with real gnuplot (processes that stay or go).
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include "registry/handle.h"
#include "registry/plot_access.h"
#include "registry/plot_registry.h"
#include "tests/support/engine_support.h"
#include "tests/support/process_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

// Runs call and returns the error text it threw as a std::string ("" if none).
template <class Call>
std::string thrown(Call&& call) {
    try {
        call();
    } catch (const std::string& text) {
        return text;
    }
    return "";
}

class RegistryWithStandin : public ::testing::Test {
protected:
    PrivateTempFolder temp;
    Standin standin{temp};
    PlotRegistry registry;
};

}  // namespace

TEST_F(RegistryWithStandin, CreateFilesAtVersionZeroWithDefaultSizes) {
    EXPECT_EQ(registry.create_plot("Plot", "C5_896", false, 0, -5), "Plot@C5_896@0");
    EXPECT_EQ(registry.create_plot("Chart", "D1_1", false, 640, 1), "Chart@D1_1@0");
    ASSERT_NE(registry.find_entry("C5_896"), nullptr);
    EXPECT_EQ(registry.find_entry("C5_896")->version, 0);
    EXPECT_EQ(registry.find_entry("c5_896"), nullptr);
    registry.erase_entry("C5_896");
    registry.erase_entry("D1_1");  // closes the pipes: the stand-in has read everything
    const std::string log = standin.log();
    EXPECT_EQ(count_lines(log, "set terminal wxt 0 size 300,200"), 1) << log;
    EXPECT_EQ(count_lines(log, "set terminal wxt 0 size 640,1"), 1) << log;
}

TEST_F(RegistryWithStandin, NextHandleCountsUpAndOldHandlesStillResolve) {
    registry.create_plot("Plot", "C5_896", false, 300, 200);
    PlotEntry& entry = *registry.find_entry("C5_896");
    EXPECT_EQ(PlotRegistry::next_handle(entry, "Plot", "C5_896"), "Plot@C5_896@1");
    EXPECT_EQ(PlotRegistry::next_handle(entry, "Plot", "C5_896"), "Plot@C5_896@2");
    EXPECT_EQ(PlotRegistry::next_handle(entry, "Chart", "C5_896"), "Chart@C5_896@3");
    const ResolvedHandle old = registry.resolve_handle("Plot@C5_896@0", "#Err: can't find Plot: ");
    EXPECT_EQ(old.entry, &entry);
    EXPECT_EQ(old.name, "Plot");
    EXPECT_EQ(old.key, "C5_896");
    EXPECT_EQ(entry.version, 3);
}

TEST_F(RegistryWithStandin, ResolveFailures) {
    registry.create_plot("Plot", "C5_896", false, 300, 200);
    const std::pair<const char*, std::string> cases[] = {
        {"Plot@nokey@0", "#Err: can't find Plot: Plot@nokey@0"},
        {"Plot@C5_896", "#Err: not correct format: Plot@C5_896"},
        {"@C5_896@0", "#Err: not correct format: @C5_896@0"},
        {"Plot@C5_896@x", "#Err: can't find version in handle: Plot@C5_896@x"},
    };
    for (const auto& [handle, text] : cases) {
        EXPECT_EQ(thrown([&] { registry.resolve_handle(handle, "#Err: can't find Plot: "); }), text);
    }
    EXPECT_EQ(registry.find_entry("C5_896")->version, 0);
}

TEST_F(RegistryWithStandin, CreateOverAnEntryReplacesItsPlot) {
    registry.create_plot("Plot", "C5_896", false, 300, 200);
    PlotRegistry::next_handle(*registry.find_entry("C5_896"), "Plot", "C5_896");
    const boost::weak_ptr<Plot> old = registry.find_entry("C5_896")->plot;
    EXPECT_EQ(registry.create_plot("Plot", "C5_896", false, 300, 200), "Plot@C5_896@0");
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(registry.find_entry("C5_896")->version, 0);
}

TEST_F(RegistryWithStandin, PlotThatCannotStartLeavesTheEntryAlone) {
    registry.create_plot("Plot", "C5_896", false, 300, 200);
    PlotEntry* entry = registry.find_entry("C5_896");
    PlotRegistry::next_handle(*entry, "Plot", "C5_896");
    const Plot* before = entry->plot.get();
    std::string error;
    {
        NoNewDescriptors no_pipes;
        error = thrown([&] { registry.create_plot("Plot", "C5_896", false, 300, 200); });
    }
    EXPECT_EQ(error, "#Err: Can't create new Plot: the command processor could not be started");
    EXPECT_EQ(registry.find_entry("C5_896")->plot.get(), before);
    EXPECT_EQ(registry.find_entry("C5_896")->version, 1);
}

TEST_F(RegistryWithStandin, PermanentKeysCountOnAcrossFailures) {
    registry.create_plot("Plot", "C5_896", false, 300, 200);
    registry.create_plot("Plot", "@VBA_0_0", false, 300, 200);
    for (int i = 0; i < 3; ++i) PlotRegistry::next_handle(*registry.find_entry("C5_896"), "Plot", "C5_896");
    const Plot* plot = registry.find_entry("C5_896")->plot.get();

    EXPECT_EQ(registry.make_permanent("Plot@C5_896@3", ""), "Plot@VBA_1@0");
    EXPECT_EQ(registry.find_entry("C5_896"), nullptr);
    EXPECT_EQ(registry.find_entry("VBA_1")->plot.get(), plot);
    EXPECT_EQ(registry.find_entry("VBA_1")->version, 0);

    // A failed move uses no number.
    for (const std::string bad : {"Plot@C5_896@3", "Plot@nokey@0", "Plot@C5_896"}) {
        EXPECT_EQ(thrown([&] { registry.make_permanent(bad, "X"); }), "#Err: Plot does not exist for handle: " + bad);
    }
    EXPECT_EQ(thrown([&] { registry.make_permanent("Plot@VBA_1@z", ""); }),
              "#Err: can't find version in handle: Plot@VBA_1@z");

    // The next move takes the number after the last one given.
    EXPECT_EQ(registry.make_permanent("Plot@@VBA_0_0@0", "Chart"), "Chart@VBA_2@0");
    // A permanent entry moves on to the next number.
    EXPECT_EQ(registry.make_permanent("Chart@VBA_2@0", ""), "Chart@VBA_3@0");
    EXPECT_EQ(registry.find_entry("VBA_2"), nullptr);
    EXPECT_NE(registry.find_entry("VBA_3"), nullptr);
    // The cell key is free again for a new plot.
    EXPECT_EQ(registry.create_plot("Plot", "C5_896", false, 300, 200), "Plot@C5_896@0");
    EXPECT_NE(registry.find_entry("C5_896")->plot.get(), plot);
}

// Sheets whose identifiers agree in the digits a key keeps: 9 and 8 digits,
// 1000 apart. The first to file a plot for B1 keeps today's key; the other
// takes the next longer tail; each finds its own again, also once the other's
// plot is gone and its shorter key has come free.
TEST_F(RegistryWithStandin, SheetsSharingTheKeysTailGetKeysOfTheirOwn) {
    struct Case {
        std::uintptr_t first;
        std::uintptr_t second;
        const char* first_key;
        const char* second_key;
    };
    const Case cases[] = {
        {305419896, 305420896, "B1_896", "B1_0896"},
        {305420896, 305419896, "B1_896", "B1_9896"},
        {12345678, 12346678, "B1_78", "B1_678"},
        {12346678, 12345678, "B1_78", "B1_678"},
    };
    for (const Case& c : cases) {
        PlotRegistry sheets;
        const std::string first_key = sheets.cell_entry_key(0, 1, c.first);
        ASSERT_EQ(first_key, c.first_key);
        sheets.create_plot("Plot", first_key, false, 0, 0, c.first);
        EXPECT_EQ(sheets.cell_entry_key(0, 1, c.first), c.first_key);
        const std::string second_key = sheets.cell_entry_key(0, 1, c.second);
        ASSERT_EQ(second_key, c.second_key);
        sheets.create_plot("Plot", second_key, false, 0, 0, c.second);
        EXPECT_NE(sheets.find_entry(c.first_key)->plot, sheets.find_entry(c.second_key)->plot);
        EXPECT_EQ(sheets.cell_entry_key(0, 1, c.first), c.first_key);
        EXPECT_EQ(sheets.cell_entry_key(0, 1, c.second), c.second_key);
        // Other cells of either sheet collide with nothing and keep today's keys.
        EXPECT_EQ(sheets.cell_entry_key(0, 2, c.second), "C" + std::string(c.first_key).substr(1));

        sheets.erase_entry(c.first_key);
        EXPECT_EQ(sheets.cell_entry_key(0, 1, c.second), c.second_key);
        EXPECT_EQ(sheets.cell_entry_key(0, 1, c.first), c.first_key);
    }
}

// A plot that no cell owns (made permanent, or filed without a sheet) is
// another's: a cell whose key it holds takes the next longer one.
TEST_F(RegistryWithStandin, APlotNoCellOwnsIsNotTheCells) {
    registry.create_plot("Plot", "B1_896", false, 0, 0);
    EXPECT_EQ(registry.cell_entry_key(0, 1, 305419896), "B1_9896");
    registry.create_plot("Plot", "B1_9896", false, 0, 0, 305419896);
    registry.make_permanent("Plot@B1_9896@0", "");
    ASSERT_NE(registry.find_entry("VBA_1"), nullptr);
    EXPECT_FALSE(registry.find_entry("VBA_1")->sheet_id.has_value());
    EXPECT_EQ(registry.cell_entry_key(0, 1, 305419896), "B1_9896");
}

TEST_F(RegistryWithStandin, PlotWithoutPipeThrowsAndIsNotActedOn) {
    std::shared_ptr<PlotCore> core;
    {
        // Only the construction runs without descriptors; sanitizers need
        // some for their own checks of what follows.
        NoNewDescriptors no_pipes;
        core = std::make_shared<PlotCore>(false, 300, 200);
    }
    const boost::shared_ptr<Plot> pipeless(new Plot(core));
    ASSERT_FALSE(core->started());
    plot_registry().file_entry("K1_1", pipeless, core);
    bool acted = false;
    const std::string error = thrown([&] {
        with_plot("Plot@K1_1@0", "#Err: can't find Plot: ", [&](PlotCore&, const ResolvedHandle&) {
            acted = true;
            return std::string("acted");
        });
    });
    EXPECT_EQ(error, "#Err: Plot proble NULL pointer");
    EXPECT_FALSE(acted);
    EXPECT_EQ(plot_registry().find_entry("K1_1")->version, 0);
    plot_registry().erase_entry("K1_1");
}

TEST(RegistryWithGnuplot, EraseClosesGnuplotUnlessKept) {
    PrivateTempFolder temp;
    PlotRegistry registry;
    const std::vector<int> before = descendants_named("gnuplot");
    registry.create_plot("Plot", "A1_1", false, 300, 200);
    registry.create_plot("Kept", "A2_1", true, 300, 200);
    // Each started plot is one more gnuplot child; wait until both are up.
    std::vector<int> both;
    for (int i = 0; i < 200 && both.size() < before.size() + 2; ++i) {
        usleep(25000);
        both = descendants_named("gnuplot");
    }
    ASSERT_EQ(both.size(), before.size() + 2);

    registry.erase_entry("A1_1");  // waits for that gnuplot to end
    registry.erase_entry("A2_1");  // leaves the kept one running
    const std::vector<int> after = descendants_named("gnuplot");
    EXPECT_EQ(after.size(), before.size() + 1);
    end_processes(after);
}
