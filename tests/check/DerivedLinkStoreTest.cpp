#include <chrono>
#include <optional>
#include <thread>

#include "CheckFixture.h"
#include "support/Rows.h"
#include "support/TestMain.h"

namespace {

// A's link opens the batch; B's joins it; C meets B's drug and disease again, D A's.
const char* const kClaim = "IR\n"
                           "RE,1,1,42204,A\nSY,1000001\nIY,,,620000002\n"
                           "RE,1,1,42204,B\nSY,8830052\nIY,,,620000001\n"
                           "RE,1,1,42204,C\nSY,8830052\nIY,,,620000001\n"
                           "RE,1,1,42204,D\nSY,1000001\nIY,,,620000002\n"
                           "GO\n";

// A link derived once backs the same drug and disease on every later claim, however the check
// answers what is linked (the keys read whole, each looked up in the file, or outside a pass)
// and whether the link waits for its batch's commit or was committed already; it is derived
// and stored once.
TEST(DerivedLinks, ALinkDerivedOnceBacksLaterClaimsAndIsStoredOnce) {
    struct Case {
        const char* name;
        std::optional<std::size_t> expectedLookups; // none: no pass
        bool committedBeforeB;                      // A's batch ends before B's link is stored
    };
    const Case cases[] = {
        {"keys read whole, B's link waits for the commit", 1000, false},
        {"keys looked up, B's link waits for the commit", 0, false},
        {"keys read whole, B's link committed", 1000, true},
        {"keys looked up, B's link committed", 0, true},
        {"outside a pass", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        BuildDataSet(dir.path(), kTwoDrugsByIndication);
        {
            DataSession session(dir.path());
            session.Start();
            Lookups lookups(session);
            const ClaimFile file = ClaimFile::Load(dir.write("claim.UKE", ClaimBytes(kClaim)));
            std::optional<Lookups::Pass> pass;
            if (c.expectedLookups)
                pass.emplace(lookups, *c.expectedLookups);
            EXPECT_EQ(CheckPatient(file, 0, lookups).UnbackedCount(), 0);
            if (c.committedBeforeB)
                std::this_thread::sleep_for(Lookups::kBatchMs + std::chrono::milliseconds(20));
            EXPECT_EQ(CheckPatient(file, 1, lookups).UnbackedCount(), 0);
            EXPECT_TRUE(lookups.IsLinked("620000001IY-8830052SY"));
            EXPECT_EQ(CheckPatient(file, 2, lookups).UnbackedCount(), 0);
            EXPECT_EQ(CheckPatient(file, 3, lookups).UnbackedCount(), 0);
            if (pass)
                pass->Finish();
        }
        EXPECT_EQ(RowsOf(dir.file(kLearnFileName), "SELECT c1, c2, c3 FROM brain ORDER BY rowid;"),
                  (std::vector<std::string>{"620000002IY-1000001SY|降圧薬Ｂ|高血圧症",
                                            "620000001IY-8830052SY|鎮痛薬Ａ|腰痛症"}));
    }
}

} // namespace
