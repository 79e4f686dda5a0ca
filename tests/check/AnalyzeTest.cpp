#include "CheckFixture.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "support/MessageOf.h"

namespace {

const char* const kMasters = R"(
[syoubyoumei]
8830052 | 腰痛症
1000001 | 高血圧症
1000002 | 血圧
1000003 | 胃炎
1000004 | 不足
1000005 | \N
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 降圧薬Ｂ
620000003 | 胃薬Ｃ
[spine]
620000001 | 腰痛症、関節リウマチ、変形性関節症
620000002 | 本態性高血圧症
620000003 | \N
)";

struct Case {
    const char* what;
    std::string learned; // extra data set text: brain / musi rows
    std::string records; // the patient's records after its RE line
    std::vector<int> si, iy, to;
    int result;
    std::vector<std::string> derived; // brain rows after the check, in insertion order
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Analyze : public CheckFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Analyze, FlagsEveryItem) {
    const Case& c = GetParam();
    Open(std::string(kMasters) + c.learned, "IR\nRE,1,1,42204,A\n" + c.records + "GO\n");
    const size_t taught = Rows("SELECT * FROM brain").size();
    const Claim claim = Checked(0);
    EXPECT_EQ(claim.UnbackedCount(), c.result);
    EXPECT_EQ(Flags(claim.procedures), c.si);
    EXPECT_EQ(Flags(claim.drugs), c.iy);
    EXPECT_EQ(Flags(claim.materials), c.to);
    const auto brain = Rows("SELECT * FROM brain ORDER BY rowid");
    EXPECT_EQ(std::vector<std::string>(brain.begin() + static_cast<long>(taught), brain.end()),
              c.derived);
}

// One case a row, laid out by hand.
// clang-format off
const Case kCases[] = {
    {"no items", "", "SY,8830052\n", {}, {}, {}, 0, {}},
    {"procedure and material: exemption or a link of a claim disease",
     "[musi]\n111SI-|x\n700TO-|x\n[brain]\n112SI-1000003SY|x|y\n701TO-8830052SY|x|y\n"
     "113SI-9999999SY|x|y\n",
     "SY,8830052\nSY,1000003\nSI,,,111\nSI,,,112\nSI,,,113\nTO,,,700\nTO,,,701\nTO,,,702\n",
     {0, 0, 1}, {}, {0, 0, 1}, 2, {}},
    {"without diseases only exemptions back procedures and materials",
     "[musi]\n111SI-|x\n[brain]\n112SI-8830052SY|x|y\n", "SI,,,111\nSI,,,112\nTO,,,700\n",
     {0, 1}, {}, {1}, 2, {}},
    {"drug: a link, an exemption, or neither with no match in the indication",
     "[brain]\n620000001IY-1000003SY|x|y\n[musi]\n620000002IY-|x\n",
     "SY,1000003\nIY,,,620000001\nIY,,,620000002\nIY,,,620000003\n", {}, {0, 0, 1}, {}, 1, {}},
    {"a linked or exempt drug derives nothing from its indication",
     "[brain]\n620000001IY-1000003SY|x|y\n[musi]\n620000002IY-|x\n",
     "SY,1000003\nSY,8830052\nSY,1000001\nIY,,,620000001\nIY,,,620000002\n", {}, {0, 0}, {}, 0,
     {}},
    {"a drug without diseases is looked up and stays unbacked", "", "IY,,,620000001\n", {}, {1},
     {}, 1, {}},
    {"indication naming two diseases derives two links",
     "", "SY,8830052,4220401,1\nSY,1000001\nSY,1000003\nIY,,,620000001\nIY,,,620000002\n",
     {}, {0, 0}, {}, 0,
     {"620000001IY-8830052SY|鎮痛薬Ａ|腰痛症", "620000002IY-1000001SY|降圧薬Ｂ|高血圧症"}},
    {"a part of a word matches", "", "SY,1000002\nIY,,,620000002\n", {}, {0}, {}, 0,
     {"620000002IY-1000002SY|降圧薬Ｂ|血圧"}},
    {"a repeated disease code inserts two identical rows", "",
     "SY,8830052\nSY,8830052\nIY,,,620000001\n", {}, {0}, {}, 0,
     {"620000001IY-8830052SY|鎮痛薬Ａ|腰痛症", "620000001IY-8830052SY|鎮痛薬Ａ|腰痛症"}},
    {"the same drug twice: the second finds the first one's link", "",
     "SY,8830052\nIY,,,620000001\nIY,,,620000001\n", {}, {0, 0}, {}, 0,
     {"620000001IY-8830052SY|鎮痛薬Ａ|腰痛症"}},
    {"no indication row: the diseases are searched in the fallback text", "",
     "SY,1000004\nSY,1000003\nIY,,,620000009\n", {}, {0}, {}, 0,
     {"620000009IY-1000004SY|医薬品エラー620000009|不足"}},
    {"a null indication matches nothing", "", "SY,1000003\nIY,,,620000003\n", {}, {1}, {}, 1,
     {}},
    {"a missing disease takes part with its code, 0000999 with 例外コード", "",
     "SY,0000999\nSY,7777777\nIY,,,620000004\n", {}, {1}, {}, 1, {}},
    // An empty name would occur in every text: the drug would count as backed by it, and the link
    // would be stored for good.
    {"a disease whose master name is null backs no drug by an indication and stores nothing", "",
     "SY,1000005\nIY,,,620000001\nIY,,,620000009\n", {}, {1, 1}, {}, 2, {}},
    {"a disease the master lacks backs no drug by an indication and stores nothing", "",
     "SY,7777777\nIY,,,620000001\nIY,,,620000009\n", {}, {1, 1}, {}, 2, {}},
    {"beside a null-named disease a named one backs and only its link is stored", "",
     "SY,1000005\nSY,8830052\nIY,,,620000001\n", {}, {0}, {}, 0,
     {"620000001IY-8830052SY|鎮痛薬Ａ|腰痛症"}},
    {"one unbacked procedure and two unbacked drugs count 3", "",
     "SY,1000003\nSI,,,111\nIY,,,620000001\nIY,,,620000003\n", {1}, {1, 1}, {}, 3, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Analyze, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

class AnalyzeSpecial : public CheckFixture {};

TEST_F(AnalyzeSpecial, MatchMayStraddleTwoCharacters) {
    // 演亜 is 89 89 88 9F; 沿 (89 88) stands in its middle bytes, across the two characters.
    // The search runs over bytes, as the check always has, so the drug counts as backed.
    Open(std::string(kMasters) + "[syoubyoumei]\n1000006 | 沿\n[spine]\n620000005 | 演亜\n",
         "IR\nRE,1,1,42204,A\nSY,1000006\nIY,,,620000005\nGO\n");
    ASSERT_EQ(Utf8ToSjis("演亜"), "\x89\x89\x88\x9F");
    ASSERT_EQ(Utf8ToSjis("沿"), "\x89\x88");
    EXPECT_EQ(Checked(0).UnbackedCount(), 0);
    EXPECT_EQ(Rows("SELECT c3 FROM brain"), std::vector<std::string>{"沿"});
}

TEST_F(AnalyzeSpecial, ExceptionCodeNameTakesPartInTheSearch) {
    Open(std::string(kMasters) + "[spine]\n620000006 | 例外コードの薬\n",
         "IR\nRE,1,1,42204,A\nSY,0000999\nIY,,,620000006\nGO\n");
    EXPECT_EQ(Checked(0).UnbackedCount(), 0);
    EXPECT_EQ(Rows("SELECT c1, c3 FROM brain"),
              std::vector<std::string>{"620000006IY-0000999SY|例外コード"});
}

// What the view shows grows with modifiers and written names; what the check matches does not:
// the indication is searched for the base name, and the link stores it.
TEST_F(AnalyzeSpecial, ModifiersAndWrittenNamesTakeNoPartInTheSearch) {
    Open(std::string(kMasters) +
             "[syuusyokugo]\n2056 | 右\n8050 | の術後\n[spine]\n620000008 | 右腰痛症、腰部挫傷\n",
         "IR\nRE,1,1,42204,A\nSY,8830052,4220401,1,20568050\nIY,,,620000001\n"
         "RE,1,1,42204,B\nSY,0000999,4220401,1,,腰部挫傷\nIY,,,620000008\nGO\n");
    const Claim a = Viewed(0);
    EXPECT_EQ(SjisToUtf8(ShownName(a.diseases[0])), "右腰痛症の術後");
    EXPECT_EQ(a.UnbackedCount(), 0); // 鎮痛薬Ａ's indication names 腰痛症
    EXPECT_EQ(Viewed(1).UnbackedCount(), 1);
    EXPECT_EQ(Rows("SELECT * FROM brain"),
              std::vector<std::string>{"620000001IY-8830052SY|鎮痛薬Ａ|腰痛症"});
}

// An indication text with a character Shift_JIS lacks still names the diseases in the rest of
// it: the character reads as "?", not the whole text as empty.
TEST_F(AnalyzeSpecial, AnIndicationWithACharacterShiftJisLacksStillBacks) {
    Open(std::string(kMasters) + "[spine]\n620000007 | \xF0\xA0\xAE\xB7による腰痛症\n",
         "IR\nRE,1,1,42204,A\nSY,8830052\nIY,,,620000007\nGO\n");
    EXPECT_EQ(Checked(0).UnbackedCount(), 0);
    EXPECT_EQ(Rows("SELECT c1, c3 FROM brain"),
              std::vector<std::string>{"620000007IY-8830052SY|腰痛症"});
}

// The order of lookups shows where a table is missing: a lookup never asked cannot fail.
TEST_F(AnalyzeSpecial, ProcedureExemptionIsAskedBeforeTheLinks) {
    Open(std::string(kMasters) + "[musi]\n111SI-|x\n",
         "IR\nRE,1,1,42204,A\nSY,8830052\nSI,,,111\nRE,1,1,42204,B\nSY,8830052\nSI,,,112\nGO\n");
    session_.Learned().ExecSQL("DROP TABLE brain;");
    EXPECT_EQ(Checked(0).UnbackedCount(), 0); // exempt: no link asked
    EXPECT_THROW(Checked(1), DatabaseError);  // 112 has no exemption: links asked
}

TEST_F(AnalyzeSpecial, DrugLinksAreAskedBeforeTheExemption) {
    Open(std::string(kMasters) + "[brain]\n620000001IY-8830052SY|x|y\n",
         "IR\nRE,1,1,42204,A\nSY,8830052\nIY,,,620000001\n"
         "RE,1,1,42204,B\nSY,8830052\nIY,,,620000002\nGO\n");
    session_.Learned().ExecSQL("DROP TABLE musi;");
    EXPECT_EQ(Checked(0).UnbackedCount(), 0); // linked: no exemption asked
    EXPECT_EQ(MessageOf([&] { Checked(1); }),
              "Error executing SQL \"SELECT 1 FROM musi WHERE c1 = ? LIMIT 1;\" "
              ": no such table: musi");
}

TEST_F(AnalyzeSpecial, FailedDerivedInsertIsRolledBackAndLaterDerivationsWork) {
    Open(kMasters, "IR\nRE,1,1,42204,A\nSY,8830052\nSY,1000001\nIY,,,620000002\nIY,,,620000001\n"
                   "RE,1,1,42204,B\nSY,8830052\nIY,,,620000001\nGO\n");
    session_.Learned().ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON brain WHEN NEW.c3 = "
                               "'高血圧症' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(MessageOf([&] { Checked(0); }),
              "Error executing SQL statement \"INSERT INTO brain (c1, c2, c3) "
              "VALUES (?, ?, ?);\" : refused");
    EXPECT_FALSE(session_.Learned().IsTransactionOpen());
    EXPECT_EQ(Checked(1).UnbackedCount(), 0);
    EXPECT_EQ(Rows("SELECT c1 FROM brain"), std::vector<std::string>{"620000001IY-8830052SY"});
}

TEST_F(AnalyzeSpecial, NamesAreLookedUpOnlyWhenADrugNeedsThem) {
    Open(kMasters, "IR\nRE,1,1,42204,A\nSY,8830052\nSI,,,111\nGO\n");
    const Claim claim = Checked(0);
    EXPECT_FALSE(claim.diseaseNamesKnown);
    EXPECT_EQ(claim.diseases[0].name, "");
}

// The names on hand from showing one patient must not serve the check of the next: with the
// first patient's 腰痛症 taken for the second's disease, the drug would be stored as backed by
// 胃炎 for good.
TEST_F(AnalyzeSpecial, AShownPatientsNamesNeverServeAnotherPatientsCheck) {
    Open(kMasters, "IR\nRE,1,1,42204,A\nSY,8830052\nRE,1,1,42204,B\nSY,1000003\n"
                   "IY,,,620000001\nGO\n");
    ASSERT_EQ(Utf8(Each(Viewed(0).diseases, &Disease::name)), std::vector<std::string>{"腰痛症"});
    EXPECT_EQ(Checked(1).UnbackedCount(), 1);
    EXPECT_EQ(Viewed(1).UnbackedCount(), 1);
    EXPECT_TRUE(Rows("SELECT * FROM brain").empty());
}

TEST_F(AnalyzeSpecial, FilesThatFailedAtStartUpAreReportedNotCrashed) {
    BuildDataSet(dir_.path(), kMasters);
    std::filesystem::remove(dir_.path() / kMasterFileName);
    EXPECT_THROW(session_.Start(), DataFolderError); // nothing opened
    file_ = ClaimFile::Load(dir_.write("c.UKE", ClaimBytes("IR\nRE,1,1,42204,A\nSI,,,111\nGO\n")));
    const auto unusable = [&](const char* file) {
        return "The database file \"" + (dir_.path() / file).string() +
               "\" is not usable: it could not be opened or prepared at start-up";
    };
    EXPECT_EQ(MessageOf([&] { Viewed(0); }), unusable(kMasterFileName));
    EXPECT_EQ(MessageOf([&] { Checked(0); }), unusable(kLearnFileName));
}

} // namespace
