// PlotCreate, PlotPermanent and PlotRemove through the emulator: the keys of
// calling cells and VBA, versions on recalculation, forced and renamed
// plots, permanent keys, removal, the function wizard.
#include <gtest/gtest.h>

#include "tests/support/addin_support.h"
#include "tests/support/process_support.h"

using namespace korvel_test;

namespace {

struct KeyCase {
    Caller caller;
    const char* first_handle;
};

const KeyCase key_cases[] = {
    {cell_at("C5", 305419896), "Plot@C5_896@0"},
    {cell_at("AB12", 123456042), "Plot@AB12_042@0"},
    {cell_at("ZZ3", 987654896), "Plot@ZZ3_896@0"},
    {cell_at("AAA1"), "Plot@AAA1_896@0"},
    {cell_at("AZZ7"), "Plot@AZZ7_896@0"},
    {cell_at("XFD1048576"), "Plot@XFD1048576_896@0"},
    {Caller::range(sheet_896, 4, 9, 2, 3), "Plot@C5_896@0"},    // an array formula: its top-left cell
    {cell_at("A1", 0x7FFE12345678ULL), "Plot@A1_203840632@0"},  // a pointer-wide sheet identifier
    {cell_at("B2", 123456), "Plot@B2_@0"},                      // exactly six digits: no tail
    {Caller::vba(), "Plot@@VBA_0_0@0"},
};

}  // namespace

TEST(Keys, EveryCallerGetsItsKey) {
    for (const bool as_ref : {false, true}) {
        Workbook book(Mode::excel12, true);
        book.host().set_caller_as_ref(as_ref);
        for (const KeyCase& c : key_cases) {
            book.from(c.caller);
            EXPECT_EQ(book.call("PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(true)}), c.first_handle)
                << c.first_handle << (as_ref ? " (Ref)" : " (SRef)");
        }
        book.host().check();
        EXPECT_EQ(book.host().outstanding(), 0u);
    }
}

TEST(Keys, SheetIdentifierOfFewerThanSixDigitsShowsTheSubstrError) {
    Workbook book(Mode::excel12, true);
    book.from(cell_at("C5", 12345));
    const std::string shown_text = book.call("PlotCreate");
    EXPECT_NE(shown_text.find("substr"), std::string::npos) << shown_text;
    EXPECT_EQ(book.host().outstanding(), 0u);  // the caller's reference went back to Excel
}

TEST(Keys, CellsPastZZKeepKeysOfTheirOwn) {
    Workbook book(Mode::excel12, true);
    // Neighbours across the ZZ/AAA edge and far columns never share a plot.
    for (const char* a1 : {"ZY1", "ZZ1", "AAA1", "AAB1", "XFD1"}) {
        book.from(a1);
        EXPECT_EQ(book.call("PlotCreate"), std::string("Plot@") + a1 + "_896@0");
    }
}

// Two sheets whose identifiers agree in the digits a key keeps (9 and 8
// digits, 1000 apart, in both orders): the same cell on each drives a plot of
// its own. The first keeps today's handle; the second's key takes one digit
// more; each finds its own plot again, before and after the first's is removed.
TEST(Keys, SheetsSharingTheKeysTailNeverShareAPlot) {
    struct Case {
        std::uintptr_t first;
        std::uintptr_t second;
        const char* first_handle;
        const char* second_handle;
    };
    const Case cases[] = {
        {305419896, 305420896, "Plot@B1_896@", "Plot@B1_0896@"},
        {305420896, 305419896, "Plot@B1_896@", "Plot@B1_9896@"},
        {12345678, 12346678, "Plot@B1_78@", "Plot@B1_678@"},
        {12346678, 12345678, "Plot@B1_78@", "Plot@B1_678@"},
    };
    for (const Case& c : cases) {
        Workbook book(Mode::excel12, true);
        const std::string first = c.first_handle;
        const std::string second = c.second_handle;
        book.from(cell_at("B1", c.first));
        EXPECT_EQ(book.call("PlotCreate"), first + "0");
        book.from(cell_at("B1", c.second));
        EXPECT_EQ(book.call("PlotCreate"), second + "0");
        EXPECT_EQ(book.call("PlotCreate"), second + "1");
        book.from(cell_at("B1", c.first));
        EXPECT_EQ(book.call("PlotCreate"), first + "1");

        EXPECT_EQ(book.call("PlotRemove", {t(first + "1")}), first + "1 removed");
        book.from(cell_at("B1", c.second));
        EXPECT_EQ(book.call("PlotCreate"), second + "2");  // not moved to the key that came free
        book.from(cell_at("B1", c.first));
        EXPECT_EQ(book.call("PlotCreate"), first + "0");  // a new plot under today's key
        // Each sheet's commands reach its own gnuplot: the registry outlives
        // the workbook, so both go before the log is read.
        EXPECT_EQ(book.call("PlotCommand", {t(first + "0"), t("set title 'first'")}), first + "1");
        EXPECT_EQ(book.call("PlotCommand", {t(second + "2"), t("set title 'second'")}), second + "3");
        book.call("PlotRemove", {t(first + "1")});
        book.call("PlotRemove", {t(second + "3")});
        const std::string log = book.log();
        EXPECT_EQ(count_lines(log, "set output"), 3) << log;
        EXPECT_EQ(count_lines(log, "set title 'first'"), 1) << log;
        EXPECT_EQ(count_lines(log, "set title 'second'"), 1) << log;
    }
}

TEST(Create, RecalculationFindsThePlotAgain) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@1");
    EXPECT_EQ(book.call("PlotCreate", {t("Chart")}), "Chart@C5_896@2");
    EXPECT_EQ(book.call("PlotCreate", {empty_cell(), empty_cell(), empty_cell(), empty_cell(), empty_cell()}),
              "Plot@C5_896@3");
    EXPECT_EQ(book.call("PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(true)}), "Plot@C5_896@0");
    EXPECT_EQ(book.call("PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(true)}), "Plot@C5_896@0");
    EXPECT_EQ(book.call("PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(false)}), "Plot@C5_896@1");
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@C5_896@1")}), "Plot@C5_896@1 removed");
    // Only three plots started: the first and the two forced ones.
    EXPECT_EQ(count_lines(book.log(), "set output"), 3);
}

TEST(Create, SizesAreTruncatedAndDefaulted) {
    Workbook book(Mode::excel12, true);
    const struct {
        const char* cell;
        Value width;
        Value height;
        const char* terminal;
    } cases[] = {
        {"A1", n(250.9), n(100), "set terminal wxt 0 size 250,100"},
        {"A2", n(0.5), n(-3), "set terminal wxt 0 size 300,200"},
        {"A3", omitted(), empty_cell(), "set terminal wxt 0 size 300,200"},
        {"A4", n(640), n(1), "set terminal wxt 0 size 640,1"},
        {"A5", t("320"), b(true), "set terminal wxt 0 size 320,1"},
        {"A6", n(1e300), n(-1e300), "set terminal wxt 0 size 300,200"},
    };
    for (const auto& c : cases) {
        book.from(c.cell);
        const int before = count_lines(book.log(), c.terminal);
        EXPECT_EQ(book.call("PlotCreate", {omitted(), omitted(), c.width, c.height}),
                  std::string("Plot@") + c.cell + "_896@0");
        book.call("PlotRemove", {t(std::string("Plot@") + c.cell + "_896@0")});
        EXPECT_EQ(count_lines(book.log(), c.terminal), before + 1) << c.terminal;
    }
}

TEST(Create, EmptyNameGivesAHandleEveryFunctionRejects) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate", {t("")}), "@C5_896@0");
    const std::string h = "@C5_896@0";
    EXPECT_EQ(book.call("PlotCommand", {t(h), t("set grid")}), "#Err: not correct format: " + h);
    EXPECT_EQ(book.call("PlotCurrentDir", {t(h)}), "#Err: not correct format: " + h);
    EXPECT_EQ(book.call("PlotCommand_arrow", {t(h)}), "#Err: not correct format: " + h);
    EXPECT_EQ(book.call("PlotCommand_label", {t(h), omitted(), t("x")}), "#Err: not correct format: " + h);
    EXPECT_EQ(book.call("PlotVec", {t(h)}), "#Err: not correct format: " + h);
    EXPECT_EQ(book.call("PlotRemove", {t(h)}), "#Err: not correct format: " + h);
    EXPECT_EQ(book.call("PlotPermanent", {t(h)}), "#Err: Plot does not exist for handle: " + h);
    // The plot itself is there, and the cell's next calculation reaches it.
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@1");
}

TEST(Permanent, VbaPlotsMoveToNumberedKeys) {
    Workbook book(Mode::excel12, true);
    book.from(Caller::vba());
    EXPECT_EQ(book.call("PlotCreate"), "Plot@@VBA_0_0@0");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@@VBA_0_0@1");
    EXPECT_EQ(book.call("PlotPermanent", {t("Plot@@VBA_0_0@1")}), "Plot@VBA_1@0");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@@VBA_0_0@0");  // a new plot under the freed key
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@VBA_1@0"), t("set grid")}), "Plot@VBA_1@1");

    // A failed move takes no number.
    EXPECT_EQ(book.call("PlotPermanent", {t("Plot@nokey@0"), t("X")}),
              "#Err: Plot does not exist for handle: Plot@nokey@0");
    EXPECT_EQ(book.call("PlotPermanent", {t("Plot@@VBA_0_0@q")}),
              "#Err: can't find version in handle: Plot@@VBA_0_0@q");
    EXPECT_EQ(book.call("PlotPermanent", {t("Plot@@VBA_0_0@0"), t("Chart")}), "Chart@VBA_2@0");
    // Name absent or empty keeps the handle's name; a permanent plot moves on.
    EXPECT_EQ(book.call("PlotPermanent", {t("Chart@VBA_2@0"), empty_cell()}), "Chart@VBA_3@0");
    EXPECT_EQ(book.call("PlotPermanent", {t("Chart@VBA_3@0"), t("")}), "Chart@VBA_4@0");
    EXPECT_EQ(book.call("PlotCommand", {t("Chart@VBA_2@0"), t("set grid")}), "#Err: can't find Plot: Chart@VBA_2@0");

    // From a cell: the cell key is free afterwards.
    book.from("C5");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@1");
    EXPECT_EQ(book.call("PlotPermanent", {t("Plot@C5_896@1"), t("Kept")}), "Kept@VBA_5@0");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
}

TEST(Remove, OldHandlesRemoveAndEchoTheirText) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    book.call("PlotCreate");
    book.call("PlotCreate");
    book.call("PlotCreate");
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@C5_896@0")}), "Plot@C5_896@0 removed");
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@C5_896@2")}), "#Err: can't find Plot: Plot@C5_896@2");
    EXPECT_EQ(book.call("PlotRemove", {n(5)}), "#Err: not correct format: 5");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
}

TEST(Remove, KeptGnuplotSurvivesItsRemoval) {
    Workbook book;
    const std::size_t before = descendants_named("gnuplot").size();
    book.from("A1");
    ASSERT_EQ(book.call("PlotCreate", {omitted(), b(false)}), "Plot@A1_896@0");
    book.from("A2");
    ASSERT_EQ(book.call("PlotCreate", {omitted(), b(true)}), "Plot@A2_896@0");
    std::vector<int> running;
    for (int i = 0; i < 200 && running.size() < before + 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        running = descendants_named("gnuplot");
    }
    ASSERT_EQ(running.size(), before + 2);
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@A1_896@0")}), "Plot@A1_896@0 removed");
    EXPECT_EQ(book.call("PlotRemove", {t("Plot@A2_896@0")}), "Plot@A2_896@0 removed");
    const std::vector<int> after = descendants_named("gnuplot");
    EXPECT_EQ(after.size(), before + 1);  // the kept one goes on running
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@A2_896@0"), t("set grid")}), "#Err: can't find Plot: Plot@A2_896@0");
    end_processes(after);
}

TEST(Create, GnuplotThatCannotStart) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    ASSERT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    std::string forced;
    {
        NoNewDescriptors no_pipes;
        forced = book.call("PlotCreate", {omitted(), omitted(), omitted(), omitted(), b(true)});
    }
    EXPECT_EQ(forced, "#Err: Can't create new Plot: the command processor could not be started");
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@1");  // the old plot is still there
}

TEST(Wizard, AnswersWithoutDoingAnything) {
    Workbook book(Mode::excel12, true);
    book.from("C5");
    book.host().set_wizard_open(true);
    for (const char* function : {"PlotCreate", "PlotPermanent", "PlotRemove", "PlotCurrentDir", "PlotCommand",
                                 "PlotCommand_arrow", "PlotCommand_label", "PlotVec", "PlotMessages"}) {
        EXPECT_EQ(book.call(function), "Called from wizard") << function;
    }
    EXPECT_EQ(book.host().callback_count(89), 0u);  // not even the caller was asked
    EXPECT_EQ(book.log(), "");                      // no gnuplot started
    book.host().set_wizard_open(false);
    EXPECT_EQ(book.call("PlotCreate"), "Plot@C5_896@0");
    book.host().set_wizard_open(true);
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@0"), t("set grid")}), "Called from wizard");
    book.host().set_wizard_open(false);
    EXPECT_EQ(book.call("PlotCommand", {t("Plot@C5_896@0"), t("set grid")}), "Plot@C5_896@1");
    book.call("PlotRemove", {t("Plot@C5_896@0")});
    EXPECT_EQ(count_lines(book.log(), "set grid"), 1);
}
