/*
 * Runs a whole working session over a folder of three small SQLite files: the start that checks,
 * opens and indexes them, and the end that analyzes, compacts and closes them. MakeFile lays down
 * the files, a DataSession is started on the folder, and the outcome is then read back through
 * separate connections or as raw bytes, so the tests judge what really reached the disk. The
 * connections can be asked for only between Start and Finish; outside that span they throw
 * DataFileUnusable. Failures end in three ways: a folder refused before opening, a start stopped
 * halfway, or an upkeep step that is either skipped with a note or raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/FileBytes.h"
#include "data/DataFiles.h"
#include "data/DataFolder.h"
#include "data/DataSetup.h"
#include "data/Session.h"
#include "db/DatabaseError.h"
#include "support/MessageOf.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Everything the file's schema holds, one "type name on table" line per object, sorted.
std::vector<std::string> Schema(const fs::path& file) {
    // Opening makes a missing file, so a caller that cares whether the file exists must ask before
    // calling this.
    FileDatabase db(file.string());
    ResultTable t =
        db.GetTable("SELECT type || ' ' || name || ' on ' || tbl_name FROM sqlite_master "
                    "ORDER BY type, name;");
    std::vector<std::string> lines;
    for (; !t.Eof(); t.Next())
        lines.push_back(t.FieldAsString(0));
    return lines;
}

// ANALYZE is what creates sqlite_stat1, so the table's presence tells whether the upkeep reached
// this file. The name is unique in a schema, hence one row or none.
bool HasStatistics(FileDatabase& db) {
    return db.GetTable("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1';").RowCount() == 1;
}

// Looks through a fresh connection and so sees only what was committed to the file.
bool HasStatistics(const fs::path& file) {
    FileDatabase db(file.string());
    return HasStatistics(db);
}

// The three files in the shape the system reads, each with a few rows.
void MakeFile(const fs::path& dir, const std::string& name) {
    // Relies on the open to create the file; the tables are then made in an empty database,
    // without any index, so that an index found later must come from the start.
    FileDatabase db((dir / name).string());
    if (name == kMasterFileName) {
        for (const char* table : {"iyakuhin", "sinryoukoui", "syoubyoumei", "tokuteikizai"}) {
            // All four master tables share one shape; c3 is the column their indexes are made on.
            db.ExecSQL(std::string("CREATE TABLE ") + table + " (c3 INTEGER, c5 TEXT, c6 TEXT);");
            db.ExecSQL(std::string("INSERT INTO ") + table +
                       " VALUES (620000001, 'name', 'disease');");
        }
    } else if (name == kLearnFileName) {
        db.ExecSQL("CREATE TABLE brain (c1 TEXT, c2 TEXT, c3 TEXT);");
        db.ExecSQL("CREATE TABLE musi (c1 TEXT, c2 TEXT);");
        db.ExecSQL("INSERT INTO brain VALUES ('620000001IY-8830052SY', 'drug', 'disease');");
        db.ExecSQL("INSERT INTO musi VALUES ('620000001IY-', 'drug');");
    } else {
        // The column is declared in mixed case while the index statement names it iyakuhincode.
        // SQLite compares column names without regard to case, so the two meet.
        db.ExecSQL("CREATE TABLE spine (IyakuhinCode INTEGER, kounou TEXT);");
        db.ExecSQL("INSERT INTO spine VALUES (620000001, 'indication');");
    }
}

// The order matters: tests keep results by position in this list, so before[0] is the master file,
// and it is also the order in which the files are opened and maintained.
const char* const kMainFiles[] = {kMasterFileName, kLearnFileName, kIndicationFileName};

// Each test gets its own fixture object and with it a new folder, which stays empty until MakeAll
// is called.
class Session : public testing::Test {
protected:
    void MakeAll() {
        for (const char* name : kMainFiles)
            MakeFile(dir.path(), name);
    }
    fs::path file(const char* name) const { return dir.path() / name; }

    TempDir dir;
};

TEST_F(Session, StartEnsuresEveryIndexAndHoldsTheThreeConnections) {
    MakeAll();
    DataSession s(dir.path());
    s.Start();
    EXPECT_TRUE(s.Started());
    EXPECT_EQ(s.Masters().Path(), file(kMasterFileName).string());
    EXPECT_EQ(s.Learned().Path(), file(kLearnFileName).string());
    EXPECT_EQ(s.Indications().Path(), file(kIndicationFileName).string());

    // Sorted by type and then name, so the indexes come before the tables.
    EXPECT_EQ(
        Schema(file(kMasterFileName)),
        (std::vector<std::string>{
            "index iyakuhin_index on iyakuhin", "index sinryoukoui_index on sinryoukoui",
            "index syoubyoumei_index on syoubyoumei", "index tokuteikizai_index on tokuteikizai",
            "table iyakuhin on iyakuhin", "table sinryoukoui on sinryoukoui",
            "table syoubyoumei on syoubyoumei", "table tokuteikizai on tokuteikizai"}));
    EXPECT_EQ(Schema(file(kLearnFileName)),
              (std::vector<std::string>{"index brain_index on brain", "index musi_index on musi",
                                        "table brain on brain", "table musi on musi"}));
    EXPECT_EQ(Schema(file(kIndicationFileName)),
              (std::vector<std::string>{"index spine_index on spine", "table spine on spine"}));
    // The index serves the mixed-case column.
    ResultTable plan = s.Indications().GetTable(
        "EXPLAIN QUERY PLAN SELECT kounou FROM spine WHERE IyakuhinCode = ?;",
        {SqlParam::Int(620000001)});
    // A lookup in one table is a single step of the plan, so one row is expected; its detail text
    // names the index when one is used, and a full scan would not mention it.
    ASSERT_EQ(plan.RowCount(), 1);
    EXPECT_NE(plan.FieldAsString(plan.FieldIndex("detail")).find("spine_index"), std::string::npos);
    EXPECT_FALSE(s.MastersEmpty());
}

TEST_F(Session, StartingAgainChangesNothing) {
    MakeAll();
    DataSession first(dir.path());
    first.Start();
    std::vector<std::vector<std::string>> before;
    for (const char* name : kMainFiles)
        before.push_back(Schema(file(name)));

    // A start on an object already started must neither fail nor add to the schema.
    first.Start();                  // the same object again
    DataSession second(dir.path()); // and a second one beside it
    second.Start();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Schema(file(kMainFiles[i])), before[i]) << kMainFiles[i];
    // Read while the first session still holds its connections: two sessions on one folder do not
    // shut each other out.
    EXPECT_EQ(second.Learned().GetTable("SELECT c1 FROM brain;").RowCount(), 1);
}

// A folder that cannot serve is refused before anything is opened: a missing file is not made
// empty, a foreign one gets no index.
TEST_F(Session, AFolderThatCannotServeIsRefusedBeforeAnythingIsOpened) {
    // Three rounds, each with another file left out, so the refusal cannot depend on which of them
    // is absent.
    for (const char* missing : kMainFiles) {
        SCOPED_TRACE(missing);
        TempDir d;
        for (const char* name : kMainFiles)
            if (std::string(name) != missing)
                MakeFile(d.path(), name);
        DataSession s(d.path());
        // The message is compared with the one built for this folder and file name, so it must
        // name the file that is really missing.
        EXPECT_EQ(MessageOf([&] { s.Start(); }), MissingFileMessage(d.path(), missing));
        EXPECT_FALSE(s.Started());
        // An open would have created the file, so its absence shows that the check came first.
        EXPECT_FALSE(fs::exists(d.path() / missing));
        EXPECT_THROW(s.Masters(), DataFileUnusable);
        for (const char* name : kMainFiles) {
            // Schema opens what it reads and would create the missing file here, so only files
            // that exist are looked at.
            if (fs::exists(d.path() / name)) {
                // rfind with position 0 matches only at the beginning: a line such as "index
                // brain_index on brain" gives 0, one that begins with "table" gives npos.
                for (const std::string& line : Schema(d.path() / name))
                    EXPECT_EQ(line.rfind("index", 0), std::string::npos) << line;
            }
        }
        // Ending a session that never started is allowed and has nothing to report.
        EXPECT_TRUE(s.Finish().empty());
    }
    MakeAll();
    {
        // The inner scope closes this connection before the start, so the refusal comes from the
        // missing table and not from a lock.
        FileDatabase foreign(file(kLearnFileName).string());
        foreign.ExecSQL("DROP TABLE musi;");
    }
    DataSession s(dir.path());
    EXPECT_THROW(s.Start(), DataFolderError);
    // Four tables and nothing else; with the indexes written there would be eight entries.
    EXPECT_EQ(Schema(file(kMasterFileName)).size(), 4u); // no index written
}

// A file whose index fails stops the start there; the run never started, so the end writes
// no statistics into any file: none of them is known to be this program's.
TEST_F(Session, AFailureWhileOpeningStopsTheStartAndTheEndWritesNothing) {
    MakeAll();
    {
        FileDatabase other(file(kIndicationFileName).string());
        other.ExecSQL("DROP TABLE spine;");
        // The table has the right name but lacks the column to be indexed. The check of the folder
        // lets it pass, and the fault shows only when the index is made.
        other.ExecSQL("CREATE TABLE spine (code INTEGER, text TEXT);");
    }
    DataSession s(dir.path());
    EXPECT_EQ(MessageOf([&] { s.Start(); }),
              "Error executing SQL \"CREATE INDEX IF NOT EXISTS spine_index on spine "
              "(iyakuhincode);\" : no such column: iyakuhincode");
    EXPECT_FALSE(s.Started());
    // The master and learning files come before the failing one and stay usable after the failed
    // start; the third connection is not handed out.
    EXPECT_NO_THROW(s.Masters());
    EXPECT_NO_THROW(s.Learned());
    EXPECT_THROW(s.Indications(), DataFileUnusable);
    EXPECT_TRUE(s.Finish().empty());
    for (const char* name : kMainFiles)
        EXPECT_FALSE(HasStatistics(file(name))) << name;
}

TEST_F(Session, TheEndAnalyzesCompactsAndCloses) {
    MakeAll();
    DataSession s(dir.path());
    s.Start();
    // The reference is good only until Finish, which closes the connection; after that Learned()
    // throws.
    Database& learn = s.Learned();
    learn.BeginTransaction();
    // 2000 rows with 31 bytes of padding each are 62,000 bytes, enough to fill many pages. One
    // transaction around them spares a commit for each row.
    for (int i = 0; i < 2000; ++i)
        learn.ExecSQL("INSERT INTO musi VALUES (?, 'padding padding padding padding');",
                      {SqlParam::Text(std::to_string(i) + "SI-")});
    learn.Commit();
    learn.ExecSQL("DELETE FROM musi WHERE c2 LIKE 'padding%';");
    // Deleting rows puts their pages on the free list and leaves the file as large as before.
    // Without free pages at this point the zero checked after the end would prove nothing.
    ASSERT_NE(learn.GetTable("PRAGMA freelist_count;").FieldAsString(0), "0");

    EXPECT_TRUE(s.Finish().empty());
    EXPECT_THROW(s.Learned(), DataFileUnusable);
    for (const char* name : kMainFiles)
        EXPECT_TRUE(HasStatistics(file(name))) << name;
    FileDatabase check(file(kLearnFileName).string());
    EXPECT_EQ(check.GetTable("PRAGMA freelist_count;").FieldAsString(0), "0");
    // The row from MakeFile is the only one the delete spared, and it has to survive the
    // compaction.
    EXPECT_EQ(check.GetTable("SELECT c1 FROM musi;").FieldAsString(0), "620000001IY-");
}

// The upkeep only where it is due: a run that changed nothing leaves every file as it was, to
// the byte; statistics follow the rows that another program wrote during the run.
TEST_F(Session, TheEndWritesOnlyWhatTheRunMadeDue) {
    MakeAll();
    {
        DataSession first(dir.path()); // makes the indexes, so its end makes statistics
        first.Start();
        first.Finish();
    }
    // Taken after the first session has written its indexes and statistics; from here on nothing
    // is due until rows change.
    std::vector<std::string> before;
    for (const char* name : kMainFiles)
        before.push_back(ReadWholeFile(file(name)));
    {
        DataSession idle(dir.path());
        idle.Start();
        // Reading alone must not count as a change.
        idle.Learned().GetTable("SELECT c1 FROM brain;");
        EXPECT_TRUE(idle.Finish().empty());
    }
    // The comparison sits inside EXPECT_TRUE so that a mismatch prints the file's name and not the
    // whole contents of two databases.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(ReadWholeFile(file(kMainFiles[i])) == before[i]) << kMainFiles[i];

    DataSession s(dir.path());
    s.Start();
    {
        // Written through another connection while the session is open, so the session cannot know
        // of these rows from its own statements.
        FileDatabase other(file(kLearnFileName).string());
        for (int i = 0; i < 9; ++i)
            other.ExecSQL("INSERT INTO brain VALUES (?, 'drug', 'disease');",
                          {SqlParam::Text(std::to_string(i) + "IY-8830052SY")});
    }
    EXPECT_TRUE(s.Finish().empty());
    FileDatabase learn(file(kLearnFileName).string());
    // One row from MakeFile and nine new ones make 10 index entries. Their keys all differ, so on
    // average 1 row shares a key: "10 1". Statistics left from the first run would still speak of
    // one row.
    EXPECT_EQ(
        learn.GetTable("SELECT stat FROM sqlite_stat1 WHERE idx = 'brain_index';").FieldAsString(0),
        "10 1");
    // The change in the learning file must not cause a write to the master file.
    EXPECT_TRUE(ReadWholeFile(file(kMasterFileName)) == before[0]);
}

// The work is done when the upkeep begins: a statement of it that meets another program's
// lock is skipped and said, the others run, and every connection is closed.
TEST_F(Session, UpkeepThatMeetsALockIsSkippedAndSaid) {
    MakeAll();
    DataSession s(dir.path());
    s.Start();
    FileDatabase reader(file(kMasterFileName).string());
    reader.SetBusyTimeout(0);
    // The transaction is what keeps the lock after the count has returned; a query outside one
    // gives its lock back with the call.
    reader.BeginTransaction();
    reader.GetTable("SELECT count(*) FROM iyakuhin;"); // a read lock, held
    // ANALYZE gives up after 50 ms, while the reader still holds the file.
    s.Masters().SetBusyTimeout(50);
    const std::vector<std::string> skipped = s.Finish();
    reader.Commit();
    // One entry only: a file that meets a lock does not stop the upkeep of the other two.
    ASSERT_EQ(skipped.size(), 1u);
    // Only the beginning is compared, which names the file and the statement; the library's reason
    // follows it.
    EXPECT_EQ(skipped[0].rfind(file(kMasterFileName).string() + ": ANALYZE; skipped: ", 0), 0u)
        << skipped[0];
    EXPECT_FALSE(HasStatistics(file(kMasterFileName)));
    EXPECT_TRUE(HasStatistics(file(kLearnFileName)));
    EXPECT_TRUE(HasStatistics(file(kIndicationFileName)));
}

TEST_F(Session, AnUpkeepFailureIsRaisedAfterEveryConnectionIsClosed) {
    MakeAll();
    DataSession s(dir.path());
    s.Start();
    // SQLite refuses VACUUM inside a transaction. Unlike a lock held by another program this is
    // raised to the caller, not returned as skipped.
    s.Learned().BeginTransaction(); // left open, as after an earlier failure
    EXPECT_EQ(MessageOf([&] { s.Finish(); }),
              "Could not retrieve data \"VACUUM;\" : cannot VACUUM from within a transaction");
    EXPECT_THROW(s.Masters(), DataFileUnusable);
    // The failure comes at the second file: the first already has its statistics, the third is not
    // reached. Both files are opened afresh, since the session's own connections are closed by
    // now.
    EXPECT_TRUE(HasStatistics(file(kMasterFileName)));
    EXPECT_FALSE(HasStatistics(file(kIndicationFileName)));
}

TEST_F(Session, MastersWithoutAnyRowAreKnown) {
    MakeAll();
    FileDatabase masters(file(kMasterFileName).string());
    for (const char* table : {"iyakuhin", "sinryoukoui", "syoubyoumei"})
        masters.ExecSQL(std::string("DELETE FROM ") + table + ";");
    DataSession some(dir.path());
    some.Start();
    // Three of the four tables are empty, and the one row left in tokuteikizai decides the answer.
    EXPECT_FALSE(some.MastersEmpty()); // one master is enough to work with
    masters.ExecSQL("DELETE FROM tokuteikizai;");
    // A new session is started after the last row is gone, so its answer rests on the files as
    // they now are.
    DataSession none(dir.path());
    none.Start();
    EXPECT_TRUE(none.MastersEmpty());
}

// On Linux /proc/self/exe links to the running program. equivalent follows the link and compares
// the files themselves, so the test needs to know neither the program's name nor the way it was
// called.
TEST(ProgramDirectory, HoldsTheRunningProgram) {
    const fs::path dir = ProgramDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    bool found = false;
    for (const auto& entry : fs::directory_iterator(dir))
        found = found || fs::equivalent(entry.path(), "/proc/self/exe");
    EXPECT_TRUE(found) << dir;
}

} // namespace
