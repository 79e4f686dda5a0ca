#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

#include "check/Check.h"
#include "check/Lookups.h"
#include "common/Sha256.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/Session.h"
#include "data/StatisticsTables.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "learning/AutoLearning.h"
#include "learning/Teaching.h"
#include "support/MessageOf.h"
#include "support/Rows.h"
#include "support/TempDir.h"
#include "support/Text.h"

namespace {

using Rows = std::vector<std::string>;

TEST(AutoLearningArithmetic, WeightsStatisticsAndSquareRoots) {
    const std::int64_t weights[] = {0, 100, 25, 11, 6, 4, 2, 2, 1, 1, 1, 0, 0};
    for (std::size_t n = 0; n < std::size(weights); ++n)
        EXPECT_EQ(ClaimWeight(n), weights[n]) << n;

    const struct {
        std::vector<std::int64_t> scores;
        std::int64_t mean, variance, deviation;
    } cases[] = {
        {{125, 100, 25, 11, 6, 2}, 44, 2392, 48}, // mean 44.83 truncated; variance around 44
        {{100, 4}, 52, 2304, 48},
        {{25, 1, 1, 1, 1, 1}, 5, 80, 8},
        {{11}, 11, 0, 0},
        {{7, 7, 7}, 7, 0, 0},
        {{}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ScoreStatistics s = StatisticsOf(c.scores);
        EXPECT_EQ(s.mean, c.mean);
        EXPECT_EQ(s.variance, c.variance);
        EXPECT_EQ(s.deviation, c.deviation);
    }
    for (const auto& [v, root] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 0}, {1, 1}, {3, 1}, {4, 2}, {2392, 48}, {2401, 49}, {999999999999, 999999}})
        EXPECT_EQ(IntegerSquareRoot(v), root) << v;
}

// The proposals read the diseases' statistics from sums the database makes; they must be the
// very figures the scores themselves give, truncated mean and integer division included.
TEST(AutoLearningArithmetic, StatisticsFromSumsAgreeWithTheScores) {
    std::mt19937_64 random(20261217);
    for (int round = 0; round < 2000; ++round) {
        // Mostly the weights a pass adds (a claim's 100 div n², summed over months), now and
        // then far larger sums.
        const std::int64_t top = round % 10 == 0 ? 5'000'000 : 400;
        std::uniform_int_distribution<std::int64_t> score(0, top);
        std::vector<std::int64_t> scores(1 + random() % 40);
        std::int64_t sum = 0, squares = 0;
        for (auto& x : scores) {
            x = score(random);
            sum += x;
            squares += x * x;
        }
        const ScoreStatistics direct = StatisticsOf(scores);
        const ScoreStatistics sums =
            StatisticsOfSums(static_cast<std::int64_t>(scores.size()), sum, squares);
        ASSERT_EQ(sums.mean, direct.mean) << round;
        ASSERT_EQ(sums.variance, direct.variance) << round;
        ASSERT_EQ(sums.deviation, direct.deviation) << round;
    }
    EXPECT_EQ(StatisticsOfSums(0, 0, 0).variance, 0);
}

const char* const kMasters = R"(
[syoubyoumei]
1000001 | 腰痛症
1000002 | 胃炎
1000003 | 頭痛
1000004 | 不足
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 胃薬Ｂ
620000003 | 頭痛薬Ｃ
620000004 | 湿布Ｄ
[spine]
620000002 | 胃炎、十二指腸潰瘍
620000003 | 頭痛、腰痛症
)";

class AutoLearn : public ::testing::Test {
protected:
    void Open(const std::string& extra = "") {
        BuildDataSet(dir_.path(), kMasters + extra);
        session_.Start();
        learning_ = std::make_unique<AutoLearning>(dir_.path());
    }

    Proposal Pass(const std::string& claimUtf8) {
        const std::string file = dir_.write("learn" + std::to_string(++files_) + ".UKE",
                                            ClaimBytes("IR\n" + claimUtf8 + "GO\n"));
        return learning_->Collect(
            lookups_, [&] { return file; }, [] {});
    }

    Rows Dump(const char* file, const std::string& sql) { return RowsOf(dir_.file(file), sql); }
    Rows Scores() { return Dump(kAutoStudyFileName, "SELECT * FROM Auto ORDER BY rowid"); }
    Rows Counts() { return Dump(kAutoStudyFileName, "SELECT * FROM CountIY ORDER BY rowid"); }
    Rows Links() { return Dump(kLearnFileName, "SELECT * FROM brain ORDER BY rowid"); }

    void Stats(const std::string& sql) { FileDatabase(dir_.file(kAutoStudyFileName)).ExecSQL(sql); }

    // The label, then each line with its support, if any, and whether it is selected.
    static Rows Shown(const Proposal& p) {
        Rows out{SjisToUtf8(p.label)};
        for (std::size_t i = 0; i < p.lines.size(); ++i)
            out.push_back(SjisToUtf8(p.lines[i]) +
                          (p.support[i].empty() ? "" : " (" + SjisToUtf8(p.support[i]) + ")") +
                          (p.selected[i] ? " [x]" : " [ ]"));
        return out;
    }

    TempDir dir_;
    DataSession session_{dir_.path()};
    Lookups lookups_{session_};
    std::unique_ptr<AutoLearning> learning_;
    int files_ = 0;
};

// Each month a pass of its own: a key's patients add up over the months, and its months count
// the passes that scored it.
TEST_F(AutoLearn, ScoresByTheNumberOfDiseasesAndCountsEachMeeting) {
    Open();
    const struct {
        const char* what;
        std::string claim;
        Rows scores, counts;
    } cases[] = {
        {"one disease: 100, one patient, one month",
         "RE,1,1,42204,A\nSY,1000001\nIY,,,620000001\n",
         {"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|100|1|1"},
         {"鎮痛薬Ａ|0"}},
        {"met again on a claim of another month: scores add, the count goes to 1",
         "RE,1,1,42204,B\nSY,1000001\nIY,,,620000001\n",
         {"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|200|2|2"},
         {"鎮痛薬Ａ|1"}},
        {"three diseases: 11 each",
         "RE,1,1,42204,A\nSY,1000001\nSY,1000003\nSY,1000002\n"
         "IY,,,620000001\n",
         {"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|211|3|3",
          "620000001IY-1000003SY|鎮痛薬Ａ|頭痛|11|1|1",
          "620000001IY-1000002SY|鎮痛薬Ａ|胃炎|11|1|1"},
         {"鎮痛薬Ａ|2"}},
        {"two patients in one month: each counted, the month once",
         "RE,1,1,42204,C\nSY,1000003\nIY,,,620000001\nRE,1,1,42204,D\nSY,1000003\n"
         "IY,,,620000001\n",
         {"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|211|3|3",
          "620000001IY-1000003SY|鎮痛薬Ａ|頭痛|211|3|2",
          "620000001IY-1000002SY|鎮痛薬Ａ|胃炎|11|1|1"},
         {"鎮痛薬Ａ|4"}},
    };
    for (const auto& c : cases) {
        Pass(c.claim);
        EXPECT_EQ(Scores(), c.scores) << c.what;
        EXPECT_EQ(Counts(), c.counts) << c.what;
    }
}

TEST_F(AutoLearn, ElevenDiseasesScoreZeroAndStillCount) {
    Open();
    std::string claim = "RE,1,1,42204,A\n";
    for (int k = 0; k < 11; ++k)
        claim += "SY,20000" + std::to_string(10 + k) + "\n";
    Pass(claim + "IY,,,620000001\n");
    const Rows scores = Scores();
    ASSERT_EQ(scores.size(), 11u);
    for (const std::string& row : scores)
        EXPECT_TRUE(row.ends_with("|0|1|1")) << row; // scored nothing, and still scored

    EXPECT_EQ(Counts(), Rows{"鎮痛薬Ａ|0"});
}

TEST_F(AutoLearn, BackedDrugsAreNeitherScoredNorCounted) {
    Open("[brain]\n620000001IY-1000001SY | x | y\n[musi]\n620000009IY- | z\n");
    Pass("RE,1,1,42204,A\nSY,1000001\nSY,1000002\n"
         "IY,,,620000001\n"                 // a learned link
         "IY,,,620000009\n"                 // an exemption
         "IY,,,620000002\n"                 // its indication names 胃炎: one derived link
         "IY,,,620000004\n"                 // nothing names it: scored
         "RE,1,1,42204,B\nIY,,,620000004\n" // no disease: skipped
         "RE,1,1,42204,C\nSY,1000003\nSY,1000001\nIY,,,620000003\n"); // names both: two links
    EXPECT_EQ(Scores(), (Rows{"620000004IY-1000001SY|湿布Ｄ|腰痛症|25|1|1",
                              "620000004IY-1000002SY|湿布Ｄ|胃炎|25|1|1"}));
    EXPECT_EQ(Counts(), Rows{"湿布Ｄ|0"});
    EXPECT_EQ(Links(), (Rows{"620000001IY-1000001SY|x|y", "620000002IY-1000002SY|胃薬Ｂ|胃炎",
                             "620000003IY-1000003SY|頭痛薬Ｃ|頭痛",
                             "620000003IY-1000001SY|頭痛薬Ｃ|腰痛症"}));
}

TEST_F(AutoLearn, RepeatsOnOneClaimCountEachTime) {
    Open();
    // The same drug twice: scored and counted twice. The same disease twice: n is 2 (weight
    // 25), and the key is inserted with 25, then raised by 25. The patient counts once.
    Pass("RE,1,1,42204,A\nSY,1000001\nSY,1000001\nIY,,,620000001\nIY,,,620000001\n");
    EXPECT_EQ(Scores(), Rows{"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|100|1|1"});
    EXPECT_EQ(Counts(), Rows{"鎮痛薬Ａ|1"});
}

TEST_F(AutoLearn, DrugsWithoutIndicationOrWithOddCodesMeetTheFallbackText) {
    Open();
    // 620000009 has no spine row and no master row; "62A" is no code at all. 不足 occurs in
    // "データが不足している場合", so both are backed by it and learned with it.
    Pass("RE,1,1,42204,A\nSY,1000004\nIY,,,620000009\nIY,,,62A\n");
    EXPECT_TRUE(Scores().empty());
    EXPECT_EQ(Links(), (Rows{"620000009IY-1000004SY|医薬品エラー620000009|不足",
                             "62AIY-1000004SY|医薬品エラー62A|不足"}));
}

TEST_F(AutoLearn, ACancelledDialogChangesNothing) {
    Open();
    bool started = false;
    const Proposal p = learning_->Collect(
        lookups_, [] { return std::string(); }, [&] { started = true; });
    EXPECT_FALSE(started);
    EXPECT_EQ(Shown(p), Rows{"自動学習終了"});
    EXPECT_TRUE(Scores().empty() && Counts().empty() && Links().empty());
}

// Drug A of the worked example: X 125, Y 100, Z 25, W 11, V 6, U 2; Y also met with B (4), Z
// with five other drugs (1 each).
const char* const kWorkedExample =
    "INSERT INTO Auto (c1, c2, c3, c4) VALUES ('aX', 'A', 'X', 125), ('aY', 'A', 'Y', 100), ('aZ', "
    "'A', 'Z', 25), "
    "('aW', 'A', 'W', 11), ('aV', 'A', 'V', 6), ('aU', 'A', 'U', 2), ('bY', 'B', 'Y', 4), "
    "('cZ', 'C', 'Z', 1), ('dZ', 'D', 'Z', 1), ('eZ', 'E', 'Z', 1), ('fZ', 'F', 'Z', 1), "
    "('gZ', 'G', 'Z', 1);";

TEST_F(AutoLearn, TheWorkedExample) {
    Open();
    Stats(kWorkedExample);
    Stats("INSERT INTO CountIY VALUES ('A', 3), ('B', 1), ('C', 0);");
    const Proposal p = learning_->CurrentProposal();
    EXPECT_EQ(Shown(p), (Rows{"A", "X - 125 [x]", "Y - 100 [ ]", "Z - 25+ [x]", "W - 11 [ ]"}));
    EXPECT_EQ(learning_->CandKeys(), (Rows{"aX", "aY", "aZ", "aW"}));
    EXPECT_EQ(learning_->CandDrugs(), (Rows{"A", "A", "A", "A"}));
    EXPECT_EQ(learning_->CandDiseases(), (Rows{"X", "Y", "Z", "W"}));
}

TEST_F(AutoLearn, SelectionEdges) {
    const struct {
        const char* what;
        std::string scores; // Auto rows
        Rows shown;
    } cases[] = {
        {"a single row: the drug rule never selects, the disease rule decides (m2 9, s2 18)",
         "('a1', 'A', 'X', 50), ('b', 'B', 'X', 1), ('c', 'C', 'X', 1), ('d', 'D', 'X', 1), "
         "('e', 'E', 'X', 1), ('f', 'F', 'X', 1)",
         {"A", "X - 50+ [x]"}},
        {"the fifth row and later shown while at least the threshold (mean 33, threshold 11)",
         "('a1', 'A', 'P', 100), ('a2', 'A', 'Q', 50), ('a3', 'A', 'R', 30), "
         "('a4', 'A', 'S', 20), ('a5', 'A', 'T', 15), ('a6', 'A', 'U', 11), ('a7', 'A', 'V', 5)",
         {"A", "P - 100 [x]", "Q - 50 [ ]", "R - 30 [ ]", "S - 20 [ ]", "T - 15 [ ]",
          "U - 11 [ ]"}},
        {"equal to m + c (m 20, s 14, c 21) or to m2 + 2 s2 (41 + 0) never selects",
         "('a1', 'A', 'P', 41), ('a2', 'A', 'Q', 10), ('a3', 'A', 'R', 10), ('z', 'Z', 'P', 41)",
         {"A", "P - 41 [ ]", "Q - 10 [ ]", "R - 10 [ ]"}},
        // Rows of equal score come in whatever order the database gives: compared sorted.
        {"equal scores: the drug rule selects none",
         "('a1', 'A', 'X', 30), ('a2', 'A', 'Y', 30)",
         {"A", "X - 30 [ ]", "Y - 30 [ ]"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        BuildDataSet(dir.path(), "");
        FileDatabase(dir.file(kAutoStudyFileName))
            .ExecSQL("INSERT INTO Auto (c1, c2, c3, c4) VALUES " + c.scores + ";");
        FileDatabase(dir.file(kAutoStudyFileName))
            .ExecSQL("INSERT INTO CountIY VALUES ('A', 5), ('B', 0), ('Z', 0);");
        AutoLearning learning(dir.path());
        Rows shown = Shown(learning.CurrentProposal());
        std::sort(shown.begin() + 1, shown.end(), [](const std::string& a, const std::string& b) {
            return a.substr(0, 1) < b.substr(0, 1);
        });
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST_F(AutoLearn, RegisterNextItemAndReset) {
    Open();
    Stats(kWorkedExample);
    Stats("INSERT INTO CountIY VALUES ('A', 3), ('B', 1);");
    learning_->CurrentProposal();
    // Registered as chosen: here the lines the user left selected, X and W.
    Proposal next = learning_->Register({true, false, false, true}, session_.Learned());
    EXPECT_EQ(Links(), (Rows{"aX|A|X", "aW|A|W"}));
    EXPECT_EQ(Counts(), Rows{"B|1"});
    EXPECT_EQ(Scores().size(), 12u); // the drug's scores stay
    EXPECT_EQ(Shown(next), (Rows{"B", "Y - 4 [ ]"}));

    next = learning_->NextItem(); // B goes with its row
    EXPECT_EQ(Shown(next), Rows{"自動学習終了"});
    EXPECT_EQ(Scores().size(), 11u);
    next = learning_->Register({}, session_.Learned()); // nothing proposed: the proposal again
    EXPECT_EQ(Shown(next), Rows{"自動学習終了"});

    // Counted again by a later month: the lines learned meanwhile are not proposed again.
    Stats("INSERT INTO CountIY VALUES ('A', 3);");
    EXPECT_EQ(Shown(learning_->CurrentProposal()), (Rows{"A", "Y - 100 [ ]", "Z - 25+ [x]"}));
    next = learning_->NextItem();
    EXPECT_EQ(Shown(next), Rows{"自動学習終了"});
    EXPECT_EQ(Scores().size(), 5u); // A's rows went with it
    EXPECT_EQ(Links().size(), 2u);

    EXPECT_EQ(Shown(learning_->Reset()), Rows{"データなし"});
    EXPECT_TRUE(Scores().empty() && Counts().empty());
    EXPECT_TRUE(learning_->CandKeys().empty());
    EXPECT_EQ(Shown(learning_->CurrentProposal()), Rows{"自動学習終了"});
}

// 登録 with nothing selected changes nothing: no link, the drug keeps its count and its scores,
// and its lines stay those the next choice registers from.
TEST_F(AutoLearn, RegisteringNothingKeepsTheProposal) {
    Open();
    Stats(kWorkedExample);
    Stats("INSERT INTO CountIY VALUES ('A', 3), ('B', 1);");
    const Rows shown = Shown(learning_->CurrentProposal());
    const Rows scores = Scores(), counts = Counts();
    const std::vector<bool> nothing[] = {
        {}, {false, false, false, false}, {false, false, false, false, true}}; // no line 4
    for (const std::vector<bool>& selected : nothing) {
        EXPECT_THROW(learning_->Register(selected, session_.Learned()), NothingToRegister);
        EXPECT_TRUE(Links().empty());
        EXPECT_EQ(Counts(), counts);
        EXPECT_EQ(Scores(), scores);
        EXPECT_EQ(learning_->CandKeys(), (Rows{"aX", "aY", "aZ", "aW"}));
    }
    EXPECT_EQ(Shown(learning_->CurrentProposal()), shown);
    EXPECT_EQ(Shown(learning_->Register({false, true, false, false}, session_.Learned())),
              (Rows{"B", "Y - 4 [ ]"}));
    EXPECT_EQ(Links(), Rows{"aY|A|Y"});
}

// A line whose key is a learned link already (under whatever names) is not proposed, and the
// lines after it move up; a drug whose every line is learned is passed over, without a write,
// for the next by count (C, counted more often than B). Registering goes by the lines shown.
TEST_F(AutoLearn, LearnedLinesAreNotProposedAgain) {
    const struct {
        const char* what;
        std::string links; // brain rows of the data set
        Rows shown;
        std::vector<bool> chosen;
        std::string stored; // the link the choice stores
    } cases[] = {
        {"none learned",
         "",
         {"A", "X - 125 [x]", "Y - 100 [ ]", "Z - 25+ [x]", "W - 11 [ ]"},
         {false, true, false, false},
         "aY|A|Y"},
        {"X and Z learned",
         "aX | A | X\naZ | 別名 | 別の病名\n",
         {"A", "Y - 100 [ ]", "W - 11 [ ]"},
         {false, true},
         "aW|A|W"},
        {"every line of A learned: the rows below its lines do not hold it",
         "aX | A | X\naY | A | Y\naZ | A | Z\naW | A | W\n",
         {"C", "Z - 1 [ ]"},
         {true},
         "cZ|C|Z"},
        {"every line of every drug learned",
         "aX | A | X\naY | A | Y\naZ | A | Z\naW | A | W\nbY | B | Y\ncZ | C | Z\n",
         {"自動学習終了"},
         {},
         ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        BuildDataSet(dir.path(), "[brain]\n" + c.links);
        FileDatabase(dir.file(kAutoStudyFileName)).ExecSQL(kWorkedExample);
        FileDatabase(dir.file(kAutoStudyFileName))
            .ExecSQL("INSERT INTO CountIY VALUES ('A', 3), ('B', 1), ('C', 2);");
        const Rows links = RowsOf(dir.file(kLearnFileName), "SELECT * FROM brain ORDER BY rowid");
        const auto counts = [&] {
            return RowsOf(dir.file(kAutoStudyFileName), "SELECT * FROM CountIY ORDER BY rowid");
        };
        AutoLearning learning(dir.path());
        EXPECT_EQ(Shown(learning.CurrentProposal()), c.shown) << c.what;
        EXPECT_EQ(counts(), (Rows{"A|3", "B|1", "C|2"})) << c.what;
        if (c.chosen.empty())
            continue;
        FileDatabase learned(dir.file(kLearnFileName));
        learning.Register(c.chosen, learned);
        Rows stored = links;
        stored.push_back(c.stored);
        EXPECT_EQ(RowsOf(dir.file(kLearnFileName), "SELECT * FROM brain ORDER BY rowid"), stored)
            << c.what;
    }
}

// A line whose score rests on a single patient is never selected, by either rule, however high
// it is; a line of an earlier version, whose support nobody counted, goes by the rules as ever.
TEST_F(AutoLearn, ALineOfASinglePatientIsNeverSelected) {
    const struct {
        const char* what;
        const char* x;
        const char* z; // the support of X and of Z: patients, months
        Rows shown;
    } cases[] = {
        {"not counted",
         "NULL, NULL",
         "NULL, NULL",
         {"A", "X - 125 [x]", "Y - 100 [ ]", "Z - 25+ [x]", "W - 11 [ ]"}},
        {"one patient each",
         "1, 1",
         "1, 1",
         {"A", "X - 125 (1人・1か月) [ ]", "Y - 100 [ ]", "Z - 25 (1人・1か月) [ ]", "W - 11 [ ]"}},
        {"two patients each",
         "2, 1",
         "2, 2",
         {"A", "X - 125 (2人・1か月) [x]", "Y - 100 [ ]", "Z - 25+ (2人・2か月) [x]",
          "W - 11 [ ]"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        BuildDataSet(dir.path(), "");
        FileDatabase stats(dir.file(kAutoStudyFileName));
        stats.ExecSQL(kWorkedExample);
        stats.ExecSQL("INSERT INTO CountIY VALUES ('A', 3);");
        stats.ExecSQL(std::string("UPDATE Auto SET (c5, c6) = (") + c.x + ") WHERE c1 = 'aX';");
        stats.ExecSQL(std::string("UPDATE Auto SET (c5, c6) = (") + c.z + ") WHERE c1 = 'aZ';");
        stats.Close();
        AutoLearning learning(dir.path());
        EXPECT_EQ(Shown(learning.CurrentProposal()), c.shown) << c.what;
    }
}

TEST_F(AutoLearn, ACountedDrugWithoutScoresIsProposedEmptyAndNextItemDropsIt) {
    Open();
    Stats("INSERT INTO CountIY VALUES ('lonely', 9), ('B', 1);");
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('bY', 'B', 'Y', 4);");
    EXPECT_EQ(Shown(learning_->CurrentProposal()), Rows{"lonely"});
    EXPECT_EQ(Shown(learning_->NextItem()), (Rows{"B", "Y - 4 [ ]"}));
}

// A master row without a name gives a drug named "": it is proposed under that name like any
// other, and next item drops it instead of leaving the proposals stuck on it.
TEST_F(AutoLearn, ADrugWithAnEmptyNameCanBeDropped) {
    Open();
    Stats("INSERT INTO CountIY VALUES ('', 9), ('B', 1);");
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('xY', '', 'Y', 40), ('bY', 'B', 'Y', 4);");
    EXPECT_EQ(Shown(learning_->CurrentProposal()), (Rows{"", "Y - 40 [ ]"}));
    EXPECT_EQ(Shown(learning_->NextItem()), (Rows{"B", "Y - 4 [ ]"}));
    EXPECT_EQ(Counts(), Rows{"B|1"});
    Stats("INSERT INTO CountIY VALUES ('', 9);"); // counted again, without scores this time
    EXPECT_EQ(Shown(learning_->CurrentProposal()), Rows{""});
    EXPECT_EQ(Shown(learning_->NextItem()), (Rows{"B", "Y - 4 [ ]"}));
}

// A pass is one transaction: one that fails leaves the statistics exactly as they were, so that
// the clerk running it again counts the month once, not its first part twice.
TEST_F(AutoLearn, AFailedPassLeavesTheStatisticsAsTheyWereAndTheNextCountsTheMonthOnce) {
    Open();
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('k', '湿布Ｄ', '腰痛症', 7);");
    Stats("INSERT INTO CountIY VALUES ('湿布Ｄ', 2);");
    Stats("CREATE TRIGGER refuse BEFORE INSERT ON Auto WHEN NEW.c3 = '頭痛' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const Rows scores = Scores(), counts = Counts();
    const std::string claim = "RE,1,1,42204,A\nSY,1000001\nIY,,,620000001\n"
                              "RE,1,1,42204,B\nSY,1000003\nIY,,,620000001\n";
    EXPECT_EQ(
        MessageOf([&] { Pass(claim); }),
        "Error executing SQL statement \"INSERT INTO Auto (c1, c2, c3, c4, c5, c6) VALUES (?, "
        "?, ?, ?, ?, ?);\" : refused");
    EXPECT_EQ(Scores(), scores);
    EXPECT_EQ(Counts(), counts);
    // Nothing of it, not even the table of months that this older file lacked.
    EXPECT_TRUE(
        Dump(kAutoStudyFileName, "SELECT name FROM sqlite_master WHERE name = 'Months'").empty());
    // The file is not left locked for the proposals' own connection.
    EXPECT_EQ(Shown(learning_->CurrentProposal()), (Rows{"湿布Ｄ", "腰痛症 - 7 [ ]"}));
    Stats("DROP TRIGGER refuse;");
    Pass(claim);
    EXPECT_EQ(Scores(),
              (Rows{"k|湿布Ｄ|腰痛症|7||", "620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|100|1|1",
                    "620000001IY-1000003SY|鎮痛薬Ａ|頭痛|100|1|1"}));
    EXPECT_EQ(Counts(), (Rows{"湿布Ｄ|2", "鎮痛薬Ａ|1"}));
}

// A pass records the month it counted with its counts. The same bytes again, under any name
// (the pass whose answer was lost, run once more), count nothing and derive nothing unless asked,
// and then count once more; other bytes under the same name are another month. The question
// comes with the earlier count, and no answer is no.
TEST_F(AutoLearn, AMonthIsCountedOnceUnlessAskedToCountItAgain) {
    Open();
    // 620000003's indication names 腰痛症: one derived link; 620000001 is scored.
    const std::string bytes =
        ClaimBytes("IR\nRE,1,1,42204,A\nSY,1000001\nIY,,,620000001\nIY,,,620000003\nGO\n");
    std::vector<CountedMonth> asked;
    const auto answer = [&](bool again) {
        return [&asked, again](const CountedMonth& before) {
            asked.push_back(before);
            return again;
        };
    };
    const auto pass = [&](const std::string& name, const std::string& content,
                          const CountAgain& countAgain) {
        const std::string file = dir_.write(name, content);
        return Shown(learning_->Collect(
            lookups_, [&] { return file; }, [] {}, countAgain));
    };
    const Rows first = pass("RECEIPTC.UKE", bytes, answer(false));
    EXPECT_TRUE(asked.empty());
    const Rows once = Scores();
    EXPECT_EQ(once, Rows{"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|100|1|1"});
    const Rows months = Dump(kAutoStudyFileName, "SELECT c1, c2 FROM Months");
    EXPECT_EQ(months, Rows{"RECEIPTC.UKE|" + Sha256Hex(bytes)});
    const std::string when = Dump(kAutoStudyFileName, "SELECT c3 FROM Months")[0];
    EXPECT_EQ(when.size(), std::string("2024-11-05 10:12:03 +0900").size()) << when;
    FileDatabase(dir_.file(kLearnFileName)).ExecSQL("DELETE FROM brain;");

    const struct {
        const char* what;
        CountAgain countAgain;
        std::size_t asked;
        Rows scores;
        std::size_t months, links;
    } repeats[] = {
        {"answered no: nothing counted, nothing derived", answer(false), 1, once, 1, 0},
        {"not asked at all: the same", CountAgain(), 1, once, 1, 0},
        {"answered yes: counted once more, recorded once more",
         answer(true),
         2,
         {"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|200|2|2"},
         2,
         1},
    };
    for (const auto& r : repeats) {
        const Rows shown = r.asked == 2 ? Rows{"鎮痛薬Ａ", "腰痛症 - 200 (2人・2か月) [ ]"} : first;
        EXPECT_EQ(pass("copy.UKE", bytes, r.countAgain), shown) << r.what;
        ASSERT_EQ(asked.size(), r.asked) << r.what;
        EXPECT_EQ(asked.back().name, "RECEIPTC.UKE") << r.what;
        EXPECT_EQ(asked.back().checksum, Sha256Hex(bytes)) << r.what;
        EXPECT_EQ(asked.back().when, when) << r.what;
        EXPECT_EQ(Scores(), r.scores) << r.what;
        EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c1 FROM Months").size(), r.months) << r.what;
        EXPECT_EQ(Links().size(), r.links) << r.what;
    }
    // Next month's file under the same name is counted without a question.
    pass("RECEIPTC.UKE", ClaimBytes("IR\nRE,1,1,42205,A\nSY,1000001\nIY,,,620000001\nGO\n"),
         answer(false));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Scores(), Rows{"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|300|3|3"});

    // A reset forgets the months with the statistics: the month counts afresh.
    learning_->Reset();
    EXPECT_TRUE(Dump(kAutoStudyFileName, "SELECT * FROM Months").empty());
    pass("again.UKE", bytes, answer(false));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Scores(), once);
}

// A file made before months were recorded (as the data set builder still makes it) gets the
// table from its first pass or reset.
TEST_F(AutoLearn, AStatisticsFileWithoutMonthsGetsTheTableWhenItIsWritten) {
    Open();
    ASSERT_TRUE(
        Dump(kAutoStudyFileName, "SELECT name FROM sqlite_master WHERE name = 'Months'").empty());
    Pass("RE,1,1,42204,A\nSY,1000001\nIY,,,620000001\n");
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c1 FROM Months"), Rows{"learn1.UKE"});
    Stats("DROP TABLE Months;");
    EXPECT_EQ(Shown(learning_->Reset()), Rows{"データなし"});
    EXPECT_TRUE(Dump(kAutoStudyFileName, "SELECT * FROM Months").empty());
}

// Rows of the statistics by rowid, then the counts; the rowid itself where asked.
Rows StatisticsRows(const std::filesystem::path& dir, bool rowids) {
    const std::string columns = rowids ? "rowid, *" : "*";
    const std::filesystem::path file = dir / kAutoStudyFileName;
    Rows rows = RowsOf(file, "SELECT " + columns + " FROM Auto ORDER BY rowid");
    for (const std::string& row :
         RowsOf(file, "SELECT " + columns + " FROM CountIY ORDER BY rowid"))
        rows.push_back(row);
    return rows;
}

// One pass over each of `claims` in turn on a fresh folder built from `data`, gathered or row by
// row.
Rows PassesOver(const std::string& data, const std::vector<std::string>& claims,
                bool straightforward, bool rowids,
                const std::function<void(const std::filesystem::path&)>& before = {}) {
    TempDir dir;
    BuildDataSet(dir.path(), data);
    if (before)
        before(dir.path());
    DataSession session(dir.path());
    session.Start();
    Lookups lookups(session);
    lookups.SetStraightforward(straightforward);
    AutoLearning learning(dir.path(), straightforward);
    for (std::size_t m = 0; m < claims.size(); ++m) {
        const std::string file = dir.write("m" + std::to_string(m) + ".UKE", ClaimBytes(claims[m]));
        learning.Collect(
            lookups, [&] { return file; }, [] {});
    }
    return StatisticsRows(dir.path(), rowids);
}
Rows PassOver(const std::string& data, const std::string& claim, bool straightforward, bool rowids,
              const std::function<void(const std::filesystem::path&)>& before = {}) {
    return PassesOver(data, {claim}, straightforward, rowids, before);
}

// The pass gathers in memory and writes once; the end state is the one of scoring row by row
// as the drugs are met, row for row and month after month, over statistics that were there
// before (a key held twice among them, once with its support and once from an earlier version
// without), the new rows taking the rowids after the last one as they come.
TEST_F(AutoLearn, TheGatheredPassEndsAsTheRowByRowPassRowForRow) {
    const auto month = [](const std::string& date) {
        return "IR\n"
               "RE,1,1," +
               date +
               ",A\nSY,1000001\nSY,1000003\nIY,,,620000001\n"
               "IY,,,620000004\nIY,,,620000001\n"
               "RE,1,1,42204,B\nSY,1000003\nIY,,,620000004\n"
               "RE,1,1,42204,C\nSY,1000004\nSY,1000001\nIY,,,620000001\n"
               "GO\n";
    };
    const std::string claim = month("42204");
    const std::string data = std::string(kMasters) +
                             "[Auto]\nold | 古い薬 | 胃炎 | 9\n"
                             "620000004IY-1000003SY | 湿布Ｄ | 頭痛 | 5 | 3 | 2\n"
                             "620000004IY-1000003SY | 湿布Ｄ | 頭痛 | 1\n"
                             "[CountIY]\n湿布Ｄ | 0\n古い薬 | 4\n";
    const auto gap = [](const std::filesystem::path& dir) {
        FileDatabase(dir / kAutoStudyFileName).ExecSQL("DELETE FROM Auto WHERE c1 = 'old';");
    };
    // The straightforward pass has no index, and the compaction after it numbers its rows
    // afresh: compared without rowids.
    EXPECT_EQ(PassOver(data, claim, false, false, gap), PassOver(data, claim, true, false, gap));
    const std::vector<std::string> months = {claim, month("42205")};
    EXPECT_EQ(PassesOver(data, months, false, false, gap),
              PassesOver(data, months, true, false, gap));
    // C's drug is backed by the fallback text, which names 不足: neither scored nor counted. A
    // scores 鎮痛薬Ａ twice and counts once; the row without support stays without.
    EXPECT_EQ(PassOver(data, claim, false, true, gap),
              (Rows{"2|620000004IY-1000003SY|湿布Ｄ|頭痛|130|5|3",
                    "3|620000004IY-1000003SY|湿布Ｄ|頭痛|126||",
                    "4|620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|50|1|1",
                    "5|620000001IY-1000003SY|鎮痛薬Ａ|頭痛|50|1|1",
                    "6|620000004IY-1000001SY|湿布Ｄ|腰痛症|25|1|1", "1|湿布Ｄ|2", "2|古い薬|4",
                    "3|鎮痛薬Ａ|1"}));
    EXPECT_EQ(PassesOver(data, months, false, true, gap),
              (Rows{"2|620000004IY-1000003SY|湿布Ｄ|頭痛|255|7|4",
                    "3|620000004IY-1000003SY|湿布Ｄ|頭痛|251||",
                    "4|620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|100|2|2",
                    "5|620000001IY-1000003SY|鎮痛薬Ａ|頭痛|100|2|2",
                    "6|620000004IY-1000001SY|湿布Ｄ|腰痛症|50|2|2", "1|湿布Ｄ|4", "2|古い薬|4",
                    "3|鎮痛薬Ａ|3"}));
}

// A statistics file of an earlier version (Auto of four columns) gets the support's columns
// where it is opened, every row kept with its support unknown, and is proposed from as before;
// a pass adds to it as to any, gathered or row by row.
TEST_F(AutoLearn, AnEarlierVersionsFileKeepsEveryRowAndLearnsOn) {
    const auto earlier = [](const std::filesystem::path& dir) {
        FileDatabase stats(dir / kAutoStudyFileName);
        stats.ExecSQL("DROP TABLE Auto;");
        stats.ExecSQL("CREATE TABLE Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER);");
        stats.ExecSQL(
            "INSERT INTO Auto VALUES ('620000001IY-1000001SY', '鎮痛薬Ａ', '腰痛症', 40), "
            "('old', '古い薬', '胃炎', 9);");
        stats.ExecSQL("INSERT INTO CountIY VALUES ('鎮痛薬Ａ', 1), ('古い薬', 0);");
    };
    {
        TempDir dir;
        BuildDataSet(dir.path(), kMasters);
        earlier(dir.path());
        AutoLearning learning(dir.path());
        EXPECT_EQ(Shown(learning.CurrentProposal()), (Rows{"鎮痛薬Ａ", "腰痛症 - 40 [ ]"}));
        EXPECT_EQ(
            RowsOf(dir.file(kAutoStudyFileName), "SELECT name FROM pragma_table_info('Auto')"),
            (Rows{"c1", "c2", "c3", "c4", "c5", "c6"}));
        EXPECT_EQ(RowsOf(dir.file(kAutoStudyFileName), "SELECT * FROM Auto ORDER BY rowid", "null"),
                  (Rows{"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|40|null|null",
                        "old|古い薬|胃炎|9|null|null"}));
    }
    const std::string claim = "IR\nRE,1,1,42204,A\nSY,1000001\nSY,1000003\nIY,,,620000001\nGO\n";
    for (const bool straightforward : {false, true})
        EXPECT_EQ(PassOver(kMasters, claim, straightforward, false, earlier),
                  (Rows{"620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|65||", "old|古い薬|胃炎|9||",
                        "620000001IY-1000003SY|鎮痛薬Ａ|頭痛|25|1|1", "鎮痛薬Ａ|2", "古い薬|0"}))
            << straightforward;
}

// A month that brings more new score rows than there were (here 101 drugs with 101 diseases)
// builds the indexes afresh after its inserts: the rows are the row-by-row pass's, the indexes
// are there again, and the index by key of earlier versions is gone.
TEST_F(AutoLearn, AMonthOfManyNewRowsIsWrittenAsMetAndIndexedAgain) {
    std::string data = "[syoubyoumei]\n", claim = "IR\nRE,1,1,42204,A\n";
    for (int d = 0; d < 101; ++d) {
        data += std::to_string(2000000 + d) + " | 病" + std::to_string(d) + "\n";
        claim += "SY," + std::to_string(2000000 + d) + "\n";
    }
    data += "[iyakuhin]\n";
    for (int i = 0; i < 101; ++i) {
        data += std::to_string(630000000 + i) + " | 薬" + std::to_string(i) + "\n";
        claim += "IY,,," + std::to_string(630000000 + i) + "\n";
    }
    claim += "GO\n";
    const auto oldIndex = [](const std::filesystem::path& dir) {
        FileDatabase(dir / kAutoStudyFileName).ExecSQL("CREATE INDEX Auto_c1 ON Auto (c1);");
    };
    // Met drug by drug, each with every disease in the claim's order; a claim of more than ten
    // diseases scores 0.
    Rows expected;
    for (int i = 0; i < 101; ++i)
        for (int d = 0; d < 101; ++d)
            expected.push_back(std::to_string(i * 101 + d + 1) + "|" +
                               std::to_string(630000000 + i) + "IY-" + std::to_string(2000000 + d) +
                               "SY|薬" + std::to_string(i) + "|病" + std::to_string(d) + "|0|1|1");
    for (int i = 0; i < 101; ++i)
        expected.push_back(std::to_string(i + 1) + "|薬" + std::to_string(i) + "|0");
    EXPECT_EQ(PassOver(data, claim, false, true, oldIndex), expected);

    TempDir dir;
    BuildDataSet(dir.path(), data);
    oldIndex(dir.path());
    {
        DataSession session(dir.path());
        session.Start();
        Lookups lookups(session);
        AutoLearning learning(dir.path());
        const std::string file = dir.write("m.UKE", ClaimBytes(claim));
        learning.Collect(
            lookups, [&] { return file; }, [] {});
    }
    EXPECT_EQ(RowsOf(dir.path() / kAutoStudyFileName,
                     "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              (Rows{"Auto_c2", "Auto_c3", "CountIY_c1"}));
}

// A month of many new rows over several patients: the first patient's ten thousand rows are
// written while the others are gathered, two of them are scored again afterwards, the later
// patients bring new rows and score a row there before. (The row-by-row pass would take minutes
// over it: a commit per new row.)
struct ManyPatients {
    std::string data = "[syoubyoumei]\n";
    std::string claim = "IR\nRE,1,1,42204,A\n";
    static std::string Drug(int i) { return std::to_string(630000000 + i); }
    static std::string Disease(int d) { return std::to_string(2000000 + d); }
    static std::string Key(int i, int d) { return Drug(i) + "IY-" + Disease(d) + "SY"; }

    ManyPatients() {
        for (int d = 0; d < 101; ++d) {
            data += Disease(d) + " | 病" + std::to_string(d) + "\n";
            claim += "SY," + Disease(d) + "\n";
        }
        data += "[iyakuhin]\n";
        for (int i = 0; i < 102; ++i)
            data += Drug(i) + " | 薬" + std::to_string(i) + "\n";
        for (int i = 0; i < 100; ++i)
            claim += "IY,,," + Drug(i) + "\n";
        claim += "RE,1,1,42204,B\nSY," + Disease(0) + "\nSY," + Disease(1) + "\nIY,,," + Drug(0) +
                 "\nIY,,," + Drug(100) + "\n";
        claim += "RE,1,1,42204,C\nSY," + Disease(2) + "\nIY,,," + Drug(101) + "\nGO\n";
    }
    // The row there before, of the key C scores.
    static void Before(const std::filesystem::path& dir) {
        FileDatabase stats(dir / kAutoStudyFileName);
        stats.ExecSQL("INSERT INTO Auto VALUES ('" + Key(101, 2) + "', '薬101', '病2', 7, 1, 1);");
        stats.ExecSQL("INSERT INTO CountIY VALUES ('薬101', 2);");
    }
};

TEST_F(AutoLearn, AMonthWrittenWhileItIsGatheredEndsAsWrittenAtOnce) {
    const ManyPatients month;
    const auto key = ManyPatients::Key;
    const auto row = [&](int rowid, int i, int d, const std::string& values) {
        return std::to_string(rowid) + "|" + key(i, d) + "|薬" + std::to_string(i) + "|病" +
               std::to_string(d) + "|" + values;
    };
    // The row there before gets C's score (one disease: 100), its patient and its month; A's
    // rows come as met, drug by drug, scored 0 (101 diseases), two of them then 25 by B (two
    // diseases); B's new rows follow. The counts: the one there before, then as met.
    Rows expected = {row(1, 101, 2, "107|2|2")};
    for (int i = 0; i < 100; ++i)
        for (int d = 0; d < 101; ++d)
            expected.push_back(row(2 + i * 101 + d, i, d, i == 0 && d < 2 ? "25|2|1" : "0|1|1"));
    expected.push_back(row(10102, 100, 0, "25|1|1"));
    expected.push_back(row(10103, 100, 1, "25|1|1"));
    expected.push_back("1|薬101|3");
    expected.push_back("2|薬0|1");
    for (int i = 1; i <= 100; ++i)
        expected.push_back(std::to_string(i + 2) + "|薬" + std::to_string(i) + "|0");
    EXPECT_EQ(PassOver(month.data, month.claim, false, true, ManyPatients::Before), expected);
}

// A failure of the write on its thread (here the insert of a row of the first patient) fails the
// pass, which leaves the statistics as they were, indexes and all, and counts no month.
TEST_F(AutoLearn, AFailureOfTheWriteWhileGatheringLeavesTheStatisticsAsTheyWere) {
    const ManyPatients month;
    TempDir dir;
    BuildDataSet(dir.path(), month.data);
    ManyPatients::Before(dir.path());
    FileDatabase(dir.path() / kAutoStudyFileName)
        .ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON Auto WHEN NEW.c1 = '" +
                 ManyPatients::Key(50, 50) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const auto everything = [&] {
        Rows rows = StatisticsRows(dir.path(), true);
        for (const std::string& row : RowsOf(dir.path() / kAutoStudyFileName,
                                             "SELECT type, name FROM sqlite_master ORDER BY name"))
            rows.push_back(row);
        return rows;
    };
    DataSession session(dir.path());
    session.Start();
    Lookups lookups(session);
    AutoLearning learning(dir.path());
    const Rows before = everything();
    const std::string file = dir.write("m.UKE", ClaimBytes(month.claim));
    EXPECT_NE(MessageOf([&] {
                  learning.Collect(
                      lookups, [&] { return file; }, [] {});
              }).find("refused"),
              std::string::npos);
    EXPECT_EQ(everything(), before); // no table of months either
}

// A link stored between the proposal and its registration (by another terminal, or by a
// registration killed between its links and its count) is not stored a second time.
TEST_F(AutoLearn, RegisteringALinkThatIsThereStoresNoSecondCopy) {
    Open();
    Stats(kWorkedExample);
    Stats("INSERT INTO CountIY VALUES ('A', 3);");
    learning_->CurrentProposal();
    FileDatabase(dir_.file(kLearnFileName)).ExecSQL("INSERT INTO brain VALUES ('aX', 'A', 'X');");
    learning_->Register({true, true, false, false}, session_.Learned());
    EXPECT_EQ(Links(), (Rows{"aX|A|X", "aY|A|Y"}));
}

TEST(LearnKindsText, ParsedInAnyOrderEachOnce) {
    const struct {
        const char* text;
        const char* kinds; // as Text() gives them, or the error's beginning
    } cases[] = {
        {"drugs", "drugs"},
        {"procedures", "procedures"},
        {"materials,drugs,procedures", "procedures,drugs,materials"},
        {"drugs,materials", "drugs,materials"},
        {"", "a kind is missing"},
        {"drugs,", "a kind is missing"},
        {",drugs", "a kind is missing"},
        {"drugs,,materials", "a kind is missing"},
        {"drug", "unknown kind \"drug\""},
        {"Drugs", "unknown kind \"Drugs\""},
        {"drugs procedures", "unknown kind \"drugs procedures\""},
        {"drugs,procedures,drugs", "\"drugs\" is named twice"},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            got = ParseLearnKinds(c.text).Text();
        } catch (const std::invalid_argument& e) {
            got = e.what();
        }
        EXPECT_EQ(got.substr(0, std::string(c.kinds).size()), c.kinds) << c.text;
    }
    EXPECT_EQ(LearnKinds().Text(), "drugs"); // what a pass gathers unless told
}

// No name converted from Shift_JIS can begin with a kind's mark, so a procedure or material
// never shares its scores with a drug, whatever their names.
TEST(GroupNames, MarksHaveNoShiftJisFormAndComeOffAgain) {
    for (const char* mark : {statistics::kProcedureMark, statistics::kMaterialMark})
        EXPECT_EQ(Utf8ToSjis(std::string(mark).substr(0, 3)), "?"); // U+27EA
    for (const ItemKind kind : kItemKinds) {
        const std::string group = GroupName(kind, "湿布Ｄ");
        EXPECT_EQ(group == "湿布Ｄ", kind == ItemKind::Drug);
        EXPECT_EQ(SplitGroupName(group), (std::pair<ItemKind, std::string_view>{kind, "湿布Ｄ"}));
    }
    // A drug whose stored name has only part of a mark is a drug.
    EXPECT_EQ(SplitGroupName("\u27EASI").first, ItemKind::Drug);
}

// 湿布Ｄ is a drug, a procedure and a material. 再診料 is exempt; 包帯 is linked with 胃炎.
const char* const kKindMasters = R"(
[sinryoukoui]
111000110 | 湿布Ｄ
113000001 | 再診料
[tokuteikizai]
700000001 | 湿布Ｄ
700000002 | 包帯
[musi]
113000001SI- | 再診料
[brain]
700000002TO-1000002SY | 包帯 | 胃炎
)";
const char* const kKindClaim =
    "RE,1,1,42204,A\nSY,1000001\nSY,1000002\n"
    "SI,,,111000110\nSI,,,113000001\nIY,,,620000004\nTO,,,700000001\nTO,,,700000002\n"
    "RE,1,1,42204,B\nSY,1000001\nSI,,,111000110\nSI,,,111000110\nTO,,,700000001\n";

TEST_F(AutoLearn, ProceduresAndMaterialsAreGatheredAndProposedApartFromDrugs) {
    Open(kKindMasters);
    // Drugs alone, as ever: the procedures and materials of the claims leave no trace.
    Pass(kKindClaim);
    EXPECT_EQ(Scores(), (Rows{"620000004IY-1000001SY|湿布Ｄ|腰痛症|25|1|1",
                              "620000004IY-1000002SY|湿布Ｄ|胃炎|25|1|1"}));
    EXPECT_EQ(Counts(), Rows{"湿布Ｄ|0"});

    for (const char* table : {"Auto", "CountIY", "Months"})
        Stats(std::string("DELETE FROM ") + table + ";");
    learning_->SetKinds(ParseLearnKinds("drugs,procedures,materials"));
    Proposal p = Pass(kKindClaim);
    // Claim by claim the procedures, the drugs, the materials; the exempt procedure and the
    // linked material are not gathered; the same name of three kinds is three items.
    EXPECT_EQ(Scores(), (Rows{"111000110SI-1000001SY|⟪SI⟫湿布Ｄ|⟪SI⟫腰痛症|225|2|1",
                              "111000110SI-1000002SY|⟪SI⟫湿布Ｄ|⟪SI⟫胃炎|25|1|1",
                              "620000004IY-1000001SY|湿布Ｄ|腰痛症|25|1|1",
                              "620000004IY-1000002SY|湿布Ｄ|胃炎|25|1|1",
                              "700000001TO-1000001SY|⟪TO⟫湿布Ｄ|⟪TO⟫腰痛症|125|2|1",
                              "700000001TO-1000002SY|⟪TO⟫湿布Ｄ|⟪TO⟫胃炎|25|1|1"}));
    EXPECT_EQ(Counts(), (Rows{"⟪SI⟫湿布Ｄ|2", "湿布Ｄ|0", "⟪TO⟫湿布Ｄ|1"}));
    // Each kind shows in the label.
    EXPECT_EQ(Shown(p), (Rows{"［診療行為］湿布Ｄ", "腰痛症 - 225 (2人・1か月) [ ]",
                              "胃炎 - 25 (1人・1か月) [ ]"}));
    p = learning_->NextItem();
    EXPECT_EQ(Shown(p), (Rows{"［特定機材］湿布Ｄ", "腰痛症 - 125 (2人・1か月) [ ]",
                              "胃炎 - 25 (1人・1か月) [ ]"}));
    p = learning_->NextItem();
    EXPECT_EQ(Shown(p)[0], "湿布Ｄ");
    EXPECT_EQ(Counts(), Rows{"湿布Ｄ|0"});
}

// A drug's disease rule compares it with drugs only (a row without a name among them, as ever):
// gathering procedures along changes none of its proposal. Here the other kinds' rows of X
// would lift X's bar from 105 (m2 27, s2 39) to 129 (m2 39, s2 45), above the drug's 125; the
// other kinds' diseases bear their marks, and their lines show the disease without it.
TEST_F(AutoLearn, EachKindsDiseaseRuleLooksAtItsOwnKindOnly) {
    Open();
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('a1', 'A', 'X', 125), ('a2', 'A', 'Y', 25), "
          "('b', 'B', 'X', 11), ('c', 'C', 'X', 11), ('d', 'D', 'X', 11), ('e', 'E', 'X', 11), "
          "('f', 'F', 'X', 11), (NULL, NULL, 'X', 11);");
    Stats("INSERT INTO CountIY VALUES ('A', 5), ('B', 0);");
    const Rows alone = Shown(learning_->CurrentProposal());
    EXPECT_EQ(alone, (Rows{"A", "X - 125+ [x]", "Y - 25 [ ]"}));
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('p', '⟪SI⟫P', '⟪SI⟫X', 100), ('q', '⟪SI⟫Q', "
          "'⟪SI⟫X', 1), "
          "('m', '⟪TO⟫M', '⟪TO⟫X', 100);");
    EXPECT_EQ(Shown(learning_->CurrentProposal()), alone);
    // And the procedure's own rule sees the procedures' rows of X alone: 100 stands out over
    // five 1s (bar 89: m2 17, s2 36), as it would not among every kind's rows (bar 112).
    Stats("INSERT INTO CountIY VALUES ('⟪SI⟫P', 9);");
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('q2', '⟪SI⟫Q', '⟪SI⟫X', 1), ('q3', '⟪SI⟫Q', "
          "'⟪SI⟫X', 1), "
          "('q4', '⟪SI⟫Q', '⟪SI⟫X', 1), ('q5', '⟪SI⟫Q', '⟪SI⟫X', 1);");
    EXPECT_EQ(Shown(learning_->CurrentProposal()), (Rows{"［診療行為］P", "X - 100+ [x]"}));
}

// Registered from a proposal, a procedure's link is the row the learning dialog stores when the
// clerk chooses the same disease for it.
TEST_F(AutoLearn, ARegisteredProcedureIsTheLinkTheLearningDialogStores) {
    Open(kKindMasters);
    learning_->SetKinds(LearnKinds{ItemKind::Procedure});
    Pass(kKindClaim);
    ASSERT_EQ(learning_->CandKeys()[0], "111000110SI-1000001SY");
    learning_->Register({true, false}, session_.Learned());

    const ClaimFile file =
        ClaimFile::FromBytes(ClaimBytes("IR\n" + std::string(kKindClaim) + "GO\n"), "dialog.UKE");
    const Claim claim = ReadPatientForView(file, 1, lookups_);
    const StudyItem item = StudyItemOf(claim, ItemKind::Procedure, 0);
    TeachChoice(dir_.path(), item.key, item.name, claim, 0);
    const Rows links = Links(); // after 包帯's link of the data set
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[1], "111000110SI-1000001SY|湿布Ｄ|腰痛症");
    EXPECT_EQ(links[2], links[1]);
}

// A month is counted kind by kind: counted for its drugs, it is still counted for its
// procedures and materials without a question, and asked about for its drugs only.
TEST_F(AutoLearn, AMonthCountedForDrugsIsCountedForTheOtherKindsWithoutAsking) {
    Open(kKindMasters);
    const std::string bytes = ClaimBytes("IR\n" + std::string(kKindClaim) + "GO\n");
    const std::string file = dir_.write("RECEIPTC.UKE", bytes);
    int asked = 0;
    const auto pass = [&](bool again) {
        learning_->Collect(
            lookups_, [&] { return file; }, [] {},
            [&](const CountedMonth&) {
                ++asked;
                return again;
            });
    };
    pass(false);
    learning_->SetKinds(ParseLearnKinds("drugs,procedures,materials"));
    pass(false);
    EXPECT_EQ(asked, 1);
    const Rows all = Scores();
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c4 FROM Auto WHERE c1 LIKE '%IY-%'"),
              (Rows{"25", "25"})); // the drugs' scores as the first pass left them
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c2 FROM Months ORDER BY rowid"),
              (Rows{Sha256Hex(bytes), Sha256Hex(bytes) + "SI-", Sha256Hex(bytes) + "TO-"}));
    pass(false); // every kind counted: asked, and nothing counted
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Scores(), all);
    pass(true); // counted once more, every kind
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c4 FROM Auto ORDER BY rowid"),
              (Rows{"50", "50", "450", "50", "250", "50"}));
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT count(*) FROM Months"), Rows{"6"});
}

// The same month passed twice with other kinds: a kind counted before is counted again only when
// the answer says so, a kind it was not counted for is counted once, whatever the answer; the
// question comes only when some kind was counted before.
struct KindsCase {
    const char* what;
    const char *first, *second; // the kinds of the two passes
    bool again;                 // the answer to the question
    int asked;
    Rows scores; // key|score, by key
    std::size_t months;
};

void PrintTo(const KindsCase& c, std::ostream* os) { *os << c.what; }

class AutoLearnKinds : public AutoLearn, public ::testing::WithParamInterface<KindsCase> {};

TEST_P(AutoLearnKinds, AMonthIsCountedOncePerKindUnlessAskedAgain) {
    const KindsCase& c = GetParam();
    Open(kKindMasters);
    const std::string file =
        dir_.write("RECEIPTC.UKE", ClaimBytes("IR\n" + std::string(kKindClaim) + "GO\n"));
    int asked = 0;
    for (const char* kinds : {c.first, c.second}) {
        learning_->SetKinds(ParseLearnKinds(kinds));
        learning_->Collect(
            lookups_, [&] { return file; }, [] {},
            [&](const CountedMonth&) {
                ++asked;
                return c.again;
            });
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c1, c4 FROM Auto ORDER BY c1"), c.scores);
    EXPECT_EQ(Dump(kAutoStudyFileName, "SELECT c1 FROM Months").size(), c.months);
}

const Rows kDrugsOnce = {"620000004IY-1000001SY|25", "620000004IY-1000002SY|25"};
const Rows kDrugsTwice = {"620000004IY-1000001SY|50", "620000004IY-1000002SY|50"};
const Rows kProceduresOnce = {"111000110SI-1000001SY|225", "111000110SI-1000002SY|25"};
const Rows kProceduresTwice = {"111000110SI-1000001SY|450", "111000110SI-1000002SY|50"};
const Rows kMaterialsOnce = {"700000001TO-1000001SY|125", "700000001TO-1000002SY|25"};

Rows Joined(std::initializer_list<Rows> parts) {
    Rows all;
    for (const Rows& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    return all;
}

const KindsCase kKindsCases[] = {
    {"drugs, then drugs and procedures again: the procedures once", "drugs", "drugs,procedures",
     true, 1, Joined({kDrugsTwice, kProceduresOnce}), 3},
    {"drugs, then drugs and procedures not again: the procedures once, the drugs not again",
     "drugs", "drugs,procedures", false, 1, Joined({kDrugsOnce, kProceduresOnce}), 2},
    {"every kind, then two of them again: those two twice, the materials once",
     "drugs,procedures,materials", "drugs,procedures", true, 1,
     Joined({kDrugsTwice, kProceduresTwice, kMaterialsOnce}), 5},
    {"procedures, then drugs: counted without a question", "procedures", "drugs", true, 0,
     Joined({kDrugsOnce, kProceduresOnce}), 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutoLearnKinds, ::testing::ValuesIn(kKindsCases));

// The statistics go onto pages of 64 KiB: a file made by init is on them from the start, a file
// that holds next to nothing is moved onto them by the pass that fills it, its rows kept; a
// larger one keeps its pages until it is compacted.
TEST_F(AutoLearn, StatisticsGoOntoLargePagesWithTheirRowsKept) {
    const auto pageSize = [&](const std::filesystem::path& file) {
        return RowsOf(file, "PRAGMA page_size");
    };
    TempDir made;
    InitDataDir(made.path());
    EXPECT_EQ(pageSize(made.path() / kAutoStudyFileName), Rows{"65536"});

    Open();
    Stats("INSERT INTO Auto (c1, c2, c3, c4) VALUES ('old', '古い薬', '胃炎', 9);");
    EXPECT_EQ(pageSize(dir_.path() / kAutoStudyFileName), Rows{"4096"});
    Pass("RE,1,1,42204,A\nSY,1000001\nIY,,,620000001\n");
    EXPECT_EQ(pageSize(dir_.path() / kAutoStudyFileName), Rows{"65536"});
    EXPECT_EQ(Scores(),
              (Rows{"old|古い薬|胃炎|9||", "620000001IY-1000001SY|鎮痛薬Ａ|腰痛症|100|1|1"}));

    TempDir large;
    BuildDataSet(large.path(), kMasters);
    {
        FileDatabase stats(large.file(kAutoStudyFileName));
        stats.ExecSQL("INSERT INTO Auto (c1, c2, c3, c4) VALUES (?, 'x', 'y', 1);",
                      {SqlParam::Text(std::string(40000, 'k'))});
        stats.ExecSQL("INSERT INTO Auto (c1, c2, c3, c4) SELECT c1 || 'a', c2, c3, c4 FROM Auto;");
    }
    DataSession session(large.path());
    session.Start();
    Lookups lookups(session);
    AutoLearning learning(large.path());
    const std::string file =
        large.write("m.UKE", ClaimBytes("IR\nRE,1,1,42204,A\nSY,1000001\nIY,,,620000001\nGO\n"));
    learning.Collect(
        lookups, [&] { return file; }, [] {});
    EXPECT_EQ(pageSize(large.path() / kAutoStudyFileName), Rows{"4096"});
}

TEST_F(AutoLearn, AMissingStatisticsFileFailsOnItsFirstStatement) {
    BuildDataSet(dir_.path(), kMasters);
    std::filesystem::remove(dir_.path() / kAutoStudyFileName);
    AutoLearning learning(dir_.path()); // created empty, no error yet
    EXPECT_EQ(MessageOf([&] { learning.CurrentProposal(); }),
              "Error executing SQL \"SELECT c1 FROM CountIY ORDER BY c2 desc, rowid LIMIT 1 OFFSET "
              "?;\" : no such table: CountIY");
}

} // namespace
