/*
 * Tests the three database connections held by MainConnections: Open, which goes through the
 * master, learning and indication files in that order and makes their indexes, and RunMaintenance,
 * which analyzes, compacts and closes them. Open does not ask first whether a file exists, so a
 * missing one is created empty and the start stops at its first index; the connections made up to
 * there stay held and the later ones are null. RunMaintenance likewise stops at the first failure
 * and then leaves the connections open. Separate tests cover MissingDataFile, which finds an
 * absent file by name alone, and ProgramDirectory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "db/DataFiles.h"
#include "db/SQLiteException.h"
#include "support/MessageOf.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Everything the file's schema holds, one "type name on table" line per object, sorted.
std::vector<std::string> Schema(const fs::path& file) {
    // This open creates a missing file too; where a test wants to prove absence it uses fs::exists
    // instead.
    TSQLiteDatabase db(file.string());
    TSQLiteTable t =
        db.GetTable("SELECT type || ' ' || name || ' on ' || tbl_name FROM sqlite_master "
                    "ORDER BY type, name;");
    std::vector<std::string> lines;
    for (; !t.Eof(); t.Next())
        lines.push_back(t.FieldAsString(0));
    return lines;
}

// Asks through the connection it is given, so statistics written in that connection's open
// transaction are seen as well. The sqlite_stat1 table appears with the first ANALYZE.
bool HasStatistics(TSQLiteDatabase& db) {
    return db.GetTable("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1';").RowCount() == 1;
}

// Sees committed work only, since it opens a connection of its own; for use once the file has been
// released.
bool HasStatistics(const fs::path& file) {
    TSQLiteDatabase db(file.string());
    return HasStatistics(db);
}

// The three files in the shape the system reads, each with a few rows.
void MakeFile(const fs::path& dir, const std::string& name) {
    // Opening creates the file. No index is made here, which lets the tests tell the work of Open
    // from their own setup.
    TSQLiteDatabase db((dir / name).string());
    if (name == kMasterFileName) {
        for (const char* table : {"iyakuhin", "sinryoukoui", "syoubyoumei", "tokuteikizai"}) {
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
        // Declared in mixed case, while the index is made on iyakuhincode: column names in SQLite
        // match without regard to case.
        db.ExecSQL("CREATE TABLE spine (IyakuhinCode INTEGER, kounou TEXT);");
        db.ExecSQL("INSERT INTO spine VALUES (620000001, 'indication');");
    }
}

// In the order in which Open takes the files. MissingCase::held and the arrays of connections
// below count along this order.
const char* const kMainFiles[] = {kMasterFileName, kLearnFileName, kIndicationFileName};

// The folder starts out empty; a test calls MakeAll for the complete set or MakeFile for a part of
// it.
class DataFiles : public testing::Test {
protected:
    void MakeAll() {
        for (const char* name : kMainFiles)
            MakeFile(dir.path(), name);
    }
    fs::path file(const char* name) const { return dir.path() / name; }

    TempDir dir;
};

TEST_F(DataFiles, OpenEnsuresEveryIndexAndHoldsTheThreeConnections) {
    MakeAll();
    MainConnections c;
    c.Open(dir.path());
    // The null check is an ASSERT because the next line dereferences the pointer.
    for (const auto* db : {c.MasterDb.get(), c.LearnDb.get(), c.IndicationDb.get()}) {
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(db->IsOpen());
    }
    EXPECT_EQ(c.MasterDb->Path(), file(kMasterFileName).string());
    EXPECT_EQ(c.LearnDb->Path(), file(kLearnFileName).string());
    EXPECT_EQ(c.IndicationDb->Path(), file(kIndicationFileName).string());

    // Equality of the whole list also shows that nothing beyond the four indexes was added.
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
    TSQLiteTable plan = c.IndicationDb->GetTable(
        "EXPLAIN QUERY PLAN SELECT kounou FROM spine WHERE IyakuhinCode = ?;",
        {SqlParam::Int(620000001)});
    // One table looked up by one column gives one plan step, whose detail text holds the name of
    // the index only if the index serves the query.
    ASSERT_EQ(plan.RowCount(), 1);
    EXPECT_NE(plan.FieldAsString(plan.FieldIndex("detail")).find("spine_index"), std::string::npos);
}

TEST_F(DataFiles, OpeningAgainChangesNothing) {
    MakeAll();
    MainConnections first;
    first.Open(dir.path());
    std::vector<std::vector<std::string>> before;
    for (const char* name : kMainFiles)
        before.push_back(Schema(file(name)));

    // Open on an object that already holds its connections replaces them, and the indexes that
    // exist are left alone.
    first.Open(dir.path()); // the same object again
    MainConnections second; // and a second set beside it
    second.Open(dir.path());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Schema(file(kMainFiles[i])), before[i]) << kMainFiles[i];
    // The second set reads its row while the first set is still open.
    EXPECT_EQ(second.LearnDb->GetTable("SELECT c1 FROM brain;").RowCount(), 1);
}

// One missing file with what its absence leads to. The count in held includes the file that
// failed, because its connection was opened before the index statement went wrong.
struct MissingCase {
    const char* missing;
    std::string message;
    int held; // connections opened and held: the rest stay null
};

TEST_F(DataFiles, MissingFileIsCreatedEmptyAndStopsTheStart) {
    // The message names the first index of the missing file, since that is the first statement to
    // need a table: for the learning file brain_index, never musi_index.
    const MissingCase cases[] = {
        {kMasterFileName,
         "Error executing SQL \"CREATE INDEX IF NOT EXISTS iyakuhin_index on iyakuhin (c3);\" : "
         "no such table: main.iyakuhin",
         1},
        {kLearnFileName,
         "Error executing SQL \"CREATE INDEX IF NOT EXISTS brain_index on brain (c1);\" : "
         "no such table: main.brain",
         2},
        {kIndicationFileName,
         "Error executing SQL \"CREATE INDEX IF NOT EXISTS spine_index on spine "
         "(iyakuhincode);\" : no such table: main.spine",
         3},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.missing);
        // A folder for each case, so that an empty file created in one round is not found by the
        // next.
        TempDir d;
        for (const char* name : kMainFiles)
            if (std::string(name) != c.missing)
                MakeFile(d.path(), name);

        MainConnections conns;
        EXPECT_EQ(MessageOf([&] { conns.Open(d.path()); }), c.message);
        const TSQLiteDatabase* dbs[] = {conns.MasterDb.get(), conns.LearnDb.get(),
                                        conns.IndicationDb.get()};
        for (int i = 0; i < 3; ++i) {
            // With the learning file missing, held is 2: positions 0 and 1 must be set and
            // position 2 null.
            EXPECT_EQ(dbs[i] != nullptr, i < c.held) << kMainFiles[i];
            if (dbs[i]) {
                EXPECT_TRUE(dbs[i]->IsOpen()) << kMainFiles[i];
            }
        }
        EXPECT_TRUE(fs::exists(d.path() / c.missing));
        // SQLite creates the file on opening but writes no page until something is stored, so the
        // length stays 0.
        EXPECT_EQ(fs::file_size(d.path() / c.missing), 0u);
        // The files after the failing one were never reached.
        for (int i = c.held; i < 3; ++i)
            for (const std::string& line : Schema(d.path() / kMainFiles[i]))
                EXPECT_EQ(line.rfind("index", 0), std::string::npos) << line;
    }
}

TEST_F(DataFiles, OpeningAgainDropsWhatTheFailureDidNotReach) {
    MakeAll();
    MainConnections c;
    c.Open(dir.path());
    // Linux lets a file be removed while it is open. The next Open finds no file under the name
    // and creates an empty one, which has no brain table to index.
    fs::remove(file(kLearnFileName));
    EXPECT_NE(MessageOf([&] { c.Open(dir.path()); }), "");
    ASSERT_NE(c.LearnDb, nullptr);
    // The first Open had filled this pointer. It must not go on holding a connection from the
    // earlier start once the new start has failed before reaching it.
    EXPECT_EQ(c.IndicationDb, nullptr);
}

TEST_F(DataFiles, MaintenanceAnalyzesCompactsAndCloses) {
    MakeAll();
    MainConnections c;
    c.Open(dir.path());
    // Stays valid past the maintenance, which closes the connections but keeps the objects.
    TSQLiteDatabase& learn = *c.LearnDb;
    learn.BeginTransaction();
    // The padding alone comes to 2000 times 31 bytes, 62,000 in all, so the delete below is sure
    // to free whole pages.
    for (int i = 0; i < 2000; ++i)
        learn.ExecSQL("INSERT INTO musi VALUES (?, 'padding padding padding padding');",
                      {SqlParam::Text(std::to_string(i) + "SI-")});
    learn.Commit();
    learn.ExecSQL("DELETE FROM musi WHERE c2 LIKE 'padding%';");
    // Free pages must exist beforehand, or the zero after the maintenance would say nothing about
    // VACUUM.
    ASSERT_NE(learn.GetTable("PRAGMA freelist_count;").FieldAsString(0), "0");

    c.RunMaintenance();
    // The pointers stay set after the maintenance; closed means IsOpen() is false, not that the
    // pointer is null.
    for (const auto* db : {c.MasterDb.get(), c.LearnDb.get(), c.IndicationDb.get()})
        EXPECT_FALSE(db->IsOpen());
    for (const char* name : kMainFiles)
        EXPECT_TRUE(HasStatistics(file(name))) << name;
    // A new connection is needed here, as the held one is closed by now.
    TSQLiteDatabase check(file(kLearnFileName).string());
    EXPECT_EQ(check.GetTable("PRAGMA freelist_count;").FieldAsString(0), "0");
    EXPECT_EQ(check.GetTable("SELECT c1 FROM musi;").FieldAsString(0), "620000001IY-");
}

TEST_F(DataFiles, MaintenanceStopsAtTheFirstFailure) {
    MakeAll();
    MainConnections c;
    c.Open(dir.path());
    // VACUUM cannot run inside a transaction, which gives a failure at the second of the three
    // files.
    c.LearnDb->BeginTransaction(); // left open, as after an earlier failure

    EXPECT_EQ(MessageOf([&] { c.RunMaintenance(); }),
              "Could not retrieve data \"VACUUM;\" : cannot VACUUM from within a transaction");
    // A failure leaves all the connections open, the finished master file included, so the caller
    // can still use or close them.
    for (const auto* db : {c.MasterDb.get(), c.LearnDb.get(), c.IndicationDb.get()})
        ASSERT_TRUE(db->IsOpen());
    // Asked through the held connections: LearnDb sees its own uncommitted work.
    EXPECT_TRUE(HasStatistics(*c.MasterDb));
    // This connection would see statistics it had written itself, committed or not. There are
    // none, so the failing VACUUM stopped the work on this file before any were made.
    EXPECT_FALSE(HasStatistics(*c.LearnDb));
    EXPECT_FALSE(HasStatistics(*c.IndicationDb));
}

TEST_F(DataFiles, MaintenanceSkipsConnectionsThatNeverOpened) {
    // With only the master file present, Open creates the learning file empty and fails there, so
    // the indication file is never opened.
    MakeFile(dir.path(), kMasterFileName);
    MainConnections c;
    EXPECT_NE(MessageOf([&] { c.Open(dir.path()); }), "");
    ASSERT_EQ(c.IndicationDb, nullptr);
    // Must pass over the null pointer, and also cope with the learning file, which is open but has
    // no tables.
    c.RunMaintenance();
    EXPECT_FALSE(c.MasterDb->IsOpen());
    EXPECT_FALSE(c.LearnDb->IsOpen());
    EXPECT_TRUE(HasStatistics(file(kMasterFileName)));
    // Asked of the file system, since opening a connection to look would itself create the file.
    EXPECT_FALSE(fs::exists(file(kIndicationFileName)));
}

TEST_F(DataFiles, MissingDataFileNamesTheFirstAbsentOne) {
    // The empty folder shows that analyzE3.dll is asked for first; the other rows leave out one
    // name at a time. An empty answer means that nothing required is missing.
    const struct {
        std::vector<const char*> present;
        const char* answer;
    } cases[] = {
        {{}, "analyzE3.dll"},
        {{"analyzE3.dll", "analyzE4.dll"}, "data.dll"},
        {{"analyzE3.dll", "data.dll"}, "analyzE4.dll"},
        {{"data.dll", "analyzE4.dll"}, "analyzE3.dll"},
        {{"analyzE3.dll", "data.dll", "analyzE4.dll"}, ""}, // AutoStudy.SQ3 is not required
        {{"ANALYZE3.DLL", "data.dll", "analyzE4.dll"}, "analyzE3.dll"}, // names are exact
    };
    for (const auto& c : cases) {
        TempDir d;
        // Empty files are enough: only the presence of the name counts here, not whether the file
        // is a database.
        for (const char* name : c.present)
            d.write(name, "");
        EXPECT_EQ(MissingDataFile(d.path()), c.answer);
    }
}

TEST(ProgramDirectory, HoldsTheRunningProgram) {
    const fs::path dir = ProgramDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    bool found = false;
    // The entry is recognized as the same file that /proc/self/exe links to, so the name of the
    // test program plays no part.
    for (const auto& entry : fs::directory_iterator(dir))
        found = found || fs::equivalent(entry.path(), "/proc/self/exe");
    EXPECT_TRUE(found) << dir;
}

} // namespace
