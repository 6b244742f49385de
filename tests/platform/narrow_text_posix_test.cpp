/*
 * Checks that narrow text, here UTF-8, converts to UTF-16 and back without loss, and that a byte
 * limit never splits a character. Malformed input in either direction must throw
 * std::runtime_error. The tests share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/narrow_text.h"

using KORVEL::platform::narrow_prefix_length;
using KORVEL::platform::narrow_to_utf16;
using KORVEL::platform::utf16_to_narrow;

TEST(NarrowText, RoundTripsThroughUtf16) {
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"", u""},
        {"plain", u"plain"},
        {"µ ≥ 5 °C", u"µ ≥ 5 °C"},
        {"clef 𝄞", u"clef \U0001D11E"},
        {"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf", u"\x7f\x80\x7ff\x800\xffff\U0010FFFF"},
    };
    // Each direction is compared with a written-out value, so matching mistakes in the two
    // conversions cannot cancel out.
    for (const auto& [narrow, wide] : cases) {
        EXPECT_EQ(narrow_to_utf16(narrow), wide) << narrow;
        EXPECT_EQ(utf16_to_narrow(wide), narrow) << narrow;
    }
}

TEST(NarrowText, InvalidUtf8IsAClearError) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\x80", "at byte 2"},             // continuation without a lead
        {"ab\xc3", "at byte 3"},            // cut sequence
        {"\xc0\x80", "at byte 1"},          // overlong
        {"\xed\xa0\x80", "at byte 1"},      // an encoded surrogate
        {"\xf4\x90\x80\x80", "at byte 1"},  // past U+10FFFF
        {"\xff", "at byte 1"},
    };
    // Offsets count from 1 and name the sequence's first byte: in "ab\xc3" the lone lead byte is
    // third, hence "at byte 3".
    for (const auto& [bad, where] : cases) {
        try {
            narrow_to_utf16(bad);
            ADD_FAILURE() << "accepted invalid UTF-8 " << where;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "text is not valid UTF-8 (" + where + ")");
        }
    }
}

TEST(NarrowText, UnpairedSurrogatesAreAClearError) {
    // A high surrogate at the end, a low one at the start, and a high one followed by another
    // high.
    for (const std::u16string& bad :
         {std::u16string(u"a\xD800"), std::u16string(u"\xDC00z"), std::u16string(u"\xD800\xD800")}) {
        EXPECT_THROW(utf16_to_narrow(bad), std::runtime_error);
    }
}

TEST(NarrowText, PrefixNeverEndsInsideACharacter) {
    EXPECT_EQ(narrow_prefix_length("abc", 5), 3u);
    EXPECT_EQ(narrow_prefix_length("abc", 2), 2u);
    // µ takes bytes 2 and 3, so a limit of 2 falls back to 1.
    EXPECT_EQ(narrow_prefix_length("aµ", 2), 1u);
    EXPECT_EQ(narrow_prefix_length("aµ", 3), 3u);
    EXPECT_EQ(narrow_prefix_length("𝄞x", 3), 0u);
    EXPECT_EQ(narrow_prefix_length("𝄞x", 4), 4u);
}
