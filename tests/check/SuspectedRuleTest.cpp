/*
 * Feeds one-patient claims through the check and compares what it says of each item when the
 * disease behind it carries a suspicion modifier. kData supplies the master names and the links;
 * each Case adds the patient's records, the rule switch and the expected outcome. The
 * parameterized test covers the verdicts and the links stored as a side effect. The two tests
 * after it cover exemptions and the wording shown to the user.
 */
#include <gtest/gtest.h>

#include "CheckFixture.h"
#include "check/ClaimLines.h"
#include "check/MonthReport.h"
#include "check/ResultCsv.h"

namespace {

// 腰痛症 backs every item by a link or by 鎮痛薬Ａ's indication; 胃炎 backs nothing.
const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
4600002 | 胃炎
[syuusyokugo]
8002 | の疑い
8008 | 疑似症
8050 | の術後
2056 | 右
[sinryoukoui]
160000410 | 検査Ｘ
170000410 | 撮影Ｙ
113000910 | 指導管理料Ｚ
140000610 | 処置Ｗ
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 湿布Ｂ
620000003 | 造影剤Ｃ
[tokuteikizai]
700010000 | 材料Ｄ
[spine]
620000001 | 腰痛症
[brain]
160000410SI-8830052SY | 検査Ｘ | 腰痛症
170000410SI-8830052SY | 撮影Ｙ | 腰痛症
113000910SI-8830052SY | 指導管理料Ｚ | 腰痛症
140000610SI-8830052SY | 処置Ｗ | 腰痛症
620000002IY-8830052SY | 湿布Ｂ | 腰痛症
620000003IY-8830052SY | 造影剤Ｃ | 腰痛症
700010000TO-8830052SY | 材料Ｄ | 腰痛症
)";

struct Case {
    const char* what;
    // Goes between the RE line and GO, so these records all belong to patient 0. Each one must end
    // with a newline, because GO is appended directly.
    std::string records; // after the RE line
    bool ruleOn;
    // Per item in claim order, procedures, drugs, materials: its code and B (backed), U
    // (unbacked) or S (unbacked, only suspected diseases name it).
    std::vector<std::string> items;
    // Only 620000001 can give 1 here: kData has no brain row for it, just the indication text in
    // the spine section, so backing it by a confirmed 腰痛症 stores a new link.
    int linksDerived; // brain rows the check added
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. A
// failing case is then reported by its description.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Flattens the claim into strings such as "113000910:S", so that one comparison covers codes,
// order and verdicts. suspectedOnly is looked at only for an unbacked item; on a backed one it
// would go unnoticed.
std::vector<std::string> Verdicts(const Claim& claim) {
    std::vector<std::string> out;
    for (const ItemKind kind : kItemKinds)
        for (const ClaimItem& item : claim.Items(kind))
            out.push_back(item.code + ":" +
                          (!item.unbacked       ? "B"
                           : item.suspectedOnly ? "S"
                                                : "U"));
    return out;
}

class SuspectedRule : public CheckFixture, public ::testing::WithParamInterface<Case> {};

// kData links both 160000410 and 113000910 to 8830052, so a missing link never explains their
// different results. With kSuspected, the first under section 60 expects B and the second under
// section 13 expects S.
TEST_P(SuspectedRule, ASuspectedDiseaseBacksTestsAndImagingOnly) {
    const Case& c = GetParam();
    Open(kData, "IR\nRE,1,1,42204,A\n" + c.records + "GO\n");
    // Has to come before Checked, which runs under these rules. Only the second switch varies
    // between the cases.
    lookups_.SetRules({true, c.ruleOn});
    // Counted after Open, so the links that kData itself brings in drop out of the difference
    // below.
    const std::size_t before = Rows("SELECT * FROM brain").size();
    const Claim claim = Checked(0);
    EXPECT_EQ(Verdicts(claim), c.items);
    // The subtraction is unsigned: if the check removed rows, the result would wrap to a huge
    // number and still fail the comparison.
    EXPECT_EQ(Rows("SELECT * FROM brain").size() - before,
              static_cast<std::size_t>(c.linksDerived));
}

// Both strings must be defined above kCases, which concatenates them during its own
// initialization; within one source file that runs in order of definition. The fifth field, 8002,
// is の疑い and is all that sets the two apart.
const std::string kSuspected = "SY,8830052,4220401,1,8002\n";
const std::string kConfirmed = "SY,8830052,4220401,1\n";

// clang-format off
const Case kCases[] = {
    {"a test backed by its suspected disease", kSuspected + "SI,60,1,160000410,,10,1\n", true,
     {"160000410:B"}, 0},
    {"imaging backed by its suspected disease", kSuspected + "SI,70,1,170000410,,50,1\n", true,
     {"170000410:B"}, 0},
    {"a management fee is not", kSuspected + "SI,13,1,113000910,,225,1\n", true,
     {"113000910:S"}, 0},
    {"a treatment is not", kSuspected + "SI,40,1,140000610,,52,1\n", true, {"140000610:S"}, 0},
    {"a drug is not", kSuspected + "IY,21,1,620000002,1,12,7\n", true, {"620000002:S"}, 0},
    {"a material is not", kSuspected + "TO,40,1,700010000,,24,1\n", true, {"700010000:S"}, 0},
    {"a drug charged as imaging (a contrast medium) is",
     kSuspected + "SI,70,1,170000410,,,1\nIY,,1,620000003,1,80,1\n", true,
     {"170000410:B", "620000003:B"}, 0},
    {"an empty 診療識別 is the line's above it: a test's",
     kSuspected + "SI,60,1,160000410,,,1\nSI,,1,140000610,,62,1\n", true,
     {"160000410:B", "140000610:B"}, 0},
    {"an empty 診療識別 is the line's above it: a fee's",
     kSuspected + "SI,13,1,113000910,,225,1\nSI,,1,160000410,,10,1\n", true,
     {"113000910:S", "160000410:S"}, 0},
    {"a comment line opens the 診療識別 of the items after it",
     kSuspected + "SI,13,1,113000910,,225,1\nCO,60,1,810000001,x\nSI,,1,160000410,,10,1\n", true,
     {"113000910:S", "160000410:B"}, 0},
    {"the same disease confirmed beside its suspected form backs",
     kSuspected + kConfirmed + "IY,21,1,620000002,1,12,7\n", true, {"620000002:B"}, 0},
    {"疑似症 is a suspicion as の疑い is", "SY,8830052,4220401,1,8008\nIY,21,1,620000002,1,12,7\n",
     true, {"620000002:S"}, 0},
    {"other modifiers are no suspicion", "SY,8830052,4220401,1,20568050\nIY,21,1,620000002,1,12,7\n",
     true, {"620000002:B"}, 0},
    {"an indication naming a suspected disease backs nothing and stores nothing",
     kSuspected + "IY,21,1,620000001,1,12,7\n", true, {"620000001:S"}, 0},
    {"an indication naming a confirmed disease backs and stores the link",
     kConfirmed + "IY,21,1,620000001,1,12,7\n", true, {"620000001:B"}, 1},
    {"an item no disease names is unbacked, not suspected-only",
     "SY,4600002\n" + kSuspected + "SI,40,1,140000700,,52,1\n", true, {"140000700:U"}, 0},
    {"rule off: a suspected disease backs every item, as before",
     kSuspected + "SI,13,1,113000910,,225,1\nIY,21,1,620000002,1,12,7\nIY,,1,620000001,1,5,7\n"
     "TO,40,1,700010000,,24,1\n", false,
     {"113000910:B", "620000002:B", "620000001:B", "700010000:B"}, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SuspectedRule, ::testing::ValuesIn(kCases));

// Takes no parameter, since its tests write their own claims; SuspectedRule's tests run once per
// Case.
class SuspectedMarks : public CheckFixture {};

// An exemption backs whatever the diseases: the item needs none.
TEST_F(SuspectedMarks, AnExemptionBacksAnItemBesideASuspectedDisease) {
    // The appended section starts on its own line because kData ends with a newline. The same
    // records give 113000910:S in the table above, so the B expected here comes from the
    // exemption.
    Open(std::string(kData) + "[musi]\n113000910SI- | 指導管理料Ｚ\n",
         "IR\nRE,1,1,42204,A\n" + kSuspected + "SI,13,1,113000910,,225,1\nGO\n");
    EXPECT_EQ(Verdicts(Checked(0)), std::vector<std::string>{"113000910:B"});
}

// The view's line, the CSV's row and the report's line say alike why the item is unbacked.
TEST_F(SuspectedMarks, TheViewTheCsvAndTheReportMarkAnItemOnlySuspectedDiseasesName) {
    // One item of each outcome: the test under section 60 is backed by the suspected disease, the
    // drug is not. Each output can thus be checked both for the mark and for its absence.
    Open(kData, "IR\nRE,1,1,42204,A,1,3450612,,,,,,,7\n" + kSuspected +
                    "SI,60,1,160000410,,10,1\nIY,21,1,620000002,1,12,7\nGO\n");
    const Claim claim = Viewed(0);
    // A single unbacked item is enough for this verdict, although the test beside it is backed.
    EXPECT_EQ(VerdictOf(claim), Verdict::Unbacked);
    const ItemLines drugs = ItemListLines(claim, ItemKind::Drug);
    // Stops the test here on a wrong count, since the next check reads the first element.
    ASSERT_EQ(drugs.lines.size(), 1u);
    EXPECT_TRUE(SjisToUtf8(drugs.lines[0]).ends_with("7回（疑い病名のみ）,病名漏れ"))
        << SjisToUtf8(drugs.lines[0]);
    EXPECT_EQ(SjisToUtf8(ItemListLines(claim, ItemKind::Procedure).lines[0]).find("疑い"),
              std::string::npos);

    const std::string csv = ResultCsv(file_, lookups_, {});
    EXPECT_NE(csv.find(",病名もれ,IY,620000002,湿布Ｂ（疑い病名のみ）,12,7"), std::string::npos)
        << csv;
    // The backed test gets no row at all, not merely a row without the mark.
    EXPECT_EQ(csv.find("160000410"), std::string::npos) << csv;

    MonthReport report(file_, "20240601");
    report.Add(0, claim);
    // Adds one for each line holding the marked name, over all sections, so the mark must turn up
    // exactly once in the report.
    int marked = 0;
    for (const PrintedSection& s : report.Finish().sections)
        for (const std::string& line : s.lines)
            marked += SjisToUtf8(line).find("湿布Ｂ（疑い病名のみ）") != std::string::npos;
    EXPECT_EQ(marked, 1);
}

} // namespace
