/*
 * Checks how a data folder is made, inspected, chosen and filled with exemptions. The tests that
 * need data files create them in a temporary folder with InitDataDir, which makes empty files, or
 * with BuildDataSet, which takes rows from a short text. They then damage, lock or fill those
 * files through a plain stream or a FileDatabase, call the function under test, and compare its
 * answer, the files left behind or the message for the user. Where a test writes through a
 * FileDatabase and then hands the folder on, an inner block usually closes the database first;
 * only the test of a file in use keeps one open on purpose.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/DataFiles.h"
#include "data/DataFolder.h"
#include "data/DataSetup.h"
#include "data/MasterImport.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"
#include "learning/ExemptionGroups.h"
#include "support/Corpus.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

using Rows = std::vector<std::string>;

// Answers one "type name" entry for each object in the schema. Sorting by name rather than by
// creation puts an index next to its table, which is the order the expected lists are written in.
Rows Tables(const std::filesystem::path& file) {
    FileDatabase db(file.string());
    ResultTable t = db.GetTable("SELECT type || ' ' || name FROM sqlite_master ORDER BY name;");
    Rows rows;
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        rows.push_back(t.FieldAsString(0));
    return rows;
}

// The folder "data" inside the temporary one is not made by the test, so InitDataDir has to create
// it as well as the files.
TEST(DataSetup, InitMakesWhatIsMissingAndTouchesNothingElse) {
    const TempDir dir;
    const auto data = dir.path() / "data";
    // The answer has one entry for each file made, naming only the tables that file cannot do
    // without. That is why musi_group and Months are absent here although they turn up in the
    // files below.
    EXPECT_EQ(
        InitDataDir(data),
        (Rows{"analyzE3.dll: iyakuhin, sinryoukoui, syoubyoumei, tokuteikizai",
              "data.dll: brain, musi", "analyzE4.dll: spine", "AutoStudy.SQ3: Auto, CountIY"}));
    // musi_group too, though a data.dll without it stays usable (files made before groups).
    EXPECT_EQ(Tables(data / kLearnFileName), (Rows{"table brain", "index brain_index", "table musi",
                                                   "table musi_group", "index musi_index"}));
    // Months too, though a statistics file without it stays usable (files made before it).
    EXPECT_EQ(Tables(data / kAutoStudyFileName),
              (Rows{"table Auto", "index Auto_c2", "index Auto_c3", "table CountIY",
                    "index CountIY_c1", "table Months"}));
    {
        FileDatabase masters((data / kMasterFileName).string());
        // The official column order, c3 an integer: the procedure master has 150 columns.
        EXPECT_EQ(masters.GetTable("PRAGMA table_info(sinryoukoui);").RowCount(), 150);
        ResultTable c3 = masters.GetTable("SELECT type FROM pragma_table_info('iyakuhin') "
                                          "WHERE name = 'c3';");
        EXPECT_EQ(c3.FieldAsString(0), "INTEGER");
    }
    // Tables without a single row are enough to pass: the check asks for the tables, not for
    // content.
    EXPECT_TRUE(CheckDataFiles(data).empty());

    // A file that is there stays as it is, whatever it holds.
    std::filesystem::remove(data / kLearnFileName);
    // One file is now gone and another is spoiled, so a single call shows both halves of the rule:
    // the first is made again, the second is left alone and not reported.
    std::ofstream(data / kIndicationFileName, std::ios::trunc) << "not a database";
    EXPECT_EQ(InitDataDir(data), Rows{"data.dll: brain, musi"});
    std::ifstream in(data / kIndicationFileName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
    // Nothing is missing any more, so the answer is empty, even though the indication file is
    // still no database.
    EXPECT_TRUE(InitDataDir(data).empty());
    EXPECT_FALSE(std::filesystem::exists(data / "data.dll.part"));
}

// A file keeps the statements that made its tables and indexes, as written: a new file's schema
// reads exactly as that of a file an earlier version made (the masters' wide tables aside).
TEST(DataSetup, NewFilesHoldTheStatementsOfFilesMadeBefore) {
    const TempDir dir;
    InitDataDir(dir.path());
    // Rows come in the order of creation, so the order of the statements is tested too. The
    // pattern drops tables that begin with c1 TEXT, c2 TEXT, c3 INTEGER and have more columns,
    // which are the masters. Auto stays because its c3 is TEXT, and brain for the same reason.
    const auto schema = [&](const char* file) {
        FileDatabase db((dir.path() / file).string());
        ResultTable t = db.GetTable("SELECT sql FROM sqlite_master WHERE sql NOT LIKE "
                                    "'CREATE TABLE % (c1 TEXT, c2 TEXT, c3 INTEGER, %' "
                                    "ORDER BY rowid;");
        Rows rows;
        for (; !t.Eof(); t.Next())
            rows.push_back(t.FieldAsString(0));
        return rows;
    };
    // The comparison is of text, so even the lower-case "on" counts. musi_group stands after the
    // indexes because it is created after them.
    EXPECT_EQ(
        schema(kLearnFileName),
        (Rows{"CREATE TABLE brain (c1 TEXT, c2 TEXT, c3 TEXT)",
              "CREATE TABLE musi (c1 TEXT, c2 TEXT)", "CREATE INDEX brain_index on brain (c1)",
              "CREATE INDEX musi_index on musi (c1)",
              "CREATE TABLE musi_group (c1 TEXT, c2 TEXT, c3 TEXT)"}));
    EXPECT_EQ(
        schema(kAutoStudyFileName),
        (Rows{"CREATE TABLE Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER, c5 INTEGER, c6 "
              "INTEGER)",
              "CREATE TABLE CountIY (c1 TEXT, c2 INTEGER)", "CREATE INDEX Auto_c2 ON Auto (c2)",
              "CREATE INDEX Auto_c3 ON Auto (c3, c4)", "CREATE INDEX CountIY_c1 ON CountIY (c1)",
              "CREATE TABLE Months (c1 TEXT, c2 TEXT, c3 TEXT)"}));
    // Table and index spell the column differently. SQLite ignores case in column names but keeps
    // the statement as written, so making the two alike would fail here.
    EXPECT_EQ(schema(kIndicationFileName),
              (Rows{"CREATE TABLE spine (IyakuhinCode INTEGER, kounou TEXT)",
                    "CREATE INDEX spine_index on spine (iyakuhincode)"}));
    EXPECT_EQ(schema(kMasterFileName),
              (Rows{"CREATE INDEX iyakuhin_index on iyakuhin (c3)",
                    "CREATE INDEX sinryoukoui_index on sinryoukoui (c3)",
                    "CREATE INDEX syoubyoumei_index on syoubyoumei (c3)",
                    "CREATE INDEX tokuteikizai_index on tokuteikizai (c3)"}));
}

// With a server, the learned data and the statistics are its tables: the folder is asked for the
// masters and the indications alone.
TEST(DataSetup, AServerHoldsTheLearnedDataAndTheStatisticsInsteadOfTheFolder) {
    const std::vector<std::string> all = {kMasterFileName, kLearnFileName, kIndicationFileName,
                                          kAutoStudyFileName};
    EXPECT_EQ(FolderFiles(DataPlace("d"), all), all);
    // The server address takes two files off the list; the remaining two keep the order in which
    // they were asked for.
    EXPECT_EQ(FolderFiles(DataPlace("d", "postgresql://u@h/db"), all),
              (Rows{kMasterFileName, kIndicationFileName}));
    EXPECT_EQ(ServerHeldFiles(), (Rows{kLearnFileName, kAutoStudyFileName}));
}

// Three files are broken in three ways: one empty, one a sound database without its table, one no
// database at all. The master file is left whole, so three problems are expected, not four.
TEST(DataSetup, FilesWithoutTheirTablesAreNamedWithTheWayOut) {
    const TempDir dir;
    BuildDataSet(dir.path(), "");
    // SQLite opens a file of 0 bytes as a database without tables, so the problem reported is a
    // missing table, not an unreadable file.
    std::ofstream(dir.path() / kLearnFileName, std::ios::trunc); // 0 bytes
    {
        FileDatabase other((dir.path() / kIndicationFileName).string());
        other.ExecSQL("DROP TABLE spine;");
        other.ExecSQL("CREATE TABLE something (x);");
    }
    // Longer than the 100 bytes of a SQLite header and with the wrong content, so SQLite itself
    // refuses it.
    std::ofstream(dir.path() / kAutoStudyFileName, std::ios::trunc) << std::string(200, 'x');
    const std::vector<DataFileProblem> problems = CheckDataFiles(dir.path());
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].file, "data.dll");
    EXPECT_EQ(problems[0].table, "brain");
    EXPECT_EQ(DescribeProblem(dir.path(), problems[0]),
              (dir.path() / "data.dll").string() +
                  ": the table brain is missing; it is no data file of this program: move it "
                  "away, then \"sorinel-cli init\" makes an empty one");
    // The remedy differs from the one above: an import can make the spine table in place, so
    // nothing has to be moved away.
    EXPECT_EQ(DescribeProblem(dir.path(), problems[1]),
              (dir.path() / "analyzE4.dll").string() +
                  ": the table spine is missing; \"sorinel-cli import-indications FILE\" makes "
                  "the table");
    EXPECT_EQ(problems[2].file, "AutoStudy.SQ3");
    EXPECT_NE(problems[2].reason.find("file is not a database"), std::string::npos);
    // Checking wrote nothing: the empty file is still empty.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / kLearnFileName), 0u);
}

// A file another program holds beyond the busy timeout is in use, nothing else: the clerk is
// told to try again, never to move away what the clinic taught.
TEST(DataSetup, AFileInUseIsNeverCalledForeign) {
    const TempDir dir;
    BuildDataSet(dir.path(), "[musi]\n111000110SI- | 初診料\n");
    // Has to stay open to the end of the test: closing it would release the lock, and the checks
    // below would find a healthy file.
    FileDatabase holder((dir.path() / kLearnFileName).string());
    // In this mode the lock of the first write is kept after its commit: nobody else reads.
    holder.GetTable("PRAGMA locking_mode = EXCLUSIVE;");
    holder.ExecSQL("INSERT INTO musi VALUES ('x', 'y');");
    const std::vector<DataFileProblem> problems = CheckDataFiles(dir.path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].inUse);
    const std::string text = DescribeProblem(dir.path(), problems[0]);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the path and the reason.
    EXPECT_EQ(
        text.rfind((dir.path() / kLearnFileName).string() + ": it is in use by another program (",
                   0),
        0u)
        << text;
    EXPECT_NE(text.find("try again"), std::string::npos) << text;
    EXPECT_EQ(text.find("move it away"), std::string::npos) << text;
    // A file in use still cannot serve: the call throws instead of going on without it.
    EXPECT_THROW(RequireDataFiles(dir.path(), {kLearnFileName}), DataFolderError);
}

TEST(DataSetup, InspectingAFolderNamesWhatIsMissingAndWhatCannotServe) {
    const TempDir dir;
    // Both files are missing and are listed in the order asked for; the message then speaks of the
    // first alone.
    FolderProblems p = InspectDataFolder(dir.path(), {kMasterFileName, kLearnFileName});
    EXPECT_EQ(p.missing, (std::vector<std::string>{kMasterFileName, kLearnFileName}));
    EXPECT_EQ(DescribeFirst(dir.path(), p), MissingFileMessage(dir.path(), kMasterFileName));
    InitDataDir(dir.path());
    // Where file names are case-sensitive this is a second file beside analyzE3.dll, and it must
    // not show up as a problem.
    std::ofstream(dir.path() / "ANALYZE3.DLL") << "names are exact";
    EXPECT_TRUE(InspectDataFolder(dir.path(), {kMasterFileName, kLearnFileName}).empty());
    // The file exists but cannot be read as a database: it moves from missing to unusable, and
    // inUse stays false because no one holds it.
    std::ofstream(dir.path() / kLearnFileName, std::ios::trunc) << std::string(200, 'x');
    p = InspectDataFolder(dir.path(), {kMasterFileName, kLearnFileName});
    EXPECT_TRUE(p.missing.empty());
    ASSERT_EQ(p.unusable.size(), 1u);
    EXPECT_EQ(p.unusable[0].file, kLearnFileName);
    EXPECT_FALSE(p.unusable[0].inUse);
    // Only the files asked for are looked at.
    EXPECT_TRUE(InspectDataFolder(dir.path(), {kMasterFileName}).empty());
}

TEST(DataSetup, TheDataFolderIsChosenInOrder) {
    const TempDir dir;
    const auto withFiles = dir.path() / "portable";
    std::filesystem::create_directories(withFiles);
    // An empty file is enough: the choice depends on a data file being there, not on what it
    // holds.
    std::ofstream(withFiles / kLearnFileName);
    const auto empty = dir.path() / "empty";
    std::filesystem::create_directories(empty);
    const std::filesystem::path user = "/home/someone/.local/share/sorinel";
    // Whether a folder is writable is passed in as a function, so the result does not depend on
    // the account that runs the tests.
    const auto yes = [](const std::filesystem::path&) { return true; };
    const auto no = [](const std::filesystem::path&) { return false; };
    // Each case removes the reason that decided the one before. A given folder wins over a program
    // folder that has files; those files win even when the folder is read-only; without files,
    // being writable decides. The last case is the exception: /usr/bin is refused although it is
    // reported as writable.
    const struct {
        const char* what;
        std::optional<std::filesystem::path> given;
        std::filesystem::path program;
        std::function<bool(const std::filesystem::path&)> writable;
        std::filesystem::path chosen;
    } cases[] = {
        {"given", dir.path() / "given", withFiles, yes, dir.path() / "given"},
        {"the program's folder holds a data file", std::nullopt, withFiles, no, withFiles},
        {"the program's folder is writable", std::nullopt, empty, yes, empty},
        {"read-only: the user's folder", std::nullopt, empty, no, user},
        {"installed: the user's folder, even for root", std::nullopt, "/usr/bin", yes, user},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDataDir(c.given, c.program, user, c.writable), c.chosen) << c.what;
}

TEST(DataSetup, TheUsersFolderFollowsXdg) {
    const char* home = std::getenv("HOME"); // the test process's own
    ASSERT_NE(home, nullptr);
    const std::filesystem::path byHome = std::filesystem::path(home) / ".local/share/sorinel";
    // A relative XDG_DATA_HOME is treated as if it were unset, as the XDG rules ask, so both of
    // those cases fall back to the home folder.
    const std::pair<std::optional<std::string>, std::filesystem::path> cases[] = {
        {"/srv/xdg-data", "/srv/xdg-data/sorinel"},
        {"relative/ignored", byHome},
        {std::nullopt, byHome},
    };
    for (const auto& [xdg, folder] : cases) {
        const ScopedEnv data("XDG_DATA_HOME", xdg);
        EXPECT_EQ(UserDataDir(), folder) << xdg.value_or("unset");
    }
}

TEST(DataSetup, BasicFeesAreExemptedOnceEach) {
    const TempDir dir;
    InitDataDir(dir.path());
    {
        FileDatabase masters((dir.path() / kMasterFileName).string());
        // Two of the three procedures have section A in c85, and one of those, 112007410, is put
        // into musi beforehand. The first call therefore adds 2 - 1 = 1 row, and the second adds
        // none.
        masters.ExecSQL(
            "INSERT INTO sinryoukoui (c1, c2, c3, c5, c85) VALUES "
            "('0', 'S', 111000110, '初診料', 'A'), ('0', 'S', 112007410, '再診料', 'A'), "
            "('0', 'S', 113001810, '特定疾患療養管理料', 'B');");
        FileDatabase learn((dir.path() / kLearnFileName).string());
        learn.ExecSQL("INSERT INTO musi VALUES ('112007410SI-', '再診料');");
    }
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "basic-fees"), 1);
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "basic-fees"), 0);
    FileDatabase learn((dir.path() / kLearnFileName).string());
    ResultTable t = learn.GetTable("SELECT c1 || '|' || c2 FROM musi ORDER BY rowid;");
    Rows rows;
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        rows.push_back(t.FieldAsString(0));
    // In rowid order the row that was already there comes first, unchanged and not doubled; the
    // added one follows, its key being the code with "SI-" behind it.
    EXPECT_EQ(rows, (Rows{"112007410SI-|再診料", "111000110SI-|初診料"}));
}

TEST(DataSetup, BasicFeesOfTheRealProcedureMaster) {
    const std::filesystem::path master =
        std::filesystem::path(SORINEL_CORPUS_DIR) / "masters" / "s_ALL20240531.csv";
    SKIP_WITHOUT_CORPUS(master);
    const TempDir dir;
    InitDataDir(dir.path());
    ImportProgress progress;
    ImportMasters(dir.path(), {master}, MasterFileMode::Detect, progress);
    // The number belongs to this one master file; another edition would need its own.
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "basic-fees"), 2142);
    FileDatabase learn((dir.path() / kLearnFileName).string());
    const auto exempt = [&](const std::string& key) {
        return learn.HasRow("SELECT 1 FROM musi WHERE c1 = ?;", {SqlParam::Text(key)});
    };
    EXPECT_TRUE(exempt("111000110SI-"));  // 初診料
    EXPECT_TRUE(exempt("112007410SI-"));  // 再診料
    EXPECT_FALSE(exempt("113001810SI-")); // 特定疾患療養管理料（診療所）, section B
    EXPECT_EQ(learn.GetTable("SELECT c2 FROM musi WHERE c1 = '111000110SI-';").FieldAsString(0),
              "初診料");
}

TEST(DataSetup, BasicFeesNeedTheOfficialProcedureMaster) {
    const TempDir dir;
    // The table exists but ends long before c85. The call has to fail and name the column, since
    // an answer of 0 would look as if everything were already exempted.
    BuildDataSet(dir.path(), "[sinryoukoui]\n111000110 | 初診料\n"); // six columns only
    try {
        ApplyExemptionGroup(dir.path(), "basic-fees");
        ADD_FAILURE() << "no section column, yet it ran";
    } catch (const std::runtime_error& e) {
        // Any runtime_error would land here, so the text is checked to make sure that the missing
        // column was the cause.
        EXPECT_NE(std::string(e.what()).find("no column c85"), std::string::npos) << e.what();
    }
}

} // namespace
