#include <chrono>
#include <memory>
#include <thread>

#include "CheckFixture.h"
#include "check/FilePass.h"
#include "data/DataFiles.h"
#include "support/Rows.h"
#include "support/TestMain.h"

namespace {

using Keys = std::vector<std::string>;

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
    Open(kTwoDrugsByIndication, kClaim);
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
    Open(kTwoDrugsByIndication, kClaim);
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
    Open(std::string(kTwoDrugsByIndication) + "[brain]\nk1 | a | b\n", kClaim);
    const auto teachElsewhere = [&] {
        FileDatabase(dir_.file(kLearnFileName))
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
    Open(kTwoDrugsByIndication, "IR\nRE,1,1,42204,A\nSY,8830052\nSY,8830052\nIY,,,620000001\nGO\n");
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

// Three patients, each deriving one link of its own; D takes A's drug for A's disease.
const char* const kThreeLinks = "IR\n"
                                "RE,1,1,42204,A\nSY,8830052\nIY,,,620000001\n"
                                "RE,1,1,42204,B\nSY,1000001\nIY,,,620000002\n"
                                "RE,1,1,42204,C\nSY,1000001\nIY,,,620000003\n"
                                "RE,1,1,42204,D\nSY,8830052\nIY,,,620000001\n"
                                "GO\n";
const char* const kThreeDrugs = "[iyakuhin]\n620000003 | 降圧薬Ｃ\n[spine]\n620000003 | 高血圧症\n";

const Keys kAllThree = {"620000001IY-8830052SY", "620000002IY-1000001SY", "620000003IY-1000001SY"};

// Another program holds data.dll's write lock for longer than a store waits: the pass goes on,
// the links it could not store back their drugs as stored ones would, and it tries again.
class HeldLock : public Pass {
protected:
    void SetUp() override {
        Open(std::string(kTwoDrugsByIndication) + kThreeDrugs, kThreeLinks);
        lookups_.OnLinksNotStored([this](std::size_t links, const std::string& file) {
            heard_.push_back(std::to_string(links) + " " + file);
        });
    }
    void Hold() {
        holder_ = std::make_unique<FileDatabase>(dir_.file(kLearnFileName));
        holder_->ExecSQL("BEGIN IMMEDIATE;");
    }
    void Release() { holder_.reset(); }
    // Every patient's verdict, in file order.
    std::vector<int> Unbacked() {
        std::vector<int> unbacked;
        for (int p = 0; p < file_.PatientCount(); ++p)
            unbacked.push_back(Checked(p).UnbackedCount());
        return unbacked;
    }

    std::unique_ptr<FileDatabase> holder_;
    std::vector<std::string> heard_;
};

TEST_F(HeldLock, EveryPatientGetsItsVerdictAndTheLinksAreStoredAtTheEnd) {
    Lookups::Pass pass(lookups_, 0);
    Hold();
    EXPECT_EQ(Unbacked(), (std::vector<int>{0, 0, 0, 0}));
    // D's drug is backed by the link A derived, though it is not stored.
    EXPECT_TRUE(lookups_.IsLinked("620000001IY-8830052SY"));
    Release();
    EXPECT_TRUE(Committed().empty());
    pass.Finish();
    EXPECT_EQ(Committed(), kAllThree);
    EXPECT_TRUE(heard_.empty());
}

TEST_F(HeldLock, WhatIsStillUnstoredAtTheEndIsSaidOnceAndDerivedAgainByTheNextPass) {
    Hold();
    struct Verdicts : PassListener {
        void PatientChecked(int, const Claim& claim) override {
            unbacked.push_back(claim.UnbackedCount());
        }
        std::vector<int> unbacked;
    } verdicts;
    CheckFile(file_, lookups_, verdicts);
    EXPECT_EQ(verdicts.unbacked, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(heard_, Keys{"3 " + dir_.file(kLearnFileName)});
    Release();
    EXPECT_TRUE(Committed().empty());
    EXPECT_FALSE(lookups_.IsLinked("620000001IY-8830052SY")); // kept for that pass only
    CheckFile(file_, lookups_, verdicts);
    EXPECT_EQ(Committed(), kAllThree);
    EXPECT_EQ(heard_.size(), 1u);
}

// Once the pass has worked as long as the failed try waited, its next batch stores what was
// kept first, then what it derives.
TEST_F(HeldLock, TheNextBatchStoresWhatWasKeptFirst) {
    Lookups::Pass pass(lookups_, 0);
    Hold();
    Checked(0);
    Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(kTestBusyTimeoutMs) + Lookups::kBatchMs);
    Checked(1);
    std::this_thread::sleep_for(Lookups::kBatchMs + std::chrono::milliseconds(20));
    Checked(2);
    EXPECT_EQ(Committed(), kAllThree);
    pass.Finish();
    EXPECT_TRUE(heard_.empty());
}

// A store that fails for another reason than a lock still ends the pass.
TEST_F(HeldLock, AnyOtherFailureStillEndsThePass) {
    FileDatabase(dir_.file(kLearnFileName))
        .ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON brain "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    struct Count : PassListener {
        void PatientChecked(int, const Claim&) override { ++checked; }
        int checked = 0;
    } count;
    try {
        CheckFile(file_, lookups_, count);
        ADD_FAILURE() << "the pass went on";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
    }
    EXPECT_EQ(count.checked, 0);
    EXPECT_TRUE(heard_.empty());
    EXPECT_FALSE(session_.Learned().IsTransactionOpen());
}

TEST_F(Pass, TheLookupsAskedAreEstimatedFromTheRecordTypes) {
    Open(kTwoDrugsByIndication, "IR\nRE,1,1,42204,A\nSY,1\nSY,2\nSI,,,1\nIY,,,2\nTO,,,3\nCO,x\n"
                                "RE,1,1,42204,B\nIY,,,2\nGO\nSI,,,9\n");
    // A: 3 items, 2 diseases; B: 1 item, none; what follows GO still counts for B.
    EXPECT_EQ(Lookups::EstimatedLookups(file_), 3u * 3 + 2u * 1);
}

} // namespace
