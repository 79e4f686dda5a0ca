#include <gtest/gtest.h>

#include <filesystem>

#include "CheckFixture.h"
#include "check/Candidates.h"
#include "check/MonthReport.h"
#include "data/DataFiles.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"

namespace {

// 鎮痛薬Ａ is taught for 腰痛症 and 胃炎, its generic Ｂ for 糖尿病; the statistics met Ａ beside
// 急性上気道炎 and 腰痛症; its indication names 腰痛症, 頭痛 and 急性上気道炎.
const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
4600002 | 胃炎
4659007 | 急性上気道炎
7840003 | 頭痛
2500013 | 糖尿病
5559001 | クローン病
1111111 | 痛
[syuusyokugo]
8002 | の疑い
[sinryoukoui]
160000410 | 検査Ｘ
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 鎮痛薬Ｂ「後発」
620000003 | 胃薬Ｃ
[spine]
620000001 | 腰痛症、頭痛、急性上気道炎の解熱・鎮痛
[brain]
620000001IY-8830052SY | 鎮痛薬Ａ | 腰痛症
620000001IY-4600002SY | 鎮痛薬Ａ | 胃炎
620000001IY-0000999SY | 鎮痛薬Ａ | 例外コード
620000002IY-2500013SY | 鎮痛薬Ｂ「後発」 | 糖尿病
160000410SI-5559001SY | 検査Ｘ | クローン病
[Auto]
620000001IY-4659007SY | 鎮痛薬Ａ | 急性上気道炎 | 800 | 3 | 2
620000001IY-8830052SY | 鎮痛薬Ａ | 腰痛症 | 100 | 1 | 1
620000003IY-4600002SY | 胃薬Ｃ | 胃炎 | 25 | \N | \N
)";

// 鎮痛薬Ａ beside 腰痛症 on two claims, beside 胃炎 on one; 検査Ｘ beside クローン病 on one.
const char* const kMonth = "IR\n"
                           "RE,1,1,42204,A\nSY,8830052\nIY,21,1,620000001,1,10,7\n"
                           "RE,1,1,42204,B\nSY,8830052\nSY,4600002\nIY,21,1,620000001,1,10,7\n"
                           "RE,1,1,42204,C\nSY,5559001\nSI,60,1,160000410,,10,1\n"
                           "GO\n";

class Candidates : public CheckFixture {
protected:
    void SetUp() override {
        BuildDataSet(dir_.path(), kData);
        FileDatabase masters(dir_.file(kMasterFileName));
        masters.ExecSQL("ALTER TABLE iyakuhin ADD COLUMN c37 TEXT;");
        masters.ExecSQL("UPDATE iyakuhin SET c37 = '1149019F1ZZZ' WHERE c3 IN (620000001, "
                        "620000002);");
    }
    void Start() {
        session_.Start();
        file_ = ClaimFile::Load(dir_.write("claim.UKE", ClaimBytes(kMonth)));
        finder_.emplace(lookups_, std::vector<const ClaimFile*>{&file_});
    }
    // Each candidate with where it comes from, as the windows show it (UTF-8).
    std::vector<std::string> Shown(ItemKind kind, const std::string& code,
                                   const std::string& name) {
        ClaimItem item;
        item.code = code;
        item.name = Utf8ToSjis(name);
        std::vector<std::string> shown;
        for (const Candidate& c : finder_->For(kind, item))
            shown.push_back(c.code + " " + SjisToUtf8(CandidateWithSource(c)));
        return shown;
    }
    std::optional<CandidateFinder> finder_;
};

// Best first: the item's own links by the patients of the month beside them, the same drug's,
// the statistics by score, the indication's diseases in the order written; each disease once,
// the uncoded one never, five at most.
TEST_F(Candidates, EverySourceInItsOrderEachDiseaseOnce) {
    Start();
    EXPECT_EQ(Shown(ItemKind::Drug, "620000001", "鎮痛薬Ａ"),
              (std::vector<std::string>{
                  "8830052 腰痛症（学習済み 2人）", "4600002 胃炎（学習済み 1人）",
                  "2500013 糖尿病（同一成分 鎮痛薬Ｂ「後発」）",
                  "4659007 急性上気道炎（統計 800・3人）", "7840003 頭痛（効能効果）"}));
    // A procedure has no indication; a score of unknown support shows its score alone.
    EXPECT_EQ(Shown(ItemKind::Procedure, "160000410", "検査Ｘ"),
              std::vector<std::string>{"5559001 クローン病（学習済み 1人）"});
    EXPECT_EQ(Shown(ItemKind::Drug, "620000003", "胃薬Ｃ"),
              std::vector<std::string>{"4600002 胃炎（統計 25）"});
    // Nothing known, nothing offered.
    EXPECT_TRUE(Shown(ItemKind::Material, "700010000", "材料Ｄ").empty());
    EXPECT_TRUE(Shown(ItemKind::Drug, "620000009", "薬Ｚ").empty());
}

// On one claim a disease that would back several of its unbacked items comes first among the
// taught ones: leaving it out is what left them all unbacked.
TEST_F(Candidates, OnAClaimTheDiseaseMoreOfItsItemsLackComesFirst) {
    Start();
    Claim claim;
    claim.drugs = {ClaimItem{}, ClaimItem{}};
    claim.drugs[0].code = "620000001";
    claim.drugs[0].name = Utf8ToSjis("鎮痛薬Ａ");
    claim.drugs[1].code = "620000003";
    claim.drugs[1].name = Utf8ToSjis("胃薬Ｃ");
    for (ClaimItem& d : claim.drugs)
        d.unbacked = true;
    const auto codes = [&] {
        std::vector<std::string> out;
        const CandidateFinder::OfClaim ofClaim = finder_->Of(claim);
        for (const Candidate& c : ofClaim.For(ItemKind::Drug, 0))
            out.push_back(c.code);
        return out;
    };
    // 胃薬Ｃ's statistics name 胃炎: of Ａ's taught diseases it comes first now, before the
    // statistics and the indication all the same.
    EXPECT_EQ(codes(),
              (std::vector<std::string>{"4600002", "8830052", "2500013", "4659007", "7840003"}));
    claim.drugs[1].unbacked = false; // backed: it tells nothing of what is missing
    EXPECT_EQ(codes(),
              (std::vector<std::string>{"8830052", "4600002", "2500013", "4659007", "7840003"}));
}

TEST_F(Candidates, TheSameDrugRuleOffLeavesTheOtherMakersLinksOut) {
    lookups_.SetRules({true, true, false});
    Start();
    const std::vector<std::string> shown = Shown(ItemKind::Drug, "620000001", "鎮痛薬Ａ");
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2], "4659007 急性上気道炎（統計 800・3人）");
}

TEST_F(Candidates, WithoutStatisticsTheOtherSourcesStay) {
    std::filesystem::remove(dir_.file(kAutoStudyFileName));
    Start();
    EXPECT_EQ(
        Shown(ItemKind::Drug, "620000001", "鎮痛薬Ａ"),
        (std::vector<std::string>{"8830052 腰痛症（学習済み 2人）", "4600002 胃炎（学習済み 1人）",
                                  "2500013 糖尿病（同一成分 鎮痛薬Ｂ「後発」）",
                                  "7840003 頭痛（効能効果）", "4659007 急性上気道炎（効能効果）"}));
    EXPECT_FALSE(std::filesystem::exists(dir_.file(kAutoStudyFileName)));
}

// What the clinic teaches meanwhile is read again when the finder is told.
TEST_F(Candidates, ANewLinkIsOfferedOnceTheFinderIsTold) {
    Start();
    ASSERT_EQ(Shown(ItemKind::Drug, "620000003", "胃薬Ｃ").size(), 1u);
    session_.Learned().ExecSQL(
        "INSERT INTO brain (c1, c2, c3) VALUES ('620000003IY-2500013SY', '胃薬Ｃ', '糖尿病');");
    EXPECT_EQ(Shown(ItemKind::Drug, "620000003", "胃薬Ｃ").size(), 1u); // as read before
    finder_->LearnedDataChanged();
    EXPECT_EQ(Shown(ItemKind::Drug, "620000003", "胃薬Ｃ"),
              (std::vector<std::string>{"2500013 糖尿病（学習済み）", "4600002 胃炎（統計 25）"}));
}

// The month report's writing line names them, for the doctor who adds the disease.
TEST_F(Candidates, TheReportsWritingLineNamesThem) {
    Start();
    const ClaimFile month =
        ClaimFile::Load(dir_.write("one.UKE", ClaimBytes("IR\nRE,1,1112,42204,D,1,3450612,,,,,,,4\n"
                                                         "SY,9999999\nIY,21,1,620000001,1,10,7\n"
                                                         "TO,40,1,700010000,,24,1\nGO\n")));
    MonthReport report(month, "20241105");
    CandidateFinder finder(lookups_, {&month});
    report.OfferCandidates(finder);
    report.Add(0, ReadPatientForView(month, 0, lookups_));
    // Each writing line and the lines that carry it on.
    std::vector<std::vector<std::string>> writing;
    for (const PrintedSection& section : report.Finish().sections) {
        bool inWriting = false;
        for (std::size_t line = 0; line < section.lines.size(); ++line) {
            const std::string text = SjisToUtf8(section.lines[line]);
            if (section.writingLines.count(line))
                writing.push_back({text});
            else if (inWriting && section.continuationLines.count(line))
                writing.back().push_back(text);
            inWriting = section.writingLines.count(line) ||
                        (inWriting && section.continuationLines.count(line));
        }
    }
    ASSERT_EQ(writing.size(), 2u);
    // No room left to write on after the names: the line to write on goes under them.
    EXPECT_EQ(writing[0],
              (std::vector<std::string>{
                  std::string(15, ' ') +
                      "追加する病名（候補）：胃炎・腰痛症・糖尿病・急性上気道炎・頭痛　",
                  std::string(15, ' ') + std::string(76, '_')}));
    EXPECT_EQ(writing[1], std::vector<std::string>{std::string(15, ' ') + "追加する病名：" +
                                                   std::string(62, '_')});
}

// A read that fails is not taken for links that are not there: the next call reads again.
TEST_F(Candidates, AFailedReadIsReadAgainNotTakenForNothing) {
    Start();
    session_.Learned().ExecSQL("ALTER TABLE brain RENAME TO away;");
    ClaimItem item;
    item.code = "620000001";
    item.name = Utf8ToSjis("鎮痛薬Ａ");
    EXPECT_THROW(finder_->For(ItemKind::Drug, item), DatabaseError);
    session_.Learned().ExecSQL("ALTER TABLE away RENAME TO brain;");
    const std::vector<std::string> shown = Shown(ItemKind::Drug, "620000001", "鎮痛薬Ａ");
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "8830052 腰痛症（学習済み 2人）");
}

TEST(CandidateTexts, NamesForTheReportCodesForTheCsv) {
    std::vector<Candidate> candidates(2);
    candidates[0].code = "4659007";
    candidates[0].name = Utf8ToSjis("急性上気道炎");
    candidates[1].code = "7840003";
    candidates[1].name = Utf8ToSjis("頭痛");
    EXPECT_EQ(SjisToUtf8(CandidateNames(candidates)), "急性上気道炎・頭痛");
    EXPECT_EQ(SjisToUtf8(CandidateCodesAndNames(candidates)), "4659007 急性上気道炎・7840003 頭痛");
    EXPECT_EQ(CandidateNames({}), "");
}

} // namespace
