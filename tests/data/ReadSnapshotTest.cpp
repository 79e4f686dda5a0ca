#include <gtest/gtest.h>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/ReadSnapshot.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "support/TempDir.h"

namespace {

std::string Links(FileDatabase& db) {
    return db.FirstField("SELECT count(*) FROM brain;").value_or("");
}

// Reads that belong together see one moment of a file: another program's commit waits until
// they end (here beyond the tests' short wait, so it fails as busy), and goes through after.
TEST(ReadSnapshotOfAFile, AnotherProgramsCommitWaitsUntilTheReadsEnd) {
    TempDir dir;
    InitDataFiles(dir.path(), {kLearnFileName});
    FileDatabase reader(dir.file(kLearnFileName)), writer(dir.file(kLearnFileName));
    const char* insert = "INSERT INTO brain VALUES ('k', 'item', 'disease');";
    {
        ReadSnapshot snapshot(reader);
        EXPECT_EQ(Links(reader), "0");
        writer.BeginTransaction();
        writer.ExecSQL(insert);
        try {
            writer.Commit();
            ADD_FAILURE() << "a commit went through between two reads of one snapshot";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.InUse()) << e.what();
        }
        writer.Rollback();
        EXPECT_EQ(Links(reader), "0");
        snapshot.End();
    }
    writer.BeginTransaction();
    writer.ExecSQL(insert);
    writer.Commit();
    EXPECT_EQ(Links(reader), "1");
    // Gone without End, it is rolled back and holds nothing.
    {
        ReadSnapshot left(reader);
        EXPECT_EQ(Links(reader), "1");
    }
    writer.BeginTransaction();
    writer.ExecSQL(insert);
    writer.Commit();
    EXPECT_EQ(Links(reader), "2");
}

} // namespace
