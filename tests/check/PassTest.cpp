#include <chrono>
#include <thread>

#include "CheckFixture.h"
#include "check/FilePass.h"
#include "data/DataFiles.h"
#include "support/Rows.h"

namespace {

using Keys = std::vector<std::string>;

const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
1000001 | 高血圧症
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 降圧薬Ｂ
[spine]
620000001 | 腰痛症
620000002 | 本態性高血圧症
)";

// Patient A's drug is backed by its indication, and so is patient B's.
const char* const kClaim = "IR\n"
                           "RE,1,1,42204,A\nSY,8830052\nIY,,,620000001\n"
                           "RE,1,1,42204,B\nSY,1000001\nIY,,,620000002\n"
                           "GO\n";

class Pass : public CheckFixture {
protected:
    // The links as another program sees them: committed ones only.
    Keys Committed() {
        return RowsOf(dir_.file(kLearnFileName), "SELECT c1 FROM brain ORDER BY rowid;");
    }
};

// A pass writes what it derives in batches: nothing of the open batch is visible elsewhere until
// it is committed, and a pass that ends by a failure keeps nothing of it.
TEST_F(Pass, DerivedLinksAreCommittedWhenThePassFinishes) {
    Open(kData, kClaim);
    {
        Lookups::Pass pass(lookups_, 0);
        EXPECT_EQ(Checked(0).UnbackedCount(), 0);
        EXPECT_TRUE(Committed().empty());
        pass.Finish();
    }
    EXPECT_EQ(Committed(), Keys{"620000001IY-8830052SY"});
    {
        Lookups::Pass pass(lookups_, 0);
        EXPECT_EQ(Checked(1).UnbackedCount(), 0);
        // Ended without Finish, as by a failure.
    }
    EXPECT_EQ(Committed(), Keys{"620000001IY-8830052SY"});
    EXPECT_FALSE(session_.Learned().IsTransactionOpen());
}

// Another program waiting to write waits about a batch's length at most: a batch open that
// long is committed with the next link.
TEST_F(Pass, ABatchOpenLongEnoughIsCommittedWithTheNextLink) {
    Open(kData, kClaim);
    Lookups::Pass pass(lookups_, 0);
    Checked(0);
    std::this_thread::sleep_for(Lookups::kBatchMs + std::chrono::milliseconds(20));
    Checked(1);
    EXPECT_EQ(Committed(), (Keys{"620000001IY-8830052SY", "620000002IY-1000001SY"}));
    pass.Finish();
}

// A pass that asks more keys than there are reads them all at once and answers from memory, as
// of its start; one that asks few asks the file.
TEST_F(Pass, KeysComeFromOneReadWhenThePassAsksMoreThanThereAre) {
    Open(std::string(kData) + "[brain]\nk1 | a | b\n", kClaim);
    const auto teachElsewhere = [&] {
        TSQLiteDatabase(dir_.file(kLearnFileName))
            .ExecSQL("INSERT INTO brain VALUES ('620000001IY-8830052SY', 'x', 'y');");
    };
    {
        Lookups::Pass pass(lookups_, 1000);
        EXPECT_TRUE(pass.HasSnapshot());
        EXPECT_TRUE(lookups_.IsLinked("k1"));
        teachElsewhere();
        EXPECT_FALSE(lookups_.IsLinked("620000001IY-8830052SY"));
        pass.Finish();
    }
    {
        Lookups::Pass pass(lookups_, 0);
        EXPECT_FALSE(pass.HasSnapshot());
        EXPECT_TRUE(lookups_.IsLinked("620000001IY-8830052SY"));
    }
    lookups_.SetStraightforward(true);
    Lookups::Pass straightforward(lookups_, 1000);
    EXPECT_FALSE(straightforward.HasSnapshot());
}

// Two programs checking one month at once: the second finds, under its write lock, the link the
// first stored meanwhile and does not store it again. Copies a pass makes itself (a disease
// code twice on one claim) are kept, as one program always made them.
TEST_F(Pass, ALinkAnotherProgramStoredMeanwhileIsNotStoredTwice) {
    Open(kData, "IR\nRE,1,1,42204,A\nSY,8830052\nSY,8830052\nIY,,,620000001\nGO\n");
    DataSession other(dir_.path());
    other.Start();
    Lookups otherLookups(other);
    Lookups::Pass pass(lookups_, 1000); // its snapshot holds no link yet
    {
        Lookups::Pass first(otherLookups, 1000);
        CheckPatient(file_, 0, otherLookups);
        first.Finish();
    }
    ASSERT_EQ(Committed().size(), 2u);
    Checked(0); // derives both again from its snapshot
    pass.Finish();
    EXPECT_EQ(Committed().size(), 2u);
}

TEST_F(Pass, TheLookupsAskedAreEstimatedFromTheRecordTypes) {
    Open(kData, "IR\nRE,1,1,42204,A\nSY,1\nSY,2\nSI,,,1\nIY,,,2\nTO,,,3\nCO,x\n"
                "RE,1,1,42204,B\nIY,,,2\nGO\nSI,,,9\n");
    // A: 3 items, 2 diseases; B: 1 item, none; what follows GO still counts for B.
    EXPECT_EQ(Lookups::EstimatedLookups(file_), 3u * 3 + 2u * 1);
}

} // namespace
