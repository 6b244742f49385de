// Following plots' messages through the calls of a workbook, with plots
// that keep their untaken messages as the add-in's do.

#include <gtest/gtest.h>

#include <map>

#include "tools/korvel-sheet/run/plot_message_reader.h"

using namespace korvel_sheet;

namespace {

// Plots by key, each with the messages it has not had taken and the reason,
// if any, why Korvel's lines cannot go to it now.
struct FakePlots {
    std::map<std::string, std::string> untaken;
    std::map<std::string, std::string> state;
    int peeks = 0;
    int state_asks = 0;

    static std::string key(const std::string& handle) {
        const size_t first = handle.find('@');
        return handle.substr(first + 1, handle.rfind('@') - first - 1);
    }
    MessagePeek peek() {
        return [this](const std::string& handle) -> std::optional<std::string> {
            ++peeks;
            auto at = untaken.find(key(handle));
            if (at == untaken.end()) return std::nullopt;
            return at->second;
        };
    }
    InputStateQuery input_state() {
        return [this](const std::string& handle) -> std::optional<std::string> {
            ++state_asks;
            if (untaken.count(key(handle)) == 0) return std::nullopt;
            return state[key(handle)];
        };
    }
    PlotMessageReader reader() { return PlotMessageReader(peek(), input_state()); }
    void say(const std::string& k, const std::string& text) { untaken[k] += text; }
};

ArgValue handle_arg(const std::string& handle) { return ArgValue::text(handle); }

std::vector<std::string> texts(const std::vector<CallNote>& notes) {
    std::vector<std::string> out;
    for (const CallNote& n : notes) out.push_back(n.text);
    return out;
}

using Lines = std::vector<std::string>;
const CellAddress a1{0, 0, 0}, b1{0, 1, 0}, c1{0, 2, 0}, d1{0, 3, 0};

}  // namespace

TEST(PlotMessageReader, SaysEachMessageOnceUnderTheCellThatCausedIt) {
    FakePlots plots;
    PlotMessageReader reader = plots.reader();
    plots.untaken["A1_896"] = "";
    EXPECT_TRUE(reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0")).empty());
    plots.say("A1_896", "         line 0: undefined variable: foo\n\n");
    EXPECT_EQ(
        texts(reader.after_call("PlotCommand", {handle_arg("P@A1_896@0")}, b1, CellValue::make_text("P@A1_896@1"))),
        Lines{"gnuplot: line 0: undefined variable: foo"});
    // Not taken, so read again, but already said.
    EXPECT_TRUE(
        reader.after_call("PlotCommand", {handle_arg("P@A1_896@1")}, c1, CellValue::make_text("P@A1_896@2")).empty());

    // The workbook takes them; the same message said again is new.
    plots.untaken["A1_896"].clear();
    EXPECT_TRUE(reader
                    .after_call("PlotMessages", {handle_arg("P@A1_896@2")}, d1,
                                CellValue::make_text("line 0: undefined variable: foo"))
                    .empty());
    plots.say("A1_896", "         line 0: undefined variable: foo\n\n");
    EXPECT_EQ(
        texts(reader.after_call("PlotCommand", {handle_arg("P@A1_896@2")}, b1, CellValue::make_text("P@A1_896@3"))),
        Lines{"gnuplot: line 0: undefined variable: foo"});
}

TEST(PlotMessageReader, FollowsPlotsThroughTheirLives) {
    FakePlots plots;
    PlotMessageReader reader = plots.reader();
    plots.untaken["A1_896"] = "42\n";
    EXPECT_EQ(texts(reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0"))), Lines{"gnuplot: 42"});

    // A permanent key is the same plot: what was said stays said.
    plots.untaken["VBA_1"] = plots.untaken["A1_896"];
    plots.untaken.erase("A1_896");
    EXPECT_TRUE(
        reader.after_call("PlotPermanent", {handle_arg("P@A1_896@0")}, b1, CellValue::make_text("P@VBA_1@0")).empty());

    // The creating cell starts a new plot under the old key: all of its
    // messages are new, even when they read the same.
    plots.untaken["A1_896"] = "42\n";
    EXPECT_EQ(texts(reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0"))), Lines{"gnuplot: 42"});

    // Removed, and made again under the same key by a later calculation.
    plots.untaken.erase("VBA_1");
    EXPECT_TRUE(
        reader.after_call("PlotRemove", {handle_arg("P@VBA_1@0")}, c1, CellValue::make_text("P@VBA_1@0 removed"))
            .empty());
    const int peeks = plots.peeks;
    EXPECT_TRUE(reader.settle().size() == 0);
    EXPECT_EQ(plots.peeks, peeks + 1) << "only the live plot is waited for";

    // What shows no handle is not read: a folder, an error text, a number.
    for (const CellValue& shown :
         {CellValue::make_text("/tmp/x/"), CellValue::make_text("#Err: no handle"), CellValue::make_number(3)})
        EXPECT_TRUE(reader.after_call("PlotCurrentDir", {handle_arg("P@A1_896@0")}, d1, shown).empty());
    EXPECT_EQ(plots.peeks, peeks + 1);
}

TEST(PlotMessageReader, SettlingSaysWhatCameLateUnderTheLastSender) {
    FakePlots plots;
    PlotMessageReader reader = plots.reader();
    plots.untaken["A1_896"] = "";
    plots.untaken["A2_896"] = "";
    reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0"));
    reader.after_call("PlotCreate", {}, {1, 0, 0}, CellValue::make_text("Q@A2_896@0"));
    reader.after_call("PlotCommand", {handle_arg("P@A1_896@0")}, c1, CellValue::make_text("P@A1_896@1"));
    plots.say("A1_896", "         line 0: warning: late\n");
    const std::vector<CellNote> late = reader.settle();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].cell, c1);
    EXPECT_EQ(late[0].note.level, CallNote::Level::warning);
    EXPECT_TRUE(reader.settle().empty());

    // A plot whose oldest messages were dropped to keep its text bounded.
    plots.untaken["A1_896"] = "arning: late\nnext\n";
    const std::vector<CellNote> next = reader.settle();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].note.text, "gnuplot: next");
}

TEST(PlotMessageReader, ReadsOnlyWhenTheEngineSaysItsLinesCanGo) {
    FakePlots plots;
    PlotMessageReader reader = plots.reader();
    plots.untaken["A1_896"] = "";
    reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0"));
    const int peeks = plots.peeks;
    for (const char* reason : {"reading inline data", "in pause mouse", "a write is stalled: 12 bytes not yet read"}) {
        plots.state["A1_896"] = reason;
        plots.say("A1_896", "         line 0: warning: held\n");
        EXPECT_TRUE(reader.after_call("PlotCommand", {handle_arg("P@A1_896@0")}, b1, CellValue::make_text("P@A1_896@1"))
                        .empty())
            << reason;
        EXPECT_TRUE(reader.settle().empty()) << reason;
        EXPECT_EQ(plots.peeks, peeks) << reason;
    }
    // Once the state is empty, what was held back comes under the cell that
    // sent to the plot then, each message once.
    plots.state["A1_896"].clear();
    EXPECT_EQ(texts(reader.after_call("PlotVec", {handle_arg("P@A1_896@1")}, d1, CellValue::make_text("P@A1_896@2"))),
              Lines(3, "gnuplot: line 0: warning: held"));
    EXPECT_EQ(plots.peeks, peeks + 1);
    EXPECT_TRUE(reader.settle().empty());

    // A plot the engine no longer knows is forgotten: settling asks nothing of it.
    plots.untaken.erase("A1_896");
    EXPECT_TRUE(reader.settle().empty());
    const int asks = plots.state_asks;
    EXPECT_TRUE(reader.settle().empty());
    EXPECT_EQ(plots.state_asks, asks);
}

TEST(PlotMessageReader, ThePlotsLineAboutDroppedTextIsNoMessage) {
    FakePlots plots;
    PlotMessageReader reader = plots.reader();
    plots.untaken["A1_896"] = "";
    reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0"));
    plots.say("A1_896", "         line 0: warning: first\n");
    EXPECT_EQ(
        texts(reader.after_call("PlotCommand", {handle_arg("P@A1_896@0")}, b1, CellValue::make_text("P@A1_896@1"))),
        Lines{"gnuplot: line 0: warning: first"});
    // The plot dropped its oldest text, and says so in a first line whose
    // count grows as more goes: what is new is still said once, and nothing
    // is called lost while the old text's end is still there.
    const struct {
        const char* untaken;
        const char* said;
    } steps[] = {
        {"[... 12 bytes left out ...]\nwarning: first\n         line 0: warning: second\n",
         "gnuplot: line 0: warning: second"},
        {"[... 345 bytes left out ...]\nwarning: second\n         line 0: warning: third\n",
         "gnuplot: line 0: warning: third"},
    };
    for (const auto& step : steps) {
        plots.untaken["A1_896"] = step.untaken;
        EXPECT_EQ(
            texts(reader.after_call("PlotCommand", {handle_arg("P@A1_896@1")}, c1, CellValue::make_text("P@A1_896@2"))),
            Lines{step.said})
            << step.untaken;
    }
    EXPECT_TRUE(reader.settle().empty());
}

TEST(PlotMessageReader, FindsWhereNewTextBegins) {
    EXPECT_EQ(continuation("", "abc"), "abc");
    EXPECT_EQ(continuation("ab", "abc"), "c");
    EXPECT_EQ(continuation("abc", "abc"), "");
    EXPECT_EQ(continuation("xxabc", "bcde"), "de");  // the front was dropped
    EXPECT_EQ(continuation("abc", "xyz"), "xyz");
}

namespace {

// One gnuplot seen through markers: what it says during a call lands before
// the marker sent after it; a marker goes only while the state is empty.
struct MarkedGnuplot {
    std::string untaken;
    std::string state;
    std::string end;
    std::size_t kept = 1 << 20;  // the plot keeps only its last `kept` bytes
    int peeks = 0;
    static constexpr const char* stem = "mark-5f3a9c";

    PlotMessageReader reader() {
        MarkedPlots m;
        m.marker_stem = stem;
        m.peek = [this](const std::string&) -> std::optional<std::string> {
            ++peeks;
            return untaken;
        };
        m.send_marker = [this](const std::string&, unsigned long serial) -> std::optional<std::string> {
            if (state.empty()) say(std::string(stem) + " " + std::to_string(serial) + "\n");
            return state;
        };
        m.end_reason = [this](const std::string&) -> std::optional<std::string> { return end; };
        return PlotMessageReader(std::move(m));
    }
    void say(const std::string& text) {
        untaken += text;
        if (untaken.size() > kept) untaken.erase(0, untaken.size() - kept);
    }
};

struct Step {
    CellAddress cell;
    std::string function;
    std::string said;   // what gnuplot writes while it carries the call out
    std::string state;  // the input state after the call
};

struct MarkedCase {
    const char* name;
    std::vector<Step> steps;
    std::size_t kept;
    std::string end;
    std::vector<std::pair<CellAddress, std::string>> notes;  // what settling says, in order
};

}  // namespace

TEST(PlotMessageReader, MarkedCallsKeepTheirMessagesUnderTheirCells) {
    const std::string error = "         line 0: undefined variable: foo\n\n";
    const std::string big(70 * 1024, 'x');
    const MarkedCase cases[] = {
        {"each call's messages under its cell",
         {{a1, "PlotCreate", "", ""}, {b1, "PlotCommand", error, ""}, {c1, "PlotCommand", "42\n", ""}},
         1 << 20,
         "",
         {{b1, "gnuplot: line 0: undefined variable: foo"}, {c1, "gnuplot: 42"}}},
        {"an unmarked call's messages go with the next marked one",
         {{a1, "PlotCreate", "", ""}, {b1, "PlotCommand", "", "reading inline data"}, {c1, "PlotVec", error, ""}},
         1 << 20,
         "",
         {{c1, "gnuplot: line 0: undefined variable: foo"}}},
        {"print output on the marker's line is the call's",
         {{a1, "PlotCreate", "", ""}, {b1, "PlotCommand", "abc", ""}},
         1 << 20,
         "",
         {{b1, "gnuplot: abc"}}},
        {"an error dropped with the oldest text is said to be lost",
         {{a1, "PlotCreate", "", ""}, {b1, "PlotCommand", error + big + "\n", ""}},
         64 * 1024,
         "",
         {{b1, lost_messages_note}, {b1, "gnuplot: " + std::string(64 * 1024 - 40, 'x')}}},
        {"a gnuplot that ended badly fails the last call's cell",
         {{a1, "PlotCreate", "", ""}, {b1, "PlotCommand", "Failed to initialize wxWidgets.\n", ""}},
         1 << 20,
         "exit status 1; Failed to initialize wxWidgets.",
         {{b1, "gnuplot: Failed to initialize wxWidgets."},
          {b1, "gnuplot has ended after this call: exit status 1; Failed to initialize wxWidgets."}}},
        {"a gnuplot's own exit 0 is no failure",
         {{a1, "PlotCreate", "", ""}, {b1, "PlotCommand", "", ""}},
         1 << 20,
         "exit status 0",
         {}},
    };
    for (const MarkedCase& c : cases) {
        MarkedGnuplot gnuplot;
        gnuplot.kept = c.kept;
        PlotMessageReader reader = gnuplot.reader();
        int version = 0;
        for (const Step& s : c.steps) {
            const std::vector<ArgValue> args =
                s.function == "PlotCreate" ? std::vector<ArgValue>{} : std::vector<ArgValue>{handle_arg("P@A1_896@0")};
            reader.before_call(s.function, args);
            gnuplot.say(s.said);
            EXPECT_TRUE(
                reader
                    .after_call(s.function, args, s.cell, CellValue::make_text("P@A1_896@" + std::to_string(version++)))
                    .empty())
                << c.name;
            gnuplot.state = s.state;
        }
        gnuplot.end = c.end;
        gnuplot.state.clear();
        EXPECT_EQ(gnuplot.peeks, 0) << c.name << ": no round trip during the calculation";
        const std::vector<CellNote> notes = reader.settle();
        std::vector<std::pair<CellAddress, std::string>> got;
        for (const CellNote& n : notes) got.push_back({n.cell, n.note.text.substr(0, 200)});
        std::vector<std::pair<CellAddress, std::string>> want;
        for (const auto& n : c.notes) want.push_back({n.first, n.second.substr(0, 200)});
        EXPECT_EQ(got, want) << c.name;
        EXPECT_TRUE(reader.settle().empty()) << c.name << ": said once";
    }
}

TEST(PlotMessageReader, MarkedPlotIsReadBeforeTheWorkbookTakesItsMessages) {
    MarkedGnuplot gnuplot;
    PlotMessageReader reader = gnuplot.reader();
    const std::vector<ArgValue> args{handle_arg("P@A1_896@0")};
    reader.after_call("PlotCreate", {}, a1, CellValue::make_text("P@A1_896@0"));
    gnuplot.say("         line 0: warning: early\n");
    reader.after_call("PlotCommand", args, b1, CellValue::make_text("P@A1_896@1"));
    reader.before_call("PlotMessages", args);
    EXPECT_EQ(gnuplot.peeks, 1);
    gnuplot.untaken.clear();  // taken by the PlotMessages cell
    reader.after_call("PlotMessages", args, c1, CellValue::make_text("line 0: warning: early"));
    gnuplot.say("         line 0: warning: late\n");
    reader.after_call("PlotCommand", args, d1, CellValue::make_text("P@A1_896@2"));
    const std::vector<CellNote> notes = reader.settle();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].cell, b1);
    EXPECT_EQ(notes[0].note.text, "gnuplot: line 0: warning: early");
    EXPECT_EQ(notes[1].cell, d1);
    EXPECT_EQ(notes[1].note.text, "gnuplot: line 0: warning: late");
}
