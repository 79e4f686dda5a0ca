#include <gtest/gtest.h>

#include "common/ByteText.h"

namespace {

TEST(ByteText, FieldsPadAndCutByBytes) {
    struct Case {
        std::string text;
        size_t spaces, keep;
        std::string left, right;
    };
    const std::string name = "\x82\xA0\x82\xA2\x82\xA4"; // three double-byte characters
    const Case cases[] = {
        {"abc", 5, 6, "abc   ", "   abc"},
        {"100", 9, 2, "10", "00"},   // a number keeps its last bytes
        {"1", 3, 9, "1   ", "   1"}, // fewer blanks than the field gives less
        {name, 40, 5, "\x82\xA0\x82\xA2\x82", "\xA0\x82\xA2\x82\xA4"}, // cuts inside characters
        {"", 4, 4, "    ", "    "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadCutLeft(c.text, c.spaces, c.keep), c.left) << c.text;
        EXPECT_EQ(PadCutRight(c.text, c.spaces, c.keep), c.right) << c.text;
    }
}

TEST(ByteText, NumberFieldKeepsItsWidthOrShowsTheWholeNumber) {
    struct Case {
        std::string text;
        size_t spaces, keep;
        std::string field;
    };
    const Case cases[] = {
        {"7", 4, 3, "  7"},     // fits: exactly as PadCutRight
        {"123", 4, 3, "123"},   // fills the field
        {"1234", 4, 3, "1234"}, // longer: whole, never "234"
        {"1", 3, 9, "   1"},    // fewer blanks than the field, as before
        {"", 6, 4, "    "},     {"12345", 0, 4, "12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberField(c.text, c.spaces, c.keep), c.field) << c.text;
}

} // namespace
