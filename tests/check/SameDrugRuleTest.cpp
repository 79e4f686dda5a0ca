#include <gtest/gtest.h>

#include <filesystem>

#include "CheckFixture.h"
#include "check/ClaimLines.h"
#include "data/DataFiles.h"
#include "data/MasterImport.h"
#include "db/FileDatabase.h"
#include "support/Corpus.h"

namespace {

// 鎮痛薬Ａ and its generics Ｂ and Ｃ share a general-name code; 湿布Ｄ has another, 注射Ｅ none.
// Ｃ is stored before Ａ: the master's order is not the codes'.
const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
4600002 | 胃炎
[syuusyokugo]
8002 | の疑い
[iyakuhin]
620000003 | 鎮痛薬Ｃ「後発」
620000001 | 鎮痛薬Ａ
620000002 | 鎮痛薬Ｂ「後発」
620000004 | 湿布Ｄ
620000005 | 注射Ｅ
[spine]
620000003 | 腰痛症
)";

const char* const kGeneralNames[] = {
    "UPDATE iyakuhin SET c37 = '1149019F1ZZZ' WHERE c3 IN (620000001, 620000002, 620000003);",
    "UPDATE iyakuhin SET c37 = '2649843S1ZZZ' WHERE c3 = 620000004;",
    "UPDATE iyakuhin SET c37 = '' WHERE c3 = 620000005;",
};

class SameDrug : public CheckFixture {
protected:
    // The drug master with its general-name column, unless `shortMaster` (a master made by hand
    // with the name columns only).
    void OpenWith(const std::string& learned, const std::string& records,
                  bool shortMaster = false) {
        std::vector<std::string> columns;
        if (!shortMaster) {
            columns.push_back("ALTER TABLE iyakuhin ADD COLUMN c37 TEXT;");
            columns.insert(columns.end(), std::begin(kGeneralNames), std::end(kGeneralNames));
        }
        OpenPatient(std::string(kData) + learned, columns, records);
    }
};

struct Case {
    const char* what;
    std::string learned, records;
    bool ruleOn = true, shortMaster = false;
    // Per drug in claim order: B (backed), U (unbacked) or S (only suspected diseases name it),
    // and the drug whose teaching backed it, if another's.
    std::vector<std::string> drugs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SameDrugRule : public SameDrug, public ::testing::WithParamInterface<Case> {};

TEST_P(SameDrugRule, WhatWasTaughtForADrugHoldsForTheSameDrugOfAnotherMaker) {
    const Case& c = GetParam();
    OpenWith(c.learned, c.records, c.shortMaster);
    lookups_.SetRules({true, true, c.ruleOn});
    const Claim claim = Viewed(0);
    std::vector<std::string> drugs;
    for (const ClaimItem& d : claim.drugs)
        drugs.push_back((!d.unbacked       ? "B"
                         : d.suspectedOnly ? "S"
                                           : "U") +
                        (d.sameDrugAs.empty() ? "" : " " + SjisToUtf8(d.sameDrugAs)));
    EXPECT_EQ(drugs, c.drugs);
}

const std::string kBrandLinked = "[brain]\n620000001IY-8830052SY | 鎮痛薬Ａ | 腰痛症\n";
const std::string kLowBack = "SY,8830052,4220401,1\n";

// clang-format off
const Case kCases[] = {
    {"a link of the brand backs its generic, which names the brand", kBrandLinked,
     kLowBack + "IY,21,1,620000002,1,12,7\n", true, false, {"B 鎮痛薬Ａ"}},
    {"and the brand its generics' links the other way", "[brain]\n620000002IY-8830052SY | Ｂ | 腰痛症\n",
     kLowBack + "IY,21,1,620000001,1,12,7\n", true, false, {"B 鎮痛薬Ｂ「後発」"}},
    {"an exemption of the brand holds for the generic", "[musi]\n620000001IY- | 鎮痛薬Ａ\n",
     "SY,4600002\nIY,21,1,620000002,1,12,7\n", true, false, {"B 鎮痛薬Ａ"}},
    {"a link derived from a generic's indication holds for the brand", "",
     kLowBack + "IY,21,1,620000003,1,12,7\nIY,21,1,620000001,1,12,7\n", true, false,
     {"B", "B 鎮痛薬Ｃ「後発」"}},
    {"of two other makers that back it, the first by code names itself",
     kBrandLinked + "620000003IY-8830052SY | Ｃ | 腰痛症\n",
     kLowBack + "IY,21,1,620000002,1,12,7\n", true, false, {"B 鎮痛薬Ａ"}},
    {"the drug's own teaching comes first, and names nothing", kBrandLinked + "620000002IY-8830052SY | Ｂ | 腰痛症\n",
     kLowBack + "IY,21,1,620000002,1,12,7\n", true, false, {"B"}},
    {"a link of the brand to a disease the claim lacks backs nothing", kBrandLinked,
     "SY,4600002\nIY,21,1,620000002,1,12,7\n", true, false, {"U"}},
    {"another general name is another drug", "[brain]\n620000004IY-8830052SY | 湿布Ｄ | 腰痛症\n",
     kLowBack + "IY,21,1,620000002,1,12,7\n", true, false, {"U"}},
    {"a drug without a general name stands alone", "[brain]\n620000001IY-8830052SY | Ａ | 腰痛症\n",
     kLowBack + "IY,33,1,620000005,1,12,7\n", true, false, {"U"}},
    {"the suspected rule holds for the brand's link too", kBrandLinked,
     "SY,8830052,4220401,1,8002\nIY,21,1,620000002,1,12,7\n", true, false, {"S"}},
    {"rule off: each drug by its own code, as before", kBrandLinked,
     kLowBack + "IY,21,1,620000002,1,12,7\n", false, false, {"U"}},
    {"a master without the column: each drug by its own code", kBrandLinked,
     kLowBack + "IY,21,1,620000002,1,12,7\n", true, true, {"U"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SameDrugRule, ::testing::ValuesIn(kCases));

// The view says whose teaching backed the drug, after its count.
TEST_F(SameDrug, TheViewNamesTheDrugWhoseTeachingBackedIt) {
    OpenWith(kBrandLinked, kLowBack + "IY,21,1,620000002,1,12,7\n");
    const ItemLines lines = ItemListLines(Viewed(0), ItemKind::Drug);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(SjisToUtf8(lines.lines[0]).ends_with("7回（同一成分：鎮痛薬Ａ）"))
        << SjisToUtf8(lines.lines[0]);
    EXPECT_EQ(lines.selected, -1);
}

// On the official drug master: a link taught for ロキソニン錠６０ｍｇ backs ロキソプロフェンＮａ錠
// ６０ｍｇ「サワイ」, the same tablet of another maker (both 1149019F1ZZZ), and not the granules
// of the same ingredient (1149019C1ZZZ).
TEST(SameDrugOfTheRealMaster, ALinkOfTheBrandBacksItsGeneric) {
    const std::filesystem::path master =
        std::filesystem::path(SORINEL_CORPUS_DIR) / "masters" / "y_ALL20240321.csv";
    SKIP_WITHOUT_CORPUS(master);
    const TempDir dir;
    BuildDataSet(dir.path(), "[syoubyoumei]\n8830052 | 腰痛症\n"
                             "[brain]\n620098801IY-8830052SY | ロキソニン錠６０ｍｇ | 腰痛症\n");
    ImportProgress progress;
    ImportMasters(dir.path(), {master}, MasterFileMode::Detect, progress);
    DataSession session(dir.path());
    session.Start();
    Lookups lookups(session);
    const ClaimFile file = ClaimFile::Load(
        dir.write("claim.UKE", ClaimBytes("IR\nRE,1,1,202404,A\nSY,8830052,20240401,1\n"
                                          "IY,21,1,620099301,3,30,7\n" // the same, サワイ
                                          "IY,21,1,620098801,3,30,7\n" // the brand itself
                                          "IY,21,1,620098501,3,30,7\n" // 細粒: another form
                                          "GO\n")));
    Lookups::Pass pass(lookups, 0);
    const Claim claim = ReadPatientForView(file, 0, lookups);
    ASSERT_EQ(claim.drugs.size(), 3u);
    EXPECT_EQ(SjisToUtf8(claim.drugs[0].name), "ロキソプロフェンＮａ錠６０ｍｇ「サワイ」");
    EXPECT_FALSE(claim.drugs[0].unbacked);
    EXPECT_EQ(SjisToUtf8(claim.drugs[0].sameDrugAs), "ロキソニン錠６０ｍｇ");
    EXPECT_FALSE(claim.drugs[1].unbacked);
    EXPECT_EQ(claim.drugs[1].sameDrugAs, "");
    EXPECT_TRUE(claim.drugs[2].unbacked);
    pass.Finish();
}

} // namespace
