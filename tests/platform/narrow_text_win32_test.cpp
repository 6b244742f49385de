// Narrow text on Windows is the ANSI code page, which may be UTF-8 or a
// double-byte page. Each page is forced through the conversion's seam, with
// the calls held to Windows' documented rules (Wine accepts calls that
// Windows refuses), and converted by Wine's real tables.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/narrow_text.h"
#include "tests/support/strict_conversion.h"

using KORVEL::platform::narrow_prefix_length;
using KORVEL::platform::narrow_to_utf16;
using KORVEL::platform::utf16_to_narrow;
using korvel_win::ForcedCodePage;

namespace {

constexpr char lossy[] = "text holds a character that the ANSI code page cannot hold";
constexpr char not_valid[] = "text is not valid in the ANSI code page";

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

struct PageCase {
    UINT page;
    const char* name;
    std::u16string text;     // every character in the page
    std::string bytes;       // the text in the page
    std::u16string missing;  // a text with a character the page lacks, or empty
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

const std::vector<PageCase>& page_cases() {
    static const std::vector<PageCase> cases = {
        {1252, "Western", u"Gr\u00fc\u00dfe \u20ac5",
         "Gr\xfc\xdf"
         "e \x80"
         "5",
         u"\u03b1\u03b2\u03b3"},
        {CP_UTF8, "UTF8", u"Gr\u00fc\u00dfe \u03b1\u03b2\u03b3 \u691c\u7d22 \U0001D11E",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xce\xb1\xce\xb2\xce\xb3 \xe6\xa4\x9c\xe7\xb4\xa2 \xf0\x9d\x84\x9e",
         u""},
        {932, "Japanese", u"\u691c\u7d22\u3068\u7f6e\u63db a", "\x8c\x9f\x8d\xf5\x82\xc6\x92\x75\x8a\xb7 a",
         u"Gr\u00fc\u00dfe"},
        {54936, "GB18030", u"\u67e5\u627e \U0001D11E", "\xb2\xe9\xd5\xd2 \x94\x32\xbe\x34", u""},
        {CP_UTF7, "UTF7", u"a\u03b1", "a+A7E-", u""},
    };
    return cases;
}

}  // namespace

class CodePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(CodePage, RoundTripsWhatItHoldsAndRefusesWhatItLacks) {
    const PageCase& c = GetParam();
    if (!::IsValidCodePage(c.page)) GTEST_SKIP() << "this system has no code page " << c.page;
    ForcedCodePage page(c.page);
    EXPECT_EQ(error_of([&] { EXPECT_EQ(utf16_to_narrow(c.text), c.bytes); }), "");
    EXPECT_EQ(error_of([&] { EXPECT_EQ(narrow_to_utf16(c.bytes), c.text); }), "");
    EXPECT_EQ(utf16_to_narrow(u""), "");
    if (!c.missing.empty()) {
        EXPECT_EQ(error_of([&] { utf16_to_narrow(c.missing); }), lossy);
    }
    EXPECT_EQ(error_of([&] { utf16_to_narrow(u"a\xD800"); }),
              "text is not valid UTF-16 (unpaired surrogate at unit 2)");
}

INSTANTIATE_TEST_SUITE_P(NarrowText, CodePage, ::testing::ValuesIn(page_cases()),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(NarrowText, BytesThatAreNoTextInTheCodePageAreRefused) {
    struct Case {
        UINT page;
        std::string bytes;
    };
    for (const Case& c :
         {Case{CP_UTF8, "a\xff"}, Case{CP_UTF8, "ab\xc3"}, Case{CP_UTF8, "\xed\xa0\x80"}, Case{932, "a\x82"}}) {
        SCOPED_TRACE(c.page);
        ForcedCodePage page(c.page);
        EXPECT_EQ(error_of([&] { narrow_to_utf16(c.bytes); }), not_valid);
    }
}

// The version-4 cut to 254 bytes keeps characters whole, whatever their width.
TEST(NarrowText, PrefixNeverEndsInsideACharacterOfTheCodePage) {
    struct Case {
        UINT page;
        std::string bytes;
        std::size_t max_bytes;
        std::size_t expected;
    };
    const std::string long_ascii(253, 'n');
    for (const Case& c : {
             Case{CP_UTF8, "a\xc3\xa9", 2, 1},  // aé
             Case{CP_UTF8,
                  "\xe2\x82\xac"
                  "x",
                  2, 0},  // €x
             Case{CP_UTF8,
                  "\xe2\x82\xac"
                  "x",
                  3, 3},
             Case{CP_UTF8,
                  "\xf0\x9d\x84\x9e"
                  "x",
                  3, 0},                                        // a four-byte character
             Case{CP_UTF8, long_ascii + "\xce\xb1", 254, 253},  // α across the version-4 limit
             Case{932, "a\x82\xa0\x82\xa2", 2, 1},              // aあい
             Case{932, "a\x82\xa0\x82\xa2", 4, 3},
             Case{54936, "a\x94\x32\xbe\x34", 4, 1},  // a four-byte GB18030 character
             Case{54936,
                  "a\xb2\xe9"
                  "b",
                  2, 1},
             Case{1252,
                  "a\xe9"
                  "b",
                  2, 2},
             Case{CP_UTF8, "abc", 5, 3},
         }) {
        SCOPED_TRACE(std::to_string(c.page) + " at " + std::to_string(c.max_bytes));
        ForcedCodePage page(c.page);
        EXPECT_EQ(narrow_prefix_length(c.bytes, c.max_bytes), c.expected);
    }
}
