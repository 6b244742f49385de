// Texts and paths beyond the ANSI code page: an XLL in a folder whose name
// the code page cannot hold (Greek on a Western system), and the XLL under
// UTF-8 as the ANSI code page, forced through the conversion's seam with the
// conversion calls held to Windows' rules (korvel_utf8.xll).
#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
namespace fs = std::filesystem;
using xlhost::Value;

namespace {

// The XLL copied into "Korvel αβγ" inside the test's scratch folder.
class GreekFolderTest : public AddinTest {
protected:
    void SetUp() override {
        const fs::path folder = scratch().path() / fs::u8path("Korvel \xce\xb1\xce\xb2\xce\xb3");
        fs::create_directory(folder);
        copy_ = folder / fs::path(KORVEL_XLL_PATH).filename();
        fs::copy_file(KORVEL_XLL_PATH, copy_);
        AddinTest::SetUp();
    }
    std::string xll_path() const override { return copy_.u8string(); }

    fs::path copy_;
};

class Utf8CodePageTest : public AddinTest {
protected:
    std::string xll_path() const override { return KORVEL_UTF8_XLL_PATH; }
};

// Only version 4 cuts texts to 254 bytes.
class Utf8Version4Test : public Utf8CodePageTest {};

// A name with letters of three scripts and a character beyond the first
// 65536, in UTF-8.
constexpr char many_scripts[] =
    "Gr\xc3\xbc\xc3\x9f"
    "e \xce\xb1\xce\xb2\xce\xb3 \xe6\xa4\x9c\xe7\xb4\xa2 \xf0\x9d\x84\x9e";

}  // namespace

// Excel gives the path as it is (UTF-16 under version 12), and the add-in
// hands the same text back with every registration.
TEST_P(GreekFolderTest, RegistersWithThePathExcelGaveIt) {
    if (korvel_win::code_page_holds(L"\u03b1\u03b2\u03b3")) GTEST_SKIP() << "this system's code page holds Greek";
    const auto& regs = host().registrations();
    ASSERT_FALSE(regs.empty());
    for (const xlhost::Registration& r : regs) {
        SCOPED_TRACE(r.function_text());
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.module(), xll_path());
    }
    EXPECT_EQ(call_text("PlotCreate").rfind("Plot@A1_", 0), 0u);
    host().check();
    EXPECT_EQ(host().outstanding(), 0u);
}

TEST_P(Utf8CodePageTest, RegistersAndCarriesEveryCharacter) {
    const auto& regs = host().registrations();
    ASSERT_FALSE(regs.empty());
    for (const xlhost::Registration& r : regs) EXPECT_TRUE(r.accepted) << r.function_text();
    EXPECT_EQ(regs.front().function_text(), "PlotCreate");
    EXPECT_EQ(regs.front().argument_help(0), "name of the plot [Plot]");
    // Version-4 texts are the code page's bytes, which are now UTF-8: the
    // emulator's own texts.
    const std::string handle = call_text("PlotCreate", {Value::text(many_scripts)});
    EXPECT_EQ(handle.rfind(std::string(many_scripts) + "@A1_", 0), 0u) << handle;
    const std::string label = std::string("set label 1 \"") + many_scripts + "\"";
    EXPECT_EQ(call_text("PlotCommand", {Value::text(handle), Value::text(label)}).rfind(many_scripts, 0), 0u);
    unload();
    EXPECT_NE(standin().log().find(label + "\r\n"), std::string::npos) << standin().log();
}

// The cut of version-4 results to 254 bytes keeps a UTF-8 character whole:
// 253 letters and an alpha give 253 bytes, not a broken 254th.
TEST_P(Utf8Version4Test, CutKeepsUtf8CharactersWhole) {
    const std::string name = std::string(253, 'n') + "\xce\xb1";
    EXPECT_EQ(call_text("PlotCreate", {Value::text(name)}), std::string(253, 'n'));
}

KORVEL_BOTH_MODES(GreekFolderTest);
KORVEL_BOTH_MODES(Utf8CodePageTest);
INSTANTIATE_TEST_SUITE_P(Mode, Utf8Version4Test, ::testing::Values(xlhost::Mode::excel4), korvel_win::mode_name);
