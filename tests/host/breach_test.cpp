// The emulator's own checks: broken toy functions must fail loudly.
#include <string>

#include "tests/host/host_fixture.h"

using xlhost::HostError;
using xlhost::Value;

namespace {

// The HostError message of calling `name`, or "" if it did not throw.
std::string breach_of(xlhost::Host& host, const std::string& name, const std::vector<Value>& args = {}) {
    try {
        host.call(name, args);
    } catch (const HostError& e) {
        return e.what();
    }
    // With no exception the result is empty, and a search for a message in it fails, so a breach
    // that the host lets pass also fails the test.
    return "";
}

}  // namespace

class Breach : public ToyHost {};
INSTANTIATE_MODE(Breach);

TEST_P(Breach, MalformedCountedStringIsCaught) {
    open();
    const std::string what = breach_of(*host, "ToyBadString");
    EXPECT_NE(what.find("ToyBadString returned a malformed value"), std::string::npos) << what;
    // Under version 12 the toy's length unit says 40000, above the 32767 characters Excel allows.
    // A version-4 length is a single byte and cannot go that high, so there the toy returns a null
    // string pointer.
    EXPECT_NE(what.find(v12() ? "length 40000" : "null pointer"), std::string::npos) << what;
}

TEST_P(Breach, FreeingTwiceIsCaught) {
    open();
    const std::string what = breach_of(*host, "ToyFreeTwice");
    EXPECT_NE(what.find("came back through xlFree twice"), std::string::npos) << what;
}

TEST_P(Breach, FreeingAnArgumentIsCaught) {
    open();
    // A text points to memory and a number does not; the host must refuse both, since the caller
    // owns every argument.
    for (const Value& arg : {Value::text("abc"), Value::number(1)}) {
        const std::string what = breach_of(*host, "ToyFreeArgument", {arg});
        EXPECT_NE(what.find("does not own"), std::string::npos) << arg.describe() << ": " << what;
    }
}

TEST_P(Breach, KeepingExcelMemoryIsCaught) {
    open();
    const std::string what = breach_of(*host, "ToyLeak");
    EXPECT_NE(what.find("never came back through xlFree (xlGetName in ToyLeak)"), std::string::npos) << what;
}

// Excel's answers come without xlbitXLFree, and an argument that carries it
// (Excel documents the bit for values returned to it) is a breach, xlFree's
// included.
TEST_P(Breach, ExcelsMemoryBitOnlyInValuesReturnedToExcel) {
    open();
    // The type words are hexadecimal: 2 is xltypeStr and 8 is xltypeRef. With xlbitXLFree (1000)
    // they would read 1002 and 1008.
    EXPECT_EQ(host->call("ToyAnswerTypes"), Value::text("2 8"));
    struct Case {
        const char* callback;
        const char* breach;
    };
    // For "coerce" the toy clears the bit again before its release, so only the xlCoerce call is
    // at fault. For "free" it stays set and the release itself is the breach.
    for (const Case c : {Case{"coerce", "xlCoerce argument 1 carries xlbitXLFree"},
                         Case{"free", "xlFree argument 1 carries xlbitXLFree"}}) {
        const std::string what = breach_of(*host, "ToyMarkedArgument", {Value::text(c.callback)});
        EXPECT_NE(what.find(c.breach), std::string::npos) << c.callback << ": " << what;
    }
}

TEST_P(Breach, AResultMustStayReadableUntilTheNextCall) {
    open();
    EXPECT_EQ(host->call("ToyStatic", {}), Value::text("abc"));
    EXPECT_EQ(breach_of(*host, "ToyText", {Value::text("fine")}), "") << "unchanged bytes pass";
    // ToyStatic has to be the latest call again, because the ToyText call above has already used
    // up the check on its earlier result.
    EXPECT_EQ(host->call("ToyStatic", {}), Value::text("abc"));
    auto scribble = reinterpret_cast<void (*)()>(host->symbol("toy_scribble"));
    ASSERT_NE(scribble, nullptr);
    // This turns "abc" into "zbc" after the host has read the result, so only a comparison made at
    // the next call can notice it.
    scribble();
    const std::string what = breach_of(*host, "ToyText", {Value::text("next")});
    EXPECT_NE(what.find("returned by ToyStatic changed before the next call"), std::string::npos) << what;
}

TEST_P(Breach, CallingExcelWhileLoadingIsCaught) {
    // Only one host may exist at a time. If the fixture's host stayed, the constructor below would
    // throw for that reason and the message check would fail.
    host.reset();
    try {
        xlhost::Host loading(LOAD_CALL_ADDIN, GetParam());
        FAIL() << "the host accepted a callback made while loading";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("outside xlAutoOpen"), std::string::npos) << e.what();
    }
}

TEST(HostModes, OneHostAtATimeAndTheModeStaysForTheProcess) {
    // The second round shows that destroying a host makes room for the next one.
    for (int round = 0; round < 2; ++round) {
        xlhost::Host host(TOY_ADDIN, XLHOST_TEST_MODE);
        EXPECT_THROW(xlhost::Host(TOY_ADDIN, XLHOST_TEST_MODE), HostError);
        ASSERT_EQ(host.auto_open(), 1);
        // ToyText is registered first; its two letters stand for the result and its one argument.
        EXPECT_EQ(host.registrations().front().type_text(), XLHOST_TEST_MODE == xlhost::Mode::excel12 ? "QQ" : "PP");
    }
    // After version 12 a process may refuse version 4 (POSIX cannot take the
    // export back), but must never pretend to offer it.
    if (XLHOST_TEST_MODE == xlhost::Mode::excel12) {
        try {
            xlhost::Host version4(TOY_ADDIN, xlhost::Mode::excel4);
            ASSERT_EQ(version4.auto_open(), 1);
            EXPECT_EQ(version4.registrations().front().type_text(), "PP");
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find("still exports MdCallBack12"), std::string::npos) << e.what();
        }
    }
}
