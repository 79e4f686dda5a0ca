#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/CheckFixture.h"
#include "check/MonthItems.h"

namespace {

const char* const kMonthData = R"(
[syoubyoumei]
8830052 | 腰痛症
4600002 | 胃炎
2500013 | 糖尿病
[syuusyokugo]
8002 | の疑い
2056 | 右
[sinryoukoui]
111000110 | 初診料
112007410 | 再診料
160000410 | 検査Ｘ
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 胃薬Ｂ
[tokuteikizai]
700010000 | 材料Ｃ
[spine]
620000001 | 腰痛症
[musi]
111000110SI- | 初診料
)";

// 1: 再診料 twice, 胃薬Ｂ; 2: the same items beside 胃炎, 右腰痛症 and 糖尿病; 3: no disease;
// 4: a claim the check cannot vouch for (CD); 5: only backed items (exempt, by indication).
const char* const kMonthClaim = "IR,1,13,1,1234567,,テスト医院\n"
                                "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                                "SY,8830052,4220401,1\n"
                                "SY,4600002,4220401,1\n"
                                "SI,,,112007410,,73,1\n"
                                "SI,,,112007410,,73,1\n"
                                "IY,,,620000002,1,12,7\n"
                                "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                                "SY,4600002,4220401,1\n"
                                "SY,8830052,4220401,1,2056\n"
                                "SY,2500013,4220401,1\n"
                                "SY,4600002,4220401,1\n"
                                "IY,,,620000002,1,12,7\n"
                                "SI,,,112007410,,73,1\n"
                                "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                                "IY,,,620000002,1,12,7\n"
                                "TO,,,700010000,,24,1\n"
                                "RE,1,1112,42204,四,1,3450612,,,,,,,4\n"
                                "SY,2500013,4220401,1\n"
                                "SI,,,160000410,,10,1\n"
                                "CD,1,1\n"
                                "RE,1,1112,42204,五,1,3450612,,,,,,,5\n"
                                "SY,8830052,4220401,1\n"
                                "SI,,,111000110,,270,1\n"
                                "IY,,,620000001,1,12,7\n"
                                "GO\n";

class MonthItems : public CheckFixture {
protected:
    std::vector<MonthItem> Gather() { return GatherMonthItems({&file_}, lookups_); }

    // "胃炎 2" per disease, for comparing.
    static std::vector<std::string> Diseases(const MonthItem& item) {
        std::vector<std::string> out;
        for (const MonthDisease& d : item.diseases)
            out.push_back(SjisToUtf8(d.shown) + " " + std::to_string(d.patients));
        return out;
    }
};

// Each unbacked item once, with its patients counted once each however often a claim has it;
// beside it the diseases of those claims, most frequent first, ties by code then by name as
// shown; a disease a claim names twice counts once. Items backed by an exemption or by an
// indication are not listed; a claim the check cannot vouch for counts as any other.
TEST_F(MonthItems, EachUnbackedItemOnceWithItsPatientsAndTheirDiseases) {
    Open(kMonthData, kMonthClaim);
    ASSERT_EQ(VerdictOf(Checked(3)), Verdict::NotChecked);
    const std::vector<MonthItem> items = Gather();
    const struct {
        ItemKind kind;
        const char* code;
        const char* name;
        int patients;
        std::vector<std::string> diseases;
    } expected[] = {
        {ItemKind::Drug,
         "620000002",
         "胃薬Ｂ",
         3,
         {"胃炎 2", "糖尿病 1", "右腰痛症 1", "腰痛症 1"}},
        {ItemKind::Procedure,
         "112007410",
         "再診料",
         2,
         {"胃炎 2", "糖尿病 1", "右腰痛症 1", "腰痛症 1"}},
        // Ties in patients: procedures before materials.
        {ItemKind::Procedure, "160000410", "検査Ｘ", 1, {"糖尿病 1"}},
        {ItemKind::Material, "700010000", "材料Ｃ", 1, {}},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(items[i].kind, expected[i].kind);
        EXPECT_EQ(items[i].code, expected[i].code);
        EXPECT_EQ(SjisToUtf8(items[i].name), expected[i].name);
        EXPECT_EQ(items[i].patients, expected[i].patients);
        EXPECT_EQ(Diseases(items[i]), expected[i].diseases);
    }
    // Both names of 8830052 are one link's disease: the key's code and the base name it stores.
    EXPECT_EQ(items[0].diseases[2].code, "8830052");
    EXPECT_EQ(SjisToUtf8(items[0].diseases[2].name), "腰痛症");
    EXPECT_EQ(items[0].Key(), "620000002IY-");
    // As the check does, the gathering stored the link it found in the indication.
    EXPECT_EQ(Rows("SELECT c1, c2, c3 FROM brain"),
              std::vector<std::string>{"620000001IY-8830052SY|鎮痛薬Ａ|腰痛症"});
}

// Several files count together: the same item's patients of both add up.
TEST_F(MonthItems, TheFilesOfAMonthCountTogether) {
    Open(kMonthData, kMonthClaim);
    const ClaimFile kokuho =
        ClaimFile::Load(dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                                            "RE,1,1112,42204,六,1,3450612,,,,,,,6\n"
                                                            "SY,4600002,4220401,1\n"
                                                            "TO,,,700010000,,24,1\n")));
    const std::vector<MonthItem> items = GatherMonthItems({&file_, &kokuho}, lookups_);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2].code, "700010000");
    EXPECT_EQ(items[2].patients, 2);
    EXPECT_EQ(Diseases(items[2]), std::vector<std::string>{"胃炎 1"});
}

// What is taught leaves the table: an exemption or a link of any of the item's diseases.
TEST_F(MonthItems, TaughtItemsLeaveTheTable) {
    Open(std::string(kMonthData) + "[brain]\n620000002IY-4600002SY | 胃薬Ｂ | 胃炎\n"
                                   "[musi]\n700010000TO- | 材料Ｃ\n",
         kMonthClaim);
    const std::vector<MonthItem> items = Gather();
    ASSERT_EQ(items.size(), 3u);
    // 胃薬Ｂ is left on the claim without 胃炎 only.
    EXPECT_EQ(items[0].code, "112007410");
    EXPECT_EQ(items[1].code, "160000410");
    EXPECT_EQ(items[2].code, "620000002");
    EXPECT_EQ(items[2].patients, 1);
    EXPECT_TRUE(items[2].diseases.empty());
}

// A suspected disease is offered beside the items it may back, tests and imaging, and with the
// suspected rule off beside every item, as any disease.
TEST_F(MonthItems, ASuspectedDiseaseStandsBesideTestsAndImagingOnly) {
    Open(kMonthData, "IR,1,13,1,1234567,,テスト医院\n"
                     "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                     "SY,8830052,4220401,1,8002\n"
                     "SY,4600002,4220401,1\n"
                     "SI,12,,112007410,,73,1\n"
                     "SI,60,,160000410,,10,1\n"
                     "IY,21,,620000002,1,12,7\n");
    const auto besides = [&] {
        std::vector<std::string> rows;
        for (const MonthItem& item : Gather()) {
            std::string row = item.code + ":";
            for (const std::string& d : Diseases(item))
                row += " " + d;
            rows.push_back(row);
        }
        return rows;
    };
    EXPECT_EQ(besides(),
              (std::vector<std::string>{"112007410: 胃炎 1", "160000410: 胃炎 1 腰痛症の疑い 1",
                                        "620000002: 胃炎 1"}));
    lookups_.SetRules({true, false});
    EXPECT_EQ(besides(), (std::vector<std::string>{"112007410: 胃炎 1 腰痛症の疑い 1",
                                                   "160000410: 胃炎 1 腰痛症の疑い 1",
                                                   "620000002: 胃炎 1 腰痛症の疑い 1"}));
}

// The uncoded disease is never the first offered: after every coded one, however many patients
// have it; two written names of it keep their order by patients.
TEST_F(MonthItems, TheUncodedDiseaseComesAfterEveryOther) {
    Open(kMonthData, "IR,1,13,1,1234567,,テスト医院\n"
                     "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                     "SY,0000999,4220401,1,,胃痛\n"
                     "SY,4600002,4220401,1\n"
                     "IY,,,620000002,1,12,7\n"
                     "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                     "SY,0000999,4220401,1,,胃痛\n"
                     "SY,0000999,4220401,1,,頸部挫傷\n"
                     "IY,,,620000002,1,12,7\n"
                     "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                     "SY,0000999,4220401,1,,胃痛\n"
                     "SY,8830052,4220401,1,2056\n"
                     "IY,,,620000002,1,12,7\n");
    const std::vector<MonthItem> items = Gather();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Diseases(items[0]),
              (std::vector<std::string>{"胃炎 1", "右腰痛症 1", "例外コード（胃痛） 3",
                                        "例外コード（頸部挫傷） 1"}));
}

// Whom 学習不要 would take out of the check: every patient whose claim has the item, backed or
// not, once however often; the kind is part of the item, and the files of a month add up.
TEST_F(MonthItems, PatientsWithItemCountsEveryHolderOnce) {
    Open(kMonthData, kMonthClaim);
    const ClaimFile kokuho =
        ClaimFile::Load(dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                                            "RE,1,1112,42204,六,1,3450612,,,,,,,6\n"
                                                            "SY,4600002,4220401,1\n"
                                                            "IY,,,620000001,1,12,7\n"
                                                            "TO,,,700010000,,24,1\n")));
    const struct {
        ItemKind kind;
        const char* code;
        int shaho, both;
    } cases[] = {
        {ItemKind::Drug, "620000002", 3, 3},      // unbacked on each
        {ItemKind::Procedure, "112007410", 2, 2}, // twice on one claim
        {ItemKind::Drug, "620000001", 1, 2},      // backed by its indication
        {ItemKind::Procedure, "111000110", 1, 1}, // exempt
        {ItemKind::Material, "700010000", 1, 2},  // the 国保 file's patient too
        {ItemKind::Procedure, "620000002", 0, 0}, // a drug's code is no procedure
        {ItemKind::Drug, "999999999", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PatientsWithItem({&file_}, c.kind, c.code), c.shaho);
        EXPECT_EQ(PatientsWithItem({&file_, &kokuho}, c.kind, c.code), c.both);
    }
}

// 学習不要 is asked first for what a disease may back: a drug or a material always, a procedure
// with diseases beside it; a procedure without any is the fee that needs none.
TEST(MonthItemExemption, IsWideForDrugsMaterialsAndItemsBesideDiseases) {
    const MonthDisease disease{"8830052", S("腰痛症"), S("腰痛症"), 1};
    const struct {
        ItemKind kind;
        bool diseases, wide;
    } cases[] = {
        {ItemKind::Procedure, false, false}, {ItemKind::Procedure, true, true},
        {ItemKind::Drug, false, true},       {ItemKind::Drug, true, true},
        {ItemKind::Material, false, true},   {ItemKind::Material, true, true},
    };
    for (const auto& c : cases) {
        MonthItem item{c.kind, "1", "x", 1, {}};
        if (c.diseases)
            item.diseases.push_back(disease);
        EXPECT_EQ(WideExemption(item), c.wide) << RecordType(c.kind) << " " << c.diseases;
    }
}

TEST_F(MonthItems, AMonthWithoutUnbackedItemsIsAnEmptyTable) {
    Open(kMonthData, "IR,1,13,1,1234567,,テスト医院\n"
                     "RE,1,1112,42204,五,1,3450612,,,,,,,5\n"
                     "SY,8830052,4220401,1\n"
                     "SI,,,111000110,,270,1\n");
    EXPECT_TRUE(Gather().empty());
}

// The window's lines: kind, code, the name cut to its column, the patients; a disease whole.
TEST(MonthItemLines, KeepTheirColumnsAndNameLongDiseasesWhole) {
    MonthItem item{ItemKind::Drug, "620000002", S("胃薬Ｂ"), 12, {}};
    EXPECT_EQ(SjisToUtf8(MonthItemLine(item)),
              "医薬品   620000002 胃薬Ｂ" + std::string(34, ' ') + "   12人");
    item.name = S(std::string(22, 'x') + "あいうえおかきくけこ");
    item.patients = 12345;
    EXPECT_EQ(SjisToUtf8(MonthItemLine(item)),
              "医薬品   620000002 " + std::string(22, 'x') + "あいうえおかきくけ" + " 12345人");
    // The candidates' names after the patients; none, nothing after them.
    std::vector<Candidate> candidates(2);
    candidates[0].name = S("急性上気道炎");
    candidates[1].name = S("頭痛");
    EXPECT_EQ(SjisToUtf8(MonthItemLine(item, candidates)),
              SjisToUtf8(MonthItemLine(item)) + "　候補：急性上気道炎・頭痛");
    EXPECT_EQ(MonthItemLine(item, {}), MonthItemLine(item));
    const MonthDisease disease{"8830052", S("腰痛症"), S("腰痛症の疑い"), 3};
    EXPECT_EQ(SjisToUtf8(MonthDiseaseLine(disease)),
              "腰痛症の疑い" + std::string(28, ' ') + "    3人");
    const MonthDisease long_{"0000999", S("例外コード"), S(std::string(45, 'y')), 1};
    EXPECT_EQ(SjisToUtf8(MonthDiseaseLine(long_)), std::string(45, 'y') + "    1人");
}

} // namespace
