#include <gtest/gtest.h>

#include <iterator>

#include "common/Sjis.h"

namespace {

struct RoundTrip {
    const char* what;
    std::string utf8;
    std::string sjis;
};

// Characters that must survive both ways unchanged.
const RoundTrip kRoundTrips[] = {
    {"ASCII with backslash and tilde stays ASCII", "A\\~,", "A\\~,"},
    {"hiragana", "あいう", "\x82\xA0\x82\xA2\x82\xA4"},
    {"half-width katakana", "ｱｲｳ", "\xB1\xB2\xB3"},
    {"full-width space", "　", "\x81\x40"},
    {"NEC row 13", "①㈱", "\x87\x40\x87\x8A"},
    {"IBM extension", "纊髙", "\xFA\x5C\xFB\xFC"},
    {"era name of 2019", "令和", "\x97\xDF\x98\x61"},
    {"empty", "", ""},
};

TEST(Sjis, ConvertsBothWays) {
    for (const auto& c : kRoundTrips) {
        EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.what;
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.what;
    }
}

TEST(Sjis, MapsUnicodeLookalikesToTheUsualBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"〜", "\x81\x60"}, {"～", "\x81\x60"}, {"−", "\x81\x7C"}, {"‖", "\x81\x61"},
        {"¢", "\x81\x91"},  {"¬", "\x81\xCA"},  {"¥", "\x5C"},
    };
    for (const auto& [utf8, sjis] : cases)
        EXPECT_EQ(Utf8ToSjis(utf8), sjis) << utf8;
    // The NEC duplicate of an IBM extension character reads as the same character.
    EXPECT_EQ(SjisToUtf8("\xED\x40"), "纊");
}

// One rule for every UTF-8 text, stored value or file: what has no CP932 form, a character of
// four bytes or a byte that is no part of a character, becomes one "?" and the rest stays.
TEST(Sjis, WhatHasNoShiftJisFormBecomesOneQuestionMarkAndTheRestStays) {
    const std::pair<std::string, std::string> cases[] = {
        {"ok\xF0\x9F\x98\x80あ", "ok?\x82\xA0"},
        {"\xF0\xA0\xAE\xB7野家", "?" + Utf8ToSjis("野家")}, // 𠮷, outside the BMP
        {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "??"},         // U+1F600, U+10FFFF
        {"腰痛症", "\x8D\x98\x92\xC9\x8F\xC7"},
        {"", ""},
        {"abc\xC3", "abc?"},          // lead byte without its continuation
        {"\x80xyz", "?xyz"},          // stray continuation byte
        {"\xC0\x80", "??"},           // overlong NUL
        {"\xED\xA0\x80", "???"},      // UTF-16 surrogate
        {"\xE3\x81あ", "??\x82\xA0"}, // three-byte character cut short
        {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
    };
    for (const auto& [utf8, sjis] : cases)
        EXPECT_EQ(Utf8ToSjis(utf8), sjis) << utf8;
}

TEST(Sjis, WellFormedUtf8IncludesFourByteCharacters) {
    const std::pair<std::string, bool> cases[] = {
        {"腰痛症 ok", true},         {"\xF0\xA0\xAE\xB7", true},  {"", true},
        {"abc\xC3", false},          {"\xC0\x80", false},         {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xF0\x8F\xBF\xBF", false}, {"\xF0\x9F\x98", false},
    };
    for (const auto& [text, wellFormed] : cases)
        EXPECT_EQ(IsWellFormedUtf8(text), wellFormed) << text;
}

TEST(Sjis, CharacterWithoutShiftJisFormBecomesQuestionMark) {
    EXPECT_EQ(Utf8ToSjis("caf\xC3\xA9!"), "caf?!");
    EXPECT_EQ(Utf8ToSjis("한글あ"), "??\x82\xA0");
}

TEST(Sjis, BadShiftJisBytesBecomeQuestionMarksAndTheRestSurvives) {
    const std::pair<std::string, std::string> cases[] = {
        {"AB\x82", "AB?"}, // name cut inside its last character
        {"\x8D\x98\x82", "腰?"},
        {"\x82 x", "? x"},   // lead byte followed by no trail byte
        {"\x85\x40Z", "?Z"}, // unassigned double-byte code: one character
        {"a\x80"
         "b\xA0"
         "c\xFD",
         "a?b?c?"}, // bytes that are no character at all
    };
    for (const auto& [sjis, utf8] : cases)
        EXPECT_EQ(SjisToUtf8(sjis), utf8);
}

TEST(Sjis, LongTextsConvertWhole) {
    std::string sjis, utf8;
    for (int i = 0; i < 5000; ++i) {
        sjis += "\x88\xE3\x96\xF2"; // 医薬
        utf8 += "医薬";
    }
    EXPECT_EQ(SjisToUtf8(sjis), utf8);
    EXPECT_EQ(Utf8ToSjis(utf8), sjis);
}

// A long text converts in pieces that join to the whole conversion, wherever a cut falls: within
// runs of pairs, next to a lead byte without its partner, an unassigned pair, a stray byte.
TEST(Sjis, PiecesJoinToTheWholeConversion) {
    const char* const units[] = {"\x83\x41", "\x81\x20", "\xFF", "\x85\x40", "b", "\x81"};
    for (std::size_t shift = 0; shift < 3; ++shift) {
        std::string sjis(shift, 'a');
        for (std::size_t i = 0; sjis.size() < 300 * 1024; ++i)
            sjis += units[(i * 7 + i / 3) % std::size(units)];
        std::string joined;
        int pieces = 0;
        SjisToUtf8Pieces(sjis, [&](std::string_view piece) {
            joined += piece;
            ++pieces;
        });
        EXPECT_EQ(joined, SjisToUtf8(sjis)) << shift;
        EXPECT_GE(pieces, 4) << shift;
    }
    SjisToUtf8Pieces("", [](std::string_view) { ADD_FAILURE() << "a piece of nothing"; });
}

TEST(Sjis, LiteralMacroGivesShiftJis) {
    EXPECT_EQ(SJIS("行"), "\x8D\x73");
    EXPECT_EQ(SJIS("人分"), "\x90\x6C\x95\xAA");
}

} // namespace
