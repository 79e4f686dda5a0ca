/*
 * Pins the fixed-width Shift_JIS text that the line builders make from a claim, byte for byte,
 * since columns are measured in bytes and a Japanese character here takes two. One test covers the
 * single verdict line of a patient; the others cover the basic data, disease and item lists of a
 * claim. Most of these read the same sample claim from AClaim, whose values sit on both sides of
 * the column widths, so changing one value there shifts expectations in several tests. The last
 * test builds its own claim and varies one number field at a time.
 */
#include <gtest/gtest.h>

#include "check/ClaimLines.h"
#include "support/Text.h"

namespace {

TEST(VerdictLine, ChartBlankNameColumnVerdict) {
    struct Case {
        std::string chart, name;
        Verdict verdict;
        std::string expected; // Shift_JIS
    };
    // The name is cut or padded to 20 bytes, with the verdict straight after it. Five characters
    // take 10 bytes and get 10 blanks, ten fill the column exactly, and an eleventh is dropped.
    // With a leading "X" the limit falls at 1 + 9 * 2 + 1 bytes, which is inside 十.
    const Case cases[] = {
        {"123", S("山田太郎次"), Verdict::Clean,
         "123 " + S("山田太郎次") + std::string(10, ' ') + S("○")},
        {"123", S("一二三四五六七八九十"), Verdict::Unbacked,
         "123 " + S("一二三四五六七八九十病名もれ")},
        {"1", S("一二三四五六七八九十壱"), Verdict::Unbacked,
         "1 " + S("一二三四五六七八九十病名もれ")},
        {"", "AB", Verdict::Clean, " AB" + std::string(18, ' ') + S("○")},
        {"9", "AB", Verdict::NotChecked, "9 AB" + std::string(18, ' ') + S("対象外")},
        // A cut inside a character leaves its first byte as the column's last.
        {"7", "X" + S("一二三四五六七八九十"), Verdict::Unbacked,
         "7 X" + S("一二三四五六七八九") + "\x8F" + S("病名もれ")},
    };
    // The expected bytes are turned into UTF-8 for the failure message, so that a failing case can
    // be told by its text.
    for (const auto& c : cases)
        EXPECT_EQ(VerdictLine(c.chart, c.name, c.verdict), c.expected) << SjisToUtf8(c.expected);
}

Claim AClaim() {
    Claim c;
    c.treatDate = S("平成22年04月00日");
    c.chartNo = "00123";
    c.patientName = S("山田　太郎");
    c.birthDate = S("昭和45年06月12日");
    c.realDays = "2";
    c.totalPoints = "560";
    // The second name is 12 characters, 24 bytes, and so overruns the 20-byte column without
    // having any modifier.
    c.diseases = {{"8830052", S("平成22年04月01日"), S("継続"), S("腰痛症")},
                  {"1", S("平成22年03月15日"), S("治癒"), S("とても長い傷病名の例です")}};
    // The last member is the unbacked flag, which brings the 病名漏れ marker. The "." values show that
    // padding goes by length and does not need digits.
    c.procedures = {{"1", {}, "12345", "100", S("初診料"), false},
                    {"2", {}, ".", ".", std::string(45, 'N'), true}};
    c.drugs = {{"1", "1", "12", "7", "A", true},
               {"2", "1234567890", ".", ".", "B", false},
               {"3", "", "1234567", "1234", "C", true}};
    c.materials = {{"1", {}, "", "", "ABCDEF", false},
                   {"2", {}, "12345", "1", std::string(12, 'L'), false}};
    return c;
}

TEST(ViewLines, BasicLabelsAreTwelveBytes) {
    const auto lines = BasicInfoLines(AClaim());
    ASSERT_EQ(lines.size(), 6u);
    const char* labels[] = {"　　診療日: ", "カルテ番号: ", "　　　氏名: ",
                            "　生年月日: ", "診療実日数: ", "　　　点数: "};
    // Five two-byte characters plus a colon and a blank make 12 bytes, so the values start in one
    // column.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i].substr(0, 12), S(labels[i])) << i;
    EXPECT_EQ(SjisToUtf8(lines[0]), "　　診療日: 平成22年04月00日");
    EXPECT_EQ(SjisToUtf8(lines[4]), "診療実日数: 2日");
    EXPECT_EQ(SjisToUtf8(lines[5]), "　　　点数: 560点");
}

// The name column is 20 bytes; a longer name (modifiers make many) is shown whole and pushes the
// start and the outcome to the right, as a long number does.
// The master's name alone is cut to its 20-byte column as ever; a name that modifiers make
// longer than the column shows whole and pushes the rest of the line right.
TEST(ViewLines, DiseaseNamesFillTheirColumnOrPushTheRestRight) {
    Claim c = AClaim();
    c.diseases.push_back({"4659001",
                          S("令和06年10月01日"),
                          S("継続"),
                          S("急性上気道炎"),
                          {{"8002", S("の疑い")}, {"2001", S("右側")}}});
    // The third name takes 22 bytes with its modifiers. The order of the modifiers in the claim is
    // not the order shown: 8002 is listed first but follows the name, while 2001 goes before it.
    EXPECT_EQ(DiseaseLines(c), (std::vector<std::string>{
                                   S("腰痛症") + std::string(14, ' ') + S(";平成22年04月01日;継続"),
                                   S("とても長い傷病名の例;平成22年03月15日;治癒"),
                                   S("右側急性上気道炎の疑い;令和06年10月01日;継続")}));
}

TEST(ViewLines, ProcedureFieldsAndMarker) {
    const ItemLines si = ItemListLines(AClaim(), ItemKind::Procedure);
    EXPECT_EQ(si.lines,
              (std::vector<std::string>{
                  S("初診料") + std::string(34, ' ') + ";12345" + S("点,") + "100" + S("回"),
                  std::string(40, 'N') + ";   ." + S("点,") + " ." + S("回,病名漏れ")}));
    // The selection is the zero-based index of the unbacked item, here the second line.
    EXPECT_EQ(si.selected, 1);
}

TEST(ViewLines, DrugFieldsAmountPaddedByThreeAndFirstUnbackedSelected) {
    const ItemLines iy = ItemListLines(AClaim(), ItemKind::Drug);
    // Holds just the padding: 39 blanks fill the 40-byte name field after a one-letter name.
    const std::string name = std::string(39, ' ');
    // Amounts do not follow a plain minimum width: "1" gets three blanks and takes four bytes, yet
    // an empty amount gives three. Points are padded to six bytes and counts to three.
    EXPECT_EQ(iy.lines,
              (std::vector<std::string>{
                  "A" + name + ";   1;" + "    12" + S("点,") + "  7" + S("回,病名漏れ"),
                  "B" + name + ";1234567890;" + "     ." + S("点,") + "  ." + S("回"),
                  "C" + name + ";   ;" + "1234567" + S("点,") + "1234" + S("回,病名漏れ")}));
    EXPECT_EQ(iy.selected, 0);
}

TEST(ViewLines, MaterialNameFieldReachesFiftyOnlyFromTenBytes) {
    const ItemLines to = ItemListLines(AClaim(), ItemKind::Material);
    ASSERT_EQ(to.lines.size(), 2u);
    // Six bytes of name plus 40 blanks end at 46, short of the 50 bytes that the 12-byte name
    // below reaches with 38 blanks. Empty points and counts still keep their four and three
    // blanks.
    EXPECT_EQ(to.lines[0], "ABCDEF" + std::string(40, ' ') + ";    " + S("点,") + "   " + S("回"));
    EXPECT_EQ(to.lines[1],
              std::string(12, 'L') + std::string(38, ' ') + ";12345" + S("点,") + "  1" + S("回"));
    // With no unbacked item in the list there is nothing to select, which is told by -1.
    EXPECT_EQ(to.selected, -1);
}

// Every number field of the item lines: a value that fits keeps the field's width and blanks,
// one that is longer is shown whole instead of losing its first digits.
TEST(ViewLines, NumbersFitTheirFieldOrAreShownWhole) {
    // The order matters twice: it indexes the pointer table in the loop, and the comparisons with
    // SiCount and IyCount choose the list to build.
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
        // Built anew for each case, so the one field overwritten below never carries over into the
        // next case.
        Claim claim;
        claim.procedures = {{"1", {}, "270", "1", "S", false}};
        claim.drugs = {{"2", "1", "12", "7", "I", false}};
        claim.materials = {{"3", {}, "30", "1", "T", false}};
        // Must stay in the order of Field, or a case would change a different number from the one
        // it names.
        std::string* target[] = {&claim.procedures[0].points, &claim.procedures[0].count,
                                 &claim.drugs[0].amount,      &claim.drugs[0].points,
                                 &claim.drugs[0].count,       &claim.materials[0].points,
                                 &claim.materials[0].count};
        *target[c.field] = c.value;
        std::string line;
        std::size_t nameWidth = 40;
        if (c.field <= SiCount) {
            line = ItemListLines(claim, ItemKind::Procedure).lines.at(0);
        } else if (c.field <= IyCount) {
            line = ItemListLines(claim, ItemKind::Drug).lines.at(0);
        } else {
            line = ItemListLines(claim, ItemKind::Material).lines.at(0);
            nameWidth = 41; // a one-byte name gets 40 blanks
        }
        // Cutting at the name width leaves the text from the first ";" on, a character boundary,
        // so the rest converts to UTF-8 whole.
        EXPECT_EQ(SjisToUtf8(line.substr(nameWidth)), c.tail)
            << "field " << c.field << " value " << c.value;
    }
}

} // namespace
