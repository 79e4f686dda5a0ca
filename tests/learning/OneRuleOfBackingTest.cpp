// The automatic learning scores exactly what the check leaves unbacked: the two never decide
// "backed" apart, whatever the rules, on a generated month and on the real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "check/Check.h"
#include "check/Lookups.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/LearningKeys.h"
#include "data/MasterImport.h"
#include "data/Session.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"
#include "learning/AutoLearning.h"
#include "learning/ExemptionGroups.h"
#include "support/Corpus.h"
#include "support/Rows.h"
#include "support/TempDir.h"
#include "support/Text.h"

namespace {

// Per learning key the score, per scored name the times met: what a pass adds to empty
// statistics.
struct Scored {
    std::map<std::string, std::int64_t> scores, counts;
    bool operator==(const Scored&) const = default;
};

void PrintTo(const Scored& s, std::ostream* os) {
    *os << s.scores.size() << " scores, " << s.counts.size() << " names:";
    for (const auto& [key, score] : s.scores)
        *os << " " << key << "=" << score;
}

const LearnKinds kAllKinds{ItemKind::Procedure, ItemKind::Drug, ItemKind::Material};

// What the check leaves unbacked, scored as the learning pass scores it.
Scored FromTheCheck(const ClaimFile& file, Lookups& lookups) {
    Scored s;
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim claim = ReadPatientForView(file, p, lookups);
        if (claim.diseases.empty())
            continue;
        for (const ItemKind kind : kItemKinds)
            for (const ClaimItem& item : claim.Items(kind)) {
                if (!item.unbacked)
                    continue;
                for (const Disease& d : claim.diseases)
                    s.scores[LearningKey(ExemptionKey(item.code, kind), d.code)] +=
                        ClaimWeight(claim.diseases.size());
                ++s.counts[GroupName(kind, SjisToUtf8(item.name))];
            }
    }
    return s;
}

// What the learning pass wrote into empty statistics.
Scored FromThePass(const std::filesystem::path& dir, const std::string& claimFile,
                   Lookups& lookups) {
    {
        FileDatabase statistics(dir / kAutoStudyFileName);
        statistics.ExecSQL("DELETE FROM Auto;");
        statistics.ExecSQL("DELETE FROM CountIY;");
        statistics.ExecSQL("DROP TABLE IF EXISTS Months;"); // the pass makes it again
    }
    {
        AutoLearning learning(dir);
        learning.SetKinds(kAllKinds);
        learning.Collect(lookups, LoadMonthFile(claimFile));
    }
    Scored s;
    const std::filesystem::path statistics = dir / kAutoStudyFileName;
    for (const std::string& row : RowsOf(statistics, "SELECT c1, sum(c4) FROM Auto GROUP BY c1")) {
        const std::size_t bar = row.find('|');
        s.scores[row.substr(0, bar)] = std::stoll(row.substr(bar + 1));
    }
    for (const std::string& row : RowsOf(statistics, "SELECT c1, c2 + 1 FROM CountIY")) {
        const std::size_t bar = row.rfind('|');
        s.counts[row.substr(0, bar)] = std::stoll(row.substr(bar + 1));
    }
    return s;
}

const CheckRules kRuleSets[] = {
    {true, true, true}, {false, false, false}, {true, false, true}, {false, true, false}};

// A month made at random over a small world: bases and their additions, tests, fees, drugs and
// materials, each line with a 診療識別 or none, units closed by points at random; diseases
// written plain or suspected; links to confirmed and suspected forms alike, exemptions, an
// indication.
std::string GeneratedData() {
    std::string data = "[syoubyoumei]\n";
    for (int d = 1; d <= 6; ++d)
        data += "100000" + std::to_string(d) + " | 病名" + std::to_string(d) + "\n";
    data += "[syuusyokugo]\n8002 | の疑い\n8008 | 疑似症\n2056 | 右\n[sinryoukoui]\n";
    for (int i = 0; i < 8; ++i)
        data += "16000" + std::to_string(i) + "410 | 診療" + std::to_string(i) + "\n";
    data += "[iyakuhin]\n";
    for (int i = 0; i < 5; ++i)
        data += "62000000" + std::to_string(i) + " | 薬" + std::to_string(i) + "\n";
    data += "[tokuteikizai]\n700010000 | 材料\n[spine]\n620000000 | 病名1、病名2\n[brain]\n";
    std::mt19937 random(20261218);
    for (const char* item :
         {"160000410SI-", "160001410SI-", "160002410SI-", "160003410SI-", "160004410SI-",
          "620000001IY-", "620000002IY-", "620000003IY-", "700010000TO-"})
        for (int d = 1; d <= 6; ++d)
            if (random() % 3 == 0)
                data += std::string(item) + "100000" + std::to_string(d) + "SY | x | y\n";
    data += "[musi]\n160007410SI- | 診療7\n620000004IY- | 薬4\n";
    return data;
}

std::string GeneratedClaim(int patients) {
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* sections[] = {"60", "70", "13", "21", "40", "", "", ""};
    const char* modifiers[] = {"", "", "8002", "8008", "2056", "20568002"};
    std::string claim = "IR,1,13,1,1234567,,テスト医院\n";
    for (int p = 0; p < patients; ++p) {
        claim += "RE,1,1112,42204,患者" + std::to_string(p) + ",1,3450612\n";
        for (int d = pick(4); d > 0; --d)
            claim += "SY,100000" + std::to_string(1 + pick(6)) + ",4220401,1," +
                     modifiers[pick(6)] + "\n";
        for (int i = 3 + pick(8); i > 0; --i) {
            const std::string section = sections[pick(8)];
            const std::string points = pick(2) ? std::to_string(10 + pick(90)) : "";
            switch (pick(5)) {
            case 0:
                claim += "CO," + section + ",1,810000001,x\n";
                break;
            case 1:
                claim += "IY," + section + ",1,62000000" + std::to_string(pick(5)) + ",1," +
                         points + ",1\n";
                break;
            case 2:
                claim += "TO," + section + ",1,700010000,," + points + ",1\n";
                break;
            default:
                claim += "SI," + section + ",1,16000" + std::to_string(pick(8)) + "410,," + points +
                         ",1\n";
            }
        }
    }
    return claim + "GO\n";
}

// 診療0 is a base listing 診療1 as an age addition; 診療2 is a base under the addition code
// 6007, 診療3 its addition, 診療4 an addition of that code too. 薬1, 薬2 and 薬3 are one drug of
// three makers.
void AddAdditionColumns(const std::filesystem::path& dir) {
    FileDatabase masters(dir / kMasterFileName);
    masters.ExecSQL("ALTER TABLE iyakuhin ADD COLUMN c37 TEXT;");
    masters.ExecSQL("UPDATE iyakuhin SET c37 = '1149019F1ZZZ' WHERE c3 IN (620000001, "
                    "620000002, 620000003);");
    for (const char* c : {"c38", "c39", "c102", "c105", "c108", "c111"})
        masters.ExecSQL(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + c + " TEXT;");
    masters.ExecSQL("UPDATE sinryoukoui SET c38 = '0', c39 = '0', c102 = '0', c105 = '0', "
                    "c108 = '0', c111 = '0';");
    masters.ExecSQL("UPDATE sinryoukoui SET c105 = '160001410' WHERE c3 = 160000410;");
    masters.ExecSQL("UPDATE sinryoukoui SET c38 = '6007' WHERE c3 = 160002410;");
    masters.ExecSQL("UPDATE sinryoukoui SET c38 = '6007', c39 = '1' WHERE c3 IN (160003410, "
                    "160004410);");
}

TEST(OneRuleOfBacking, TheLearningPassScoresWhatTheCheckLeavesUnbackedOnAGeneratedMonth) {
    for (const CheckRules& rules : kRuleSets) {
        SCOPED_TRACE(testing::Message() << "additions " << rules.additions << ", suspected "
                                        << rules.suspected << ", same drug " << rules.sameDrug);
        const TempDir dir;
        BuildDataSet(dir.path(), GeneratedData());
        AddAdditionColumns(dir.path());
        const std::string claimFile = dir.write("month.UKE", ClaimBytes(GeneratedClaim(300)));
        DataSession session(dir.path());
        session.Start();
        Lookups lookups(session, rules);
        const Scored check = FromTheCheck(ClaimFile::Load(claimFile), lookups);
        ASSERT_GT(check.scores.size(), 30u);
        EXPECT_EQ(FromThePass(dir.path(), claimFile, lookups), check);
    }
}

// The real month with every group applied and a few links taught, one of them to a disease the
// claims name as suspected.
TEST(OneRuleOfBacking, TheLearningPassScoresWhatTheCheckLeavesUnbackedOnTheRealMonth) {
    const std::filesystem::path corpus = SORINEL_CORPUS_DIR;
    const std::filesystem::path claimFile = corpus / "claims" / "RECEIPTC_GAIRAI_SAMPLE.UKE";
    SKIP_WITHOUT_CORPUS(claimFile, corpus / "masters");
    const TempDir dir;
    BuildDataSet(dir.path(), "[brain]\n"
                             "160093810SI-5559001SY | ＥＦ－胃・十二指腸 | クローン病\n"
                             "160068410SI-4659007SY | ＥＣＧ１２ | 急性上気道炎\n"
                             "150183410SI-4659007SY | 内視鏡的大腸ポリープ | 急性上気道炎\n"
                             "622440701IY-2500013SY | ランタスＸＲ注ソロスター | 糖尿病\n");
    ImportProgress progress;
    ImportMasters(dir.path(),
                  {corpus / "masters" / "s_ALL20240531.csv",
                   corpus / "masters" / "y_ALL20240321.csv", corpus / "masters" / "b_20240601.txt",
                   corpus / "masters" / "t_ALL20240315.csv"},
                  MasterFileMode::Detect, progress);
    ApplyAllExemptionGroups(dir.path());
    for (const CheckRules& rules : kRuleSets) {
        SCOPED_TRACE(testing::Message() << "additions " << rules.additions << ", suspected "
                                        << rules.suspected << ", same drug " << rules.sameDrug);
        DataSession session(dir.path());
        session.Start();
        Lookups lookups(session, rules);
        const Scored check = FromTheCheck(ClaimFile::Load(claimFile.string()), lookups);
        ASSERT_GT(check.scores.size(), 20u);
        EXPECT_EQ(FromThePass(dir.path(), claimFile.string(), lookups), check);
    }
}

} // namespace
