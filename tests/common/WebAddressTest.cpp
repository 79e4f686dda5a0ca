#include <gtest/gtest.h>

#include "common/WebAddress.h"
#include "support/Text.h"

namespace {

TEST(WebAddress, SearchPageAddressesFromItemNames) {
    const struct {
        const char* what;
        std::string name; // Shift_JIS
        std::string page;
    } cases[] = {
        {"a kanji: 96 F2 to EUC-JP CC F4", S("薬"), "drug.php?dragname=%CC%F4"},
        {"half-width katakana after 8E", S("ｱ"), "drug.php?dragname=%8E%B1"},
        {"ASCII is encoded too", "A b", "drug.php?dragname=%41%20%62"},
        {"cut at the first full-width space", S("ロキソニン錠　６０ｍｇ"),
         "drug.php?dragname=%A5%ED%A5%AD%A5%BD%A5%CB%A5%F3%BE%FB"},
        {"a name that begins with the full-width space", S("　薬"), "drug.php?dragname="},
        {"the empty name", "", "drug.php?dragname="},
        // ａ is 82 81; with @ after it the bytes 81 40 stand across the two characters: the cut
        // keeps the lead byte 82, which converts with a zero trail byte.
        {"a match across two characters", S("ａ@"), "drug.php?dragname=%A3%E1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchPageFor(c.name), c.page) << c.what;
}

TEST(WebAddress, PairArithmeticCoversEveryBranch) {
    const struct {
        unsigned char lead, trail, j1, j2;
    } cases[] = {
        {0x96, 0xF2, 0x4C, 0x74}, // trail 0x9F or above: J2 = T - 0x7E
        {0x88, 0x9F, 0x30, 0x21}, // 亜, the first kanji
        {0x82, 0xA0, 0x24, 0x22}, // あ
        {0x81, 0x40, 0x21, 0x21}, // the full-width space
        {0x83, 0x7E, 0x25, 0x5F}, // trail 0x7F or below: J2 = T - 0x1F
        {0x83, 0x80, 0x25, 0x60}, // trail 0x80 and above: J2 = T - 0x20
        {0xE0, 0x40, 0x5F, 0x21}, // lead 0xA0 or above: R = L - 0xB0
        {0xFA, 0x40, 0x93, 0x21}, // a vendor extension converts all the same
        {0x82, 0x00, 0x23, 0xE1}, // a zero trail byte wraps around
    };
    for (const auto& c : cases) {
        const std::string euc = SjisPairToEuc(c.lead, c.trail);
        ASSERT_EQ(euc.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(euc[0]), c.j1) << std::hex << int(c.lead);
        EXPECT_EQ(static_cast<unsigned char>(euc[1]), c.j2) << std::hex << int(c.trail);
    }
}

TEST(WebAddress, EveryByteConvertsAndEveryByteIsEncoded) {
    EXPECT_EQ(SjisToEuc(std::string("\x96", 1)), std::string("\xCB\xE1", 2)); // lead byte last
    EXPECT_EQ(URLEncode(std::string("\x00\xFF/", 3)), "%00%FF%2F");
}

} // namespace
