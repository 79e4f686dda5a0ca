#include <gtest/gtest.h>

#include "check/ClaimLines.h"
#include "support/Text.h"

namespace {

TEST(VerdictLine, ChartBlankNameColumnVerdict) {
    struct Case {
        std::string chart, name;
        int unbacked;
        std::string expected; // Shift_JIS
    };
    const Case cases[] = {
        {"123", S("山田太郎次"), 0, "123 " + S("山田太郎次") + std::string(10, ' ') + S("○")},
        {"123", S("一二三四五六七八九十"), 2, "123 " + S("一二三四五六七八九十病名もれ")},
        {"1", S("一二三四五六七八九十壱"), 1, "1 " + S("一二三四五六七八九十病名もれ")},
        {"", "AB", -1, " AB" + std::string(18, ' ') + S("○")},
        // A cut inside a character leaves its first byte as the column's last.
        {"7", "X" + S("一二三四五六七八九十"), 1,
         "7 X" + S("一二三四五六七八九") + "\x8F" + S("病名もれ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerdictLine(c.chart, c.name, c.unbacked), c.expected) << SjisToUtf8(c.expected);
}

CurrentClaim Claim() {
    CurrentClaim c;
    c.TreatDateText = S("平成22年04月00日");
    c.ChartNo = "00123";
    c.PatientName = S("山田　太郎");
    c.BirthDateText = S("昭和45年06月12日");
    c.RealDays = "2";
    c.TotalPoints = "560";
    c.SyNames = {S("腰痛症"), S("とても長い傷病名の例です")};
    c.SyStartText = {S("平成22年04月01日"), S("平成22年03月15日")};
    c.SyOutcome = {S("継続"), S("治癒")};
    c.SiNames = {S("初診料"), std::string(45, 'N')};
    c.SiPoints = {"12345", "."};
    c.SiCounts = {"100", "."};
    c.SiMissing.Add(0);
    c.SiMissing.Add(1);
    c.IyNames = {"A", "B", "C"};
    c.IyAmounts = {"1", "1234567890", ""};
    c.IyPoints = {"12", ".", "1234567"};
    c.IyCounts = {"7", ".", "1234"};
    for (int f : {1, 0, 1})
        c.IyMissing.Add(f);
    c.ToNames = {"ABCDEF", std::string(12, 'L')};
    c.ToPoints = {"", "12345"};
    c.ToCounts = {"", "1"};
    c.ToMissing.Add(0);
    c.ToMissing.Add(0);
    return c;
}

TEST(PrintLines, BasicLabelsAreTwelveBytes) {
    const auto lines = PrintBasic(Claim());
    ASSERT_EQ(lines.size(), 6u);
    const char* labels[] = {"　　診療日: ", "カルテ番号: ", "　　　氏名: ",
                            "　生年月日: ", "診療実日数: ", "　　　点数: "};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i].substr(0, 12), S(labels[i])) << i;
    EXPECT_EQ(SjisToUtf8(lines[0]), "　　診療日: 平成22年04月00日");
    EXPECT_EQ(SjisToUtf8(lines[4]), "診療実日数: 2日");
    EXPECT_EQ(SjisToUtf8(lines[5]), "　　　点数: 560点");
}

TEST(PrintLines, DiseaseNamesAreCutToTwentyBytes) {
    const auto lines = PrintSY(Claim());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         S("腰痛症") + std::string(14, ' ') + S(";平成22年04月01日;継続"),
                         S("とても長い傷病名の例") + S(";平成22年03月15日;治癒")}));
}

TEST(PrintLines, ProcedureFieldsAndMarker) {
    const ItemLines si = PrintSI(Claim());
    EXPECT_EQ(si.lines,
              (std::vector<std::string>{
                  S("初診料") + std::string(34, ' ') + ";12345" + S("点,") + "100" + S("回"),
                  std::string(40, 'N') + ";   ." + S("点,") + " ." + S("回,病名漏れ")}));
    EXPECT_EQ(si.selected, 1);
}

TEST(PrintLines, DrugFieldsAmountPaddedByThreeAndFirstUnbackedSelected) {
    const ItemLines iy = PrintIY(Claim());
    const std::string name = std::string(39, ' ');
    EXPECT_EQ(iy.lines,
              (std::vector<std::string>{
                  "A" + name + ";   1;" + "    12" + S("点,") + "  7" + S("回,病名漏れ"),
                  "B" + name + ";1234567890;" + "     ." + S("点,") + "  ." + S("回"),
                  "C" + name + ";   ;" + "1234567" + S("点,") + "1234" + S("回,病名漏れ")}));
    EXPECT_EQ(iy.selected, 0);
}

TEST(PrintLines, MaterialNameFieldReachesFiftyOnlyFromTenBytes) {
    const ItemLines to = PrintTO(Claim());
    ASSERT_EQ(to.lines.size(), 2u);
    EXPECT_EQ(to.lines[0], "ABCDEF" + std::string(40, ' ') + ";    " + S("点,") + "   " + S("回"));
    EXPECT_EQ(to.lines[1],
              std::string(12, 'L') + std::string(38, ' ') + ";12345" + S("点,") + "  1" + S("回"));
    EXPECT_EQ(to.selected, -1);
}

// Every number field of the item lines: a value that fits keeps the field's width and blanks,
// one that is longer is shown whole instead of losing its first digits.
TEST(PrintLines, NumbersFitTheirFieldOrAreShownWhole) {
    enum Field { SiPoints, SiCount, IyAmount, IyPoints, IyCount, ToPoints, ToCount };
    struct Case {
        Field field;
        std::string value;
        std::string tail; // the line after the name field, UTF-8
    };
    // clang-format off
    const Case cases[] = {
        {SiPoints, "27",         ";  27点, 1回"},
        {SiPoints, "1234",       ";1234点, 1回"},
        {SiPoints, "12100",      ";12100点, 1回"},
        {SiCount,  "1",          "; 270点, 1回"},
        {SiCount,  "10",         "; 270点,10回"},
        {SiCount,  "100",        "; 270点,100回"},
        {IyAmount, "1",          ";   1;    12点,  7回"},
        {IyAmount, "123456789",  ";123456789;    12点,  7回"},
        {IyAmount, "1234567890", ";1234567890;    12点,  7回"},
        {IyPoints, "123456",     ";   1;123456点,  7回"},
        {IyPoints, "1234567",    ";   1;1234567点,  7回"},
        {IyCount,  "999",        ";   1;    12点,999回"},
        {IyCount,  "1000",       ";   1;    12点,1000回"},
        {ToPoints, "",           ";    点,  1回"},
        {ToPoints, "1234",       ";1234点,  1回"},
        {ToPoints, "12345",      ";12345点,  1回"},
        {ToCount,  "123",        ";  30点,123回"},
        {ToCount,  "1234",       ";  30点,1234回"},
    };
    // clang-format on
    for (const Case& c : cases) {
        CurrentClaim claim;
        claim.SiNames = {"S"};
        claim.SiPoints = {"270"};
        claim.SiCounts = {"1"};
        claim.IyNames = {"I"};
        claim.IyAmounts = {"1"};
        claim.IyPoints = {"12"};
        claim.IyCounts = {"7"};
        claim.ToNames = {"T"};
        claim.ToPoints = {"30"};
        claim.ToCounts = {"1"};
        std::string* target[] = {&claim.SiPoints[0], &claim.SiCounts[0], &claim.IyAmounts[0],
                                 &claim.IyPoints[0], &claim.IyCounts[0], &claim.ToPoints[0],
                                 &claim.ToCounts[0]};
        *target[c.field] = c.value;
        std::string line;
        std::size_t nameWidth = 40;
        if (c.field <= SiCount) {
            line = PrintSI(claim).lines.at(0);
        } else if (c.field <= IyCount) {
            line = PrintIY(claim).lines.at(0);
        } else {
            line = PrintTO(claim).lines.at(0);
            nameWidth = 41; // a one-byte name gets 40 blanks
        }
        EXPECT_EQ(SjisToUtf8(line.substr(nameWidth)), c.tail)
            << "field " << c.field << " value " << c.value;
    }
}

} // namespace
