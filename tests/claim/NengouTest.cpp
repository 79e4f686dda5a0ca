#include <gtest/gtest.h>

#include "claim/Nengou.h"
#include "common/Sjis.h"

namespace {

struct Case {
    std::string input;
    std::string expected; // UTF-8
};

TEST(Nengou, EraDates) {
    const Case cases[] = {
        {"4220401", "平成22年04月01日"},
        {"3450612", "昭和45年06月12日"},
        {"4220400", "平成22年04月00日"},
        {"1450101", "明治45年01月01日"},
        {"2150101", "大正15年01月01日"},
        {"5010501", "令和01年05月01日"},
        {"50601", "令和06年01月日"}, // a character beyond the end contributes nothing
        {"4", "平成年月日"},
        {"4ab1x", "平成ab年1x月日"}, // characters are taken as they stand
    };
    for (const auto& c : cases)
        EXPECT_EQ(SjisToUtf8(Nengou(c.input)), c.expected) << c.input;
}

TEST(Nengou, UnknownEraCodeIsADataError) {
    const Case cases[] = {
        {"", "データエラー!年月日"},
        {"6010501", "データエラー6010501!01年05月01日"},
        {"0220401", "データエラー0220401!22年04月01日"},
        {"x", "データエラーx!年月日"},
        // A field as long as its line shows its first 64 bytes, cut between characters.
        {std::string(64, 'x'), "データエラー" + std::string(64, 'x') + "!xx年xx月xx日"},
        {std::string(65, 'x'), "データエラー" + std::string(64, 'x') + "…!xx年xx月xx日"},
        {std::string(63, 'x') + Utf8ToSjis("アイ"),
         "データエラー" + std::string(63, 'x') + "…!xx年xx月xx日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SjisToUtf8(Nengou(c.input)), c.expected) << c.input;
}

// The treatment day of a month, and its era month, whatever the month's length: a long one is
// never copied whole, and gives what Nengou gives of it with "00".
TEST(Nengou, TreatmentDateIsTheMonthWithDay00) {
    const std::string months[] = {"42204",
                                  "202410",
                                  "",
                                  "62204",
                                  std::string(64, 'x'),
                                  std::string(65, 'x'),
                                  std::string(200, 'x')};
    for (const std::string& month : months)
        EXPECT_EQ(TreatmentDate(month), Nengou(month + "00")) << month;
    EXPECT_EQ(SjisToUtf8(TreatmentDate("202410")), "令和06年10月00日");
    EXPECT_EQ(SjisToUtf8(EraMonth(std::string(1000, 'x'))),
              "データエラー" + std::string(64, 'x') + "…!xx年xx月xx日");
}

TEST(Nengou, WesternDatesTakeTheEraOfTheirDay) {
    const Case cases[] = {
        {"20240401", "令和06年04月01日"}, {"19911121", "平成03年11月21日"},
        {"20211000", "令和03年10月00日"}, // treatment month: era of the month's first day
        {"20190430", "平成31年04月30日"}, {"20190501", "令和01年05月01日"},
        {"20190400", "平成31年04月00日"}, {"20190500", "令和01年05月00日"},
        {"19890107", "昭和64年01月07日"}, {"19890108", "平成01年01月08日"},
        {"19261224", "大正15年12月24日"}, {"19261225", "昭和01年12月25日"},
        {"19120729", "明治45年07月29日"}, {"19120730", "大正01年07月30日"},
        {"18680101", "明治01年01月01日"}, {"20991231", "令和81年12月31日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SjisToUtf8(Nengou(c.input)), c.expected) << c.input;
}

TEST(Nengou, NotAWesternDate) {
    const Case cases[] = {
        {"21240401", "大正12年40月40日"}, // century 21 is no western date: era code 2
        {"2024040", "大正02年40月40日"},  // seven characters: an era date
        {"2024040a", "大正02年40月40日"}, // not all digits
        {"18670101", "データエラー18670101!86年70月10日"}, // before the first era
    };
    for (const auto& c : cases)
        EXPECT_EQ(SjisToUtf8(Nengou(c.input)), c.expected) << c.input;
}

// The claim month of RE 3 on paper and in a file name: era months as the claim writes them
// (GYYMM) and western ones (YYYYMM, the record conditions from 2024) alike.
TEST(ClaimMonth, EraAndWesternForms) {
    struct MonthCase {
        std::string month, era, western;
    };
    const MonthCase cases[] = {
        {"42204", "平成22年04月", "201004"},
        {"50610", "令和06年10月", "202410"},
        {"10112", "明治01年12月", "186812"},
        {"202410", "令和06年10月", "202410"},
        {"201904", "平成31年04月", "201904"}, // the era of the month's first day
        {"201905", "令和01年05月", "201905"},
        {"42213", "平成22年13月", ""}, // no month: written as it stands, no file name
        {"202400", "令和06年00月", ""},
        {"62204", "データエラー6220400!22年04月", ""}, // no era 6
        {"", "データエラー00!0年月日", ""},
        {"4220", "平成22年00月0日", ""},
        {"42a04", "平成2a年04月", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SjisToUtf8(EraMonth(c.month)), c.era) << c.month;
        EXPECT_EQ(WesternMonth(c.month), c.western) << c.month;
    }
}

} // namespace
