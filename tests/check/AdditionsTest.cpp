#include <gtest/gtest.h>

#include <filesystem>

#include "CheckFixture.h"
#include "check/ClaimLines.h"
#include "check/MonthReport.h"
#include "check/ResultCsv.h"
#include "data/DataFiles.h"
#include "data/MasterImport.h"
#include "db/FileDatabase.h"
#include "support/Corpus.h"

namespace {

// Procedures as the official master relates them: 肺気量分画測定 is a base under the addition
// code 6007 and lists 乳幼児加算（生体検査） as the addition of its second age range, as ＥＣＧ１２
// does too; 負荷 and 吸入誘発 are additions under 6007; 初診料 and 乳幼児加算（初診） share 1101.
// The rest is unrelated.
const char* const kMasters = R"(
[syoubyoumei]
1000001 | 気管支喘息
1000002 | 胃炎
[sinryoukoui]
160062610 | 肺気量分画測定
160068410 | ＥＣＧ１２
160155390 | 乳幼児加算（生体検査）
160062470 | 負荷
160062570 | 吸入誘発
111000110 | 初診料
111000370 | 乳幼児加算（初診）
160000010 | 関係のない検査
)";

// c38 addition code, c39 its serial, c102 … c111 the age additions a base lists.
const char* const kAdditionColumns[] = {
    "UPDATE sinryoukoui SET c38 = '6007', c39 = '0', c102 = '160155290', c105 = '160155390', "
    "c108 = '160185890', c111 = '0' WHERE c3 = 160062610;",
    "UPDATE sinryoukoui SET c38 = '0', c39 = '0', c102 = '160155290', c105 = '160155390', "
    "c108 = '160185890', c111 = '0' WHERE c3 = 160068410;",
    "UPDATE sinryoukoui SET c38 = '0', c39 = '0', c102 = '0', c105 = '0', c108 = '0', "
    "c111 = '0' WHERE c3 = 160155390;",
    "UPDATE sinryoukoui SET c38 = '6007', c39 = '1' WHERE c3 IN (160062470, 160062570);",
    "UPDATE sinryoukoui SET c38 = '1101', c39 = '0' WHERE c3 = 111000110;",
    "UPDATE sinryoukoui SET c38 = '1101', c39 = '1' WHERE c3 = 111000370;",
    "UPDATE sinryoukoui SET c38 = '0', c39 = '0' WHERE c3 = 160000010;",
};

class Additions : public CheckFixture {
protected:
    // The masters with the addition columns, unless `shortMaster` (the data-set tool's own six
    // columns, as a folder never imported has them).
    void OpenWith(const std::string& learned, const std::string& records,
                  bool shortMaster = false) {
        std::vector<std::string> columns;
        if (!shortMaster) {
            for (const char* c : {"c38", "c39", "c102", "c105", "c108", "c111"})
                columns.push_back(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + c +
                                  " TEXT;");
            columns.insert(columns.end(), std::begin(kAdditionColumns), std::end(kAdditionColumns));
        }
        OpenPatient(std::string(kMasters) + learned, columns, records);
    }
};

struct Case {
    const char* what;
    std::string learned;
    std::string records;
    bool ruleOn;
    bool shortMaster;
    std::vector<int> unbacked;  // per procedure, in claim order
    std::vector<int> followers; // per procedure: shows that it follows its base
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class AdditionsRule : public Additions, public ::testing::WithParamInterface<Case> {};

TEST_P(AdditionsRule, AnAdditionFollowsItsBaseOnTheSameClaim) {
    const Case& c = GetParam();
    OpenWith(c.learned, c.records, c.shortMaster);
    lookups_.SetRules({c.ruleOn, true});
    const Claim claim = Checked(0);
    EXPECT_EQ(Flags(claim.procedures), c.unbacked);
    EXPECT_EQ(Each(claim.procedures, &ClaimItem::followsBase),
              std::vector<bool>(c.followers.begin(), c.followers.end()));
    EXPECT_EQ(claim.UnbackedCount(), std::count(c.unbacked.begin(), c.unbacked.end(), 1));
}

const std::string kBaseLinked = "[brain]\n160062610SI-1000001SY|肺気量分画測定|気管支喘息\n";
const std::string kTests = "SY,1000001\nSI,,,160062610\nSI,,,160155390\nSI,,,160062470\n";

// clang-format off
const Case kCases[] = {
    {"base backed: its age addition and its addition by code are backed",
     kBaseLinked, kTests, true, false, {0, 0, 0}, {0, 1, 1}},
    {"base exempt: its additions are backed",
     "[musi]\n160062610SI-|肺気量分画測定\n", kTests, true, false, {0, 0, 0}, {0, 1, 1}},
    {"base unbacked: its additions stay unbacked, marked as following it",
     "", kTests, true, false, {1, 1, 1}, {0, 1, 1}},
    {"an addition's own exemption still backs it under an unbacked base",
     "[musi]\n160155390SI-|乳幼児加算\n", kTests, true, false, {1, 0, 1}, {0, 1, 1}},
    {"base absent: the additions are checked by themselves",
     "[musi]\n160062470SI-|負荷\n", "SY,1000001\nSI,,,160155390\nSI,,,160062470\n", true, false,
     {1, 0}, {0, 0}},
    // Another addition of the same code is no base: one that is backed backs nothing else.
    {"an addition never follows another addition of its code",
     "[musi]\n160062470SI-|負荷\n", "SY,1000001\nSI,,,160062470\nSI,,,160062570\n", true,
     false, {0, 1}, {0, 0}},
    {"an addition under another addition code does not follow",
     "[musi]\n111000110SI-|初診料\n", "SI,,,111000110\nSI,,,160062470\nSI,,,111000370\n", true,
     false, {0, 1, 0}, {0, 0, 1}},
    {"an addition before its base in claim order follows it all the same",
     kBaseLinked, "SY,1000001\nSI,,,160155390\nSI,,,160000010\nSI,,,160062610\n", true, false,
     {0, 1, 0}, {1, 0, 0}},
    // Points stand on the last line of a unit: the lines up to them are charged together.
    {"an addition follows the base it is charged with, not a backed one in another unit",
     kBaseLinked, "SY,1000001\nSI,,,160062610\nSI,,,160155390,,50,1\nSI,,,160068410\n"
     "SI,,,160155390,,50,1\n", true, false, {0, 0, 1, 1}, {0, 1, 0, 1}},
    {"a unit without its base follows a base elsewhere on the claim",
     kBaseLinked, "SY,1000001\nSI,,,160062610,,90,1\nSI,,,160155390,,50,1\n", true, false,
     {0, 0}, {0, 1}},
    {"of two bases in its unit one backed is enough",
     kBaseLinked, "SY,1000001\nSI,,,160068410\nSI,,,160062610\nSI,,,160155390,,50,1\n", true,
     false, {1, 0, 0}, {0, 0, 1}},
    {"a drug's points end a unit as a procedure's do",
     kBaseLinked + "[musi]\n620000001IY-|薬\n", "SY,1000001\nSI,,,160062610\nIY,,,620000001,1,12,1\nSI,,,160068410\n"
     "SI,,,160155390,,50,1\n", true, false, {0, 1, 1}, {0, 0, 1}},
    {"rule off: the verdicts of before, no marks",
     kBaseLinked, kTests, false, false, {0, 1, 1}, {0, 0, 0}},
    {"a master without the addition columns: the verdicts of before",
     kBaseLinked, kTests, true, true, {0, 1, 1}, {0, 0, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, AdditionsRule, ::testing::ValuesIn(kCases));

// The view's line, the CSV's row and the report's line say alike that the addition follows its
// base; an item that follows none shows as before.
TEST_F(Additions, TheViewTheCsvAndTheReportShowTheMark) {
    OpenWith("", "SI,,,160062610,,90,1\nSI,,,160155390,,,1\n");
    const Claim claim = Viewed(0);
    const ItemLines lines = ItemListLines(claim, ItemKind::Procedure);
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(SjisToUtf8(lines.lines[0]).find("（基本項目に従う）"), std::string::npos);
    EXPECT_TRUE(SjisToUtf8(lines.lines[1]).ends_with("回（基本項目に従う）,病名漏れ"))
        << SjisToUtf8(lines.lines[1]);

    const std::string csv = ResultCsv(file_, lookups_, {});
    EXPECT_NE(csv.find(",SI,160155390,乳幼児加算（生体検査）（基本項目に従う）,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",SI,160062610,肺気量分画測定,"), std::string::npos) << csv;

    MonthReport report(file_, "20240601");
    report.Add(0, claim);
    const Printout out = report.Finish();
    int marked = 0;
    for (const PrintedSection& s : out.sections)
        for (const std::string& line : s.lines)
            marked += SjisToUtf8(line).find("乳幼児加算（生体検査）（基本項目に従う）") !=
                      std::string::npos;
    EXPECT_EQ(marked, 1);
}

// The columns as the official procedure master has them: imported, the lookups read the addition
// code, the serial and the age additions of 肺気量分画測定 and its additions.
TEST(AdditionsOfTheRealMaster, TheLookupsReadTheColumnsAsImported) {
    const std::filesystem::path master =
        std::filesystem::path(SORINEL_CORPUS_DIR) / "masters" / "s_ALL20240531.csv";
    SKIP_WITHOUT_CORPUS(master);
    const TempDir dir;
    BuildDataSet(dir.path(), "");
    ImportProgress progress;
    ImportMasters(dir.path(), {master}, MasterFileMode::Detect, progress);
    DataSession session(dir.path());
    session.Start();
    Lookups lookups(session);
    ASSERT_TRUE(lookups.HasAdditionColumns());

    const Lookups::AdditionFacts base = lookups.ProcedureAdditions("160062610");
    EXPECT_EQ(base.group, "6007");
    EXPECT_FALSE(base.addition);
    EXPECT_EQ(base.ageAdditions, (std::vector<std::string>{"160155290", "160155390", "160185890"}));
    const Lookups::AdditionFacts load = lookups.ProcedureAdditions("160062470"); // 負荷
    EXPECT_EQ(load.group, "6007");
    EXPECT_TRUE(load.addition);
    EXPECT_TRUE(load.ageAdditions.empty());
    const Lookups::AdditionFacts infant =
        lookups.ProcedureAdditions("111000370"); // 乳幼児加算（初診）
    EXPECT_EQ(infant.group, "1101");
    EXPECT_TRUE(infant.addition);
    const Lookups::AdditionFacts missing = lookups.ProcedureAdditions("199999999");
    EXPECT_TRUE(missing.group.empty() && !missing.addition && missing.ageAdditions.empty());
}

// The sample's patient 00886, EF linked to クローン病: each 乳幼児加算 follows the tests charged
// in its own unit, so the one charged with ＥＣＧ１２ alone is unbacked though an EF elsewhere on
// the claim is backed.
TEST(AdditionsOfTheRealMaster, AnAdditionOfTheRealMonthFollowsTheTestsOfItsOwnUnit) {
    const std::filesystem::path corpus = SORINEL_CORPUS_DIR;
    const std::filesystem::path claimFile = corpus / "claims" / "RECEIPTC_GAIRAI_SAMPLE.UKE";
    const std::filesystem::path master = corpus / "masters" / "s_ALL20240531.csv";
    SKIP_WITHOUT_CORPUS(master, claimFile);
    const TempDir dir;
    BuildDataSet(dir.path(), "[brain]\n160093810SI-5559001SY | ＥＦ－胃・十二指腸 | クローン病\n");
    ImportProgress progress;
    ImportMasters(dir.path(), {master}, MasterFileMode::Detect, progress);
    const ClaimFile file = ClaimFile::Load(claimFile.string());
    for (const bool ruleOn : {true, false}) {
        SCOPED_TRACE(ruleOn ? "rule on" : "rule off");
        DataSession session(dir.path());
        session.Start();
        Lookups lookups(session, {ruleOn, true});
        Claim claim;
        for (int p = 0; p < file.PatientCount() && claim.chartNo != "00886"; ++p)
            claim = ReadPatientForView(file, p, lookups);
        ASSERT_EQ(claim.chartNo, "00886");
        // 手術; ＥＣＧ１２, ＥＦ, 加算, 加算 (3671点); ＥＣＧ１２, 加算 (221点); ＥＣＧ１２, ＥＦ,
        // 加算 (2159点); ＥＣＧ１２, ＥＦ (1270点).
        const std::vector<int> unbacked =
            ruleOn ? std::vector<int>{1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0}
                   : std::vector<int>{1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0};
        EXPECT_EQ(Flags(claim.procedures), unbacked);
        EXPECT_EQ(Each(claim.procedures, &ClaimItem::followsBase),
                  (std::vector<bool>{false, false, false, ruleOn, ruleOn, false, ruleOn, false,
                                     false, ruleOn, false, false}));
    }
}

} // namespace
