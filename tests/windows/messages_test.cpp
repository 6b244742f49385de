// PlotMessages under Wine, with the stand-in as gnuplot: its complaint about
// an unknown command reaches the cell, a good command leaves nothing, print
// output shows, with line feeds alone; the version never moves.
#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
using xlhost::Value;

class MessagesTest : public AddinTest {};

TEST_P(MessagesTest, ShowWhatTheStandInSaid) {
    std::string h = call_text("PlotCreate");
    h = call_text("PlotCommand", {Value::text(h), Value::text("invalid command here")});
    const std::string complaint = call_text("PlotMessages", {Value::text(h)});
    EXPECT_NE(complaint.find("gnuplot> invalid command here\n"), std::string::npos) << complaint;
    EXPECT_NE(complaint.find("line 0: invalid command\n"), std::string::npos) << complaint;
    EXPECT_EQ(complaint.find('\r'), std::string::npos) << complaint;
    EXPECT_EQ(call_text("PlotMessages", {Value::text(h)}), "");
    h = call_text("PlotCommand", {Value::text(h), Value::text("set grid")});
    EXPECT_EQ(call_text("PlotMessages", {Value::text(h)}), "");
    h = call_text("PlotCommand", {Value::text(h), Value::text("print 42")});
    EXPECT_EQ(call_text("PlotMessages", {Value::text(h)}), "42\n");
    EXPECT_EQ(h.substr(h.rfind('@')), "@3");
    EXPECT_EQ(call_text("PlotMessages", {Value::text("nonsense")}), "#Err: not correct format: nonsense");
}

KORVEL_BOTH_MODES(MessagesTest);
