/*
 * Builds data sets from short texts in temporary folders, then opens the resulting database files
 * and compares their tables with what the text said. It also checks the error messages for
 * malformed text and the byte form of claim texts. Each test has folders of its own, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/MasterTables.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"
#include "support/TempDir.h"

namespace {

// A [name] line opens a table, and the rows below it belong to that table, their fields separated
// by "|". Tables left out here, such as sinryoukoui and Auto, are expected to exist but be empty.
const char* const kSet = R"(
# masters
[iyakuhin]
620000001 | ロキソニン錠６０ｍｇ
[syoubyoumei]
8830052 | 腰痛症
0012345 | \N
[brain]
620000001IY-8830052SY | ロキソニン錠６０ｍｇ | 腰痛症
[musi]
111000110SI- | 初診料
[spine]
620000001 | 腰痛症、関節リウマチ
[CountIY]
ロキソニン錠６０ｍｇ | 0
)";

// Returns the fields of the row the result stands on at first; later rows are ignored, so a query
// should pick out one row.
std::vector<std::string> Row(FileDatabase& db, const std::string& sql) {
    ResultTable t = db.GetTable(sql);
    std::vector<std::string> row;
    for (int c = 0; c < t.ColCount(); ++c)
        row.push_back(t.FieldAsString(c));
    return row;
}

// The modifier master is made only when the text gives it rows, as only an import makes it.
TEST(DataSet, TheModifierMasterOnlyWhenGiven) {
    TempDir dir;
    BuildDataSet(dir.path(), kSet);
    // kSet has no [syuusyokugo] section, so the table must be absent, not merely empty.
    EXPECT_FALSE(FileDatabase(dir.file(kMasterFileName)).HasRow(masters::kModifierTableExists));
    TempDir withModifiers;
    BuildDataSet(withModifiers.path(), "[syuusyokugo]\n8002 | の疑い\n");
    FileDatabase master(withModifiers.file(kMasterFileName));
    // The text gives two fields but the table has seven columns: the code lands in the third, the
    // name in the last, and BuildDataSet fills the others.
    EXPECT_EQ(Row(master, "SELECT * FROM syuusyokugo"),
              (std::vector<std::string>{"0", "Z", "8002", "", "", "3", "の疑い"}));
    EXPECT_TRUE(master.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'syuusyokugo_index';"));
}

TEST(DataSet, BuildsTheFourFilesInTheirShapes) {
    // Declared before the databases, so it is destroyed after them: the connections close before
    // the folder is removed.
    TempDir dir;
    BuildDataSet(dir.path(), kSet);
    FileDatabase master(dir.file(kMasterFileName));
    EXPECT_EQ(Row(master, "SELECT * FROM iyakuhin"),
              (std::vector<std::string>{"0", "Y", "620000001", "10", "ロキソニン錠６０ｍｇ", ""}));
    // Disease names stand in c6; the code column compares as a number, leading zeros or not.
    EXPECT_EQ(Row(master, "SELECT c2, c6 FROM syoubyoumei WHERE c3 = 8830052"),
              (std::vector<std::string>{"B", "腰痛症"}));
    EXPECT_EQ(master.GetTable("SELECT c6 FROM syoubyoumei WHERE c3 = ?", {SqlParam::Int(12345)})
                  .RowCount(),
              1);
    // The count is 0 because the table is there without rows; the text gave it none.
    EXPECT_EQ(master.GetTable("SELECT * FROM sinryoukoui").RowCount(), 0);

    FileDatabase learn(dir.file(kLearnFileName));
    EXPECT_EQ(
        Row(learn, "SELECT * FROM brain"),
        (std::vector<std::string>{"620000001IY-8830052SY", "ロキソニン錠６０ｍｇ", "腰痛症"}));
    EXPECT_EQ(Row(learn, "SELECT * FROM musi"),
              (std::vector<std::string>{"111000110SI-", "初診料"}));

    FileDatabase indication(dir.file(kIndicationFileName));
    EXPECT_EQ(Row(indication, "SELECT kounou FROM spine WHERE IyakuhinCode = 620000001"),
              std::vector<std::string>{"腰痛症、関節リウマチ"});

    FileDatabase autoStudy(dir.file(kAutoStudyFileName));
    EXPECT_EQ(autoStudy.GetTable("SELECT * FROM Auto").RowCount(), 0);
    // The text's "0" must be stored as a number, not as text.
    EXPECT_EQ(Row(autoStudy, "SELECT typeof(c2) FROM CountIY"),
              std::vector<std::string>{"integer"});
}

TEST(DataSet, MalformedTextNamesTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"[brain]\nkey | only two", "data set line 2: brain takes 3 fields, not 2"},
        {"[Auto]\nk | a | b | 1 | 2", "data set line 2: Auto takes 4 or 6 fields, not 5"},
        {"[nosuch]", "data set line 1: unknown table nosuch"},
        {"\n620000001 | x", "data set line 2: a row before any [table]"},
    };
    for (const auto& [text, message] : cases) {
        TempDir dir;
        try {
            BuildDataSet(dir.path(), text);
            // Reached only if the malformed text was accepted. ADD_FAILURE records that without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << text;
        } catch (const DataSetError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(DataSet, ClaimBytesAreShiftJisWithCrLf) {
    // "あ" is three bytes in UTF-8 but two in Shift_JIS, 82 A0, and each LF becomes CR LF.
    EXPECT_EQ(ClaimBytes("RE,1,あ\nGO\n"), "RE,1,\x82\xA0\r\nGO\r\n");
}

} // namespace
