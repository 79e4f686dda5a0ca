// A server far away costs a wait per question: a bulk write waits per batch, not per row, and a
// pass that reads keys claim by claim, or only the keys stored since its last pass, answers as
// one that reads them all. Against the test process's own server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "data/ServerTables.h"
#include "data/Session.h"
#include "dataset/DataSet.h"
#include "db/PgDatabase.h"
#include "db/Transaction.h"
#include "learning/LearnedFile.h"
#include "learning/ServerSetup.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

std::uint64_t TripsOf(Database& db) { return dynamic_cast<PgDatabase&>(db).RoundTrips(); }

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        address_ = TestServer::Shared().NewDatabase();
        InitServer(address_);
    }
    // A folder whose masters and indications give every patient of `patients` one derived link
    // (patient i: disease 700i, drug 62000i whose indication names it), and its claim.
    ClaimFile Month(int patients) {
        std::string data = "[syoubyoumei]\n", drugs = "[iyakuhin]\n", spine = "[spine]\n",
                    claim = "IR,1,13,1,1310000000,,テスト医院,202410,00,0312345678\n";
        for (int i = 0; i < patients; ++i) {
            const std::string n = std::to_string(1000 + i);
            data += "700" + n + " | 病名" + n + "\n";
            drugs += "62000" + n + " | 薬" + n + "\n";
            spine += "62000" + n + " | 病名" + n + "\n";
            claim += "RE," + std::to_string(i + 1) + ",1112,202410,患者" + n +
                     ",1,19540312\nSY,700" + n +
                     ",20190405,1\nSY,7001000,20190405,1\nIY,21,1,62000" + n +
                     ",1,,1\nSI,11,1,111000110,1,1\n";
        }
        BuildDataSet(dir_.path(), data + drugs + spine);
        return ClaimFile::Load(dir_.write("M.UKE", ClaimBytes(claim + "GO\n")));
    }

    TempDir dir_;
    std::string address_;
};

std::vector<LearnedRow> Links(int n, const std::string& prefix) {
    std::string text = "table\tc1\tc2\tc3\n";
    for (int i = 0; i < n; ++i)
        text += "brain\t" + prefix + std::to_string(i) + "IY-1SY\t薬\t病名\n";
    return ReadLearnedText(text, "rows");
}

// The waits of an import grow with its batches of a thousand rows, never with its rows.
TEST_F(Batch, AnImportWaitsPerThousandRowsNotPerRow) {
    std::vector<std::uint64_t> trips;
    for (const int n : {10, 2500}) {
        PgDatabase db(address_, server::LearnedTables());
        // Half of them there already, which are not stored twice.
        {
            Transaction t(db);
            AddLearnedRows(db, Links(n / 2, "p" + std::to_string(n)));
            t.Commit();
        }
        const std::uint64_t before = db.RoundTrips();
        Transaction t(db);
        const LearnedImportCounts counts = AddLearnedRows(db, Links(n, "p" + std::to_string(n)));
        t.Commit();
        trips.push_back(db.RoundTrips() - before);
        EXPECT_EQ(counts.added.links, n - n / 2);
        EXPECT_EQ(counts.present.links, n / 2);
        EXPECT_EQ(db.FirstField(Statement(
                      {}, "SELECT count(*) FROM brain WHERE c1 LIKE 'p" + std::to_string(n) + "%'",
                      Statement::Read)),
                  std::to_string(n));
        db.Close();
    }
    EXPECT_LE(trips[1], trips[0] + 3) << trips[0] << " waits for 10 rows";
}

// The check of a month stores its derived links in a few waits per batch, whatever their number:
// each once, but for the copy the pass derived twice itself (patient 0 has its disease twice).
TEST_F(Batch, DerivedLinksAreStoredInAFewWaitsPerBatch) {
    const ClaimFile file = Month(1200);
    DataSession session(DataPlace(dir_.path(), address_));
    session.Start();
    Lookups lookups(session);
    const std::uint64_t before = TripsOf(session.Learned());
    {
        Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
        for (int p = 0; p < file.PatientCount(); ++p)
            EXPECT_EQ(CheckPatient(file, p, lookups).UnbackedCount(), 1); // the procedure
        pass.Finish();
    }
    const std::uint64_t trips = TripsOf(session.Learned()) - before;
    EXPECT_LT(trips, 60u) << "1200 links";
    EXPECT_EQ(session.Learned().FirstField(
                  Statement({}, "SELECT count(DISTINCT c1) FROM brain", Statement::Read)),
              "1200");
    EXPECT_EQ(
        session.Learned().FirstField(Statement({}, "SELECT count(*) FROM brain", Statement::Read)),
        "1201");
}

// Every patient's verdict, item by item, as a pass of `expected` lookups gives it.
std::vector<std::string> Verdicts(const ClaimFile& file, Lookups& lookups, std::size_t expected) {
    std::vector<std::string> verdicts;
    Lookups::Pass pass(lookups, expected);
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim claim = CheckPatient(file, p, lookups);
        std::string v;
        for (const ItemKind kind : kItemKinds)
            for (const ClaimItem& item : claim.Items(kind))
                v += item.unbacked ? '1' : '0';
        verdicts.push_back(v);
    }
    pass.Finish();
    return verdicts;
}

class Keys : public Batch {
protected:
    void SetUp() override {
        Batch::SetUp();
        file_ = Month(6);
        // Taught: every patient's procedure exempt, and linked to patient 1's disease. The drugs
        // derive their links in the first pass.
        Teach(
            {"INSERT INTO musi (c1, c2) VALUES ('111000110SI-', '初診料');",
             "INSERT INTO brain (c1, c2, c3) VALUES ('111000110SI-7001001SY', '初診料', '病名');"});
    }
    void Teach(const std::vector<std::string>& statements) {
        PgDatabase db(address_, server::LearnedTables());
        for (const std::string& sql : statements)
            db.ExecServerSQL(sql);
        db.Close();
    }
    // The verdicts of a pass that reads every key afresh, in a session of its own.
    std::vector<std::string> Fresh() {
        DataSession session(DataPlace(dir_.path(), address_));
        session.Start();
        Lookups lookups(session);
        return Verdicts(file_, lookups, 1'000'000);
    }

    ClaimFile file_;
};

// A pass that asks few keys asks them claim by claim, one question each, and answers what a
// pass reading every key answers; the window's view of one patient waits once.
TEST_F(Keys, AskedClaimByClaimTheVerdictsAreThoseOfEveryKeyRead) {
    const std::vector<std::string> all = Fresh();
    EXPECT_EQ(all[0].substr(0, 1), "0") << "the exemption";
    DataSession session(DataPlace(dir_.path(), address_));
    session.Start();
    Lookups lookups(session);
    {
        Lookups::Pass pass(lookups, 0);
        EXPECT_FALSE(pass.HasSnapshot());
        ReadPatientForView(file_, 2, lookups); // the question prepared, once per connection
        const std::uint64_t before = TripsOf(session.Learned());
        ReadPatientForView(file_, 3, lookups);
        EXPECT_EQ(TripsOf(session.Learned()) - before, 1u);
        pass.Finish();
    }
    EXPECT_EQ(Verdicts(file_, lookups, 1), all);
    // Another terminal's rows count from the next claim on.
    Teach({"DELETE FROM musi;",
           "INSERT INTO brain (c1, c2, c3) VALUES ('111000110SI-7001003SY', '初診料', '病名');"});
    const std::vector<std::string> now = Verdicts(file_, lookups, 1);
    EXPECT_NE(now, all);
    EXPECT_EQ(now, Fresh());
}

// The window keeps the keys it read: its next pass reads the rows stored since, and reads all
// again when any were deleted, here or by another terminal, so that no deleted key backs an
// item.
TEST_F(Keys, KeptKeysFollowWhatIsStoredAndDeletedElsewhere) {
    DataSession session(DataPlace(dir_.path(), address_));
    session.Start();
    Lookups lookups(session);
    lookups.KeepKeysBetweenPasses(true);
    Verdicts(file_, lookups, 1'000'000);
    Verdicts(file_, lookups, 1'000'000); // the reading of what is new prepared, once
    struct Case {
        const char* what;
        std::vector<std::string> elsewhere;
        std::uint64_t trips; // waits of the next pass's reading of keys
    };
    // In this order, so that each deletion changes a verdict that a kept key would keep.
    const Case cases[] = {
        {"nothing", {}, 1},
        {"the exemption deleted and stored again",
         {"DELETE FROM musi WHERE c1 = '111000110SI-';",
          "INSERT INTO musi (c1, c2) VALUES ('111000110SI-', '初診料');"},
         3},
        {"the exemption deleted", {"DELETE FROM musi WHERE c1 = '111000110SI-';"}, 3},
        {"a link taught",
         {"INSERT INTO brain (c1, c2, c3) VALUES ('111000110SI-7001003SY', 'a', 'b');"},
         1},
        {"a link deleted", {"DELETE FROM brain WHERE c1 = '111000110SI-7001001SY';"}, 3},
        {"an exemption taught", {"INSERT INTO musi (c1, c2) VALUES ('111000110SI-', 'x');"}, 1},
    };
    for (const Case& c : cases) {
        Teach(c.elsewhere);
        const std::uint64_t before = TripsOf(session.Learned());
        EXPECT_EQ(Verdicts(file_, lookups, 1'000'000), Fresh()) << c.what;
        EXPECT_EQ(TripsOf(session.Learned()) - before, c.trips) << c.what;
    }
    // A deletion here drops the kept keys at once.
    lookups.ForgetKeptKeys();
    const std::uint64_t before = TripsOf(session.Learned());
    EXPECT_EQ(Verdicts(file_, lookups, 1'000'000), Fresh());
    EXPECT_EQ(TripsOf(session.Learned()) - before, 4u); // the keys counted, then read whole
}

} // namespace
