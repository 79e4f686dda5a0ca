/*
 * Checks the import of code master files, from splitting a line and parsing a code up to the
 * tables left in the database. A test builds rows as UTF-8 text, writes them to a temporary
 * folder, mostly as CP932, and imports them; column 2 of the rows picks the table, and the change
 * kinds in column 1 decide between replacing the table and updating it by code. Results are read
 * back through a new database handle and compared with the returned counts, the progress log or
 * the error message. The failure tests import a good file first and expect its rows unchanged, or
 * expect that no master file was made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/MasterImport.h"
#include "data/MasterTables.h"
#include "data/Session.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"
#include "support/ProgressLog.h"
#include "support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// A master row of eight quoted fields, name in column 5 (column 6 as well, for diseases);
// `extra` fills column 8 so a test can see which columns an update touched.
std::string MasterRow(const std::string& change, const std::string& kind, const std::string& code,
                      const std::string& name, const std::string& extra = "x") {
    // The values go between the quotes as they are, so a caller that wants a quote inside a name
    // has to pass it doubled.
    return "\"" + change + "\",\"" + kind + "\",\"" + code + "\",\"4\",\"" + name + "\",\"" + name +
           "\",\"7\",\"" + extra + "\"";
}

// The official files' form: CP932, CR LF.
std::string Cp932(const Lines& utf8Lines) {
    // An empty string becomes a blank line and an empty list an empty file; the tests for files
    // without rows rely on both.
    std::string bytes;
    for (const std::string& l : utf8Lines)
        bytes += Utf8ToSjis(l) + "\r\n";
    return bytes;
}

class MasterImport : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Lines& lines) {
        return dir_.write(name, Cp932(lines));
    }

    std::vector<ImportCounts> Import(const std::vector<std::string>& files,
                                     MasterFileMode mode = MasterFileMode::Detect) {
        std::vector<std::filesystem::path> paths(files.begin(), files.end());
        return ImportMasters(dir_.path(), paths, mode, progress_);
    }

    // Inside the fixture this method hides the exception type of the same name, hence
    // ::ImportError in the catch. An import that succeeds gives "", which no expected message
    // matches.
    std::string ImportError(const std::vector<std::string>& files,
                            MasterFileMode mode = MasterFileMode::Detect) {
        try {
            Import(files, mode);
        } catch (const ::ImportError& e) {
            return e.what();
        }
        return "";
    }

    // Every row, ordered by code, the eight columns the test files fill joined by "|" (a
    // table made by the import has all the columns of the official file).
    Lines Dump(const std::string& table) {
        FileDatabase db(dir_.file(kMasterFileName));
        // rowid settles the order of rows that share a code, so a code stored twice would show up
        // as two lines in a stable order.
        ResultTable t = db.GetTable("SELECT c1, c2, c3, c4, c5, c6, c7, c8 FROM " + table +
                                    " ORDER BY c3, rowid;");
        Lines rows;
        for (; !t.Eof(); t.Next()) {
            std::string row;
            for (int c = 0; c < t.ColCount(); ++c)
                row += (c ? "|" : "") + t.FieldAsString(c);
            rows.push_back(row);
        }
        return rows;
    }

    TempDir dir_;
    ProgressLog progress_;
};

std::string Summary(const ImportCounts& n) { return FormatCounts(n); }

TEST(MasterCsv, SplitsQuotedAndBareFields) {
    // A doubled quote inside quotes stands for one quote, and a comma there is text. A trailing
    // comma opens one more, empty field, so 1,,"x", has four. Refused below are a quote left open,
    // text after a closing quote and a quote inside a bare field.
    struct Case {
        std::string line;
        Lines fields;
    } cases[] = {
        {R"("0","Y","610406079")", {"0", "Y", "610406079"}},
        {R"("a ""b"", c","")", {"a \"b\", c", ""}},
        {R"(1,,"x",)", {"1", "", "x", ""}},
        {R"("")", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;

    for (const char* bad : {R"("0","Y)", R"("0"x,"Y")", R"(0,a"b)"})
        EXPECT_THROW(SplitCsvLine(bad), std::invalid_argument) << bad;
}

TEST(MasterCsv, CodesAreTheValueOfTheirDigits) {
    // The length limit applies after the leading zeros are dropped: 111000110 behind 21 zeros
    // passes, and so do 18 nines, while 19 digits are refused even though this value would fit in
    // 64 bits. Sign, space and letter are refused too, as is an empty code.
    EXPECT_EQ(ParseCode("0000999"), 999);
    EXPECT_EQ(ParseCode("000000000000000000000111000110"), 111000110);
    EXPECT_EQ(ParseCode("999999999999999999"), 999999999999999999);
    for (const char* bad : {"", "62000000A", " 999", "-1", "1234567890123456789"})
        EXPECT_THROW(ParseCode(bad), std::invalid_argument) << bad;
}

TEST_F(MasterImport, FullFileCreatesTheTableWithTextNamesAndANumericCode) {
    const std::string name = "ガスター散２％, \"特\"";
    // The doubled quotes here must come back as the single ones in `name`. One row of kind 0 is
    // enough for the file to count as full, although the other row has kind 3.
    const Lines rows = {
        MasterRow("0", "Y", "610406079", "ガスター散２％, \"\"特\"\""),
        MasterRow("3", "Y", "620000001", "ロキソニン錠６０ｍｇ"),
    };
    const std::string y = Write("drugs.csv", rows);
    const auto counts = Import({y});
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Summary(counts[0]),
              "iyakuhin (drugs): before 0, inserted 2, updated 0, deleted 0, after 2");

    FileDatabase db(dir_.file(kMasterFileName));
    ResultTable info = db.GetTable("PRAGMA table_info(iyakuhin);");
    EXPECT_EQ(info.RowCount(), 40); // the official drug master's columns
    // The import made the other files of the folder too.
    for (const char* made : {kLearnFileName, kIndicationFileName, kAutoStudyFileName})
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / made)) << made;
    EXPECT_NE(progress_.str().find("made data.dll: brain, musi\n"), std::string::npos)
        << progress_.str();
    // The code is bound as an integer and must be stored as one, while column 7 has to stay text
    // although its value, 7, looks like a number.
    ResultTable row = db.GetTable("SELECT c3, c5, typeof(c3), typeof(c7) FROM iyakuhin "
                                  "WHERE c3 = ? LIMIT 1;",
                                  {SqlParam::Int(610406079)});
    ASSERT_EQ(row.RowCount(), 1);
    EXPECT_EQ(row.FieldAsString(1), name);
    EXPECT_EQ(row.FieldAsString(2), "integer");
    EXPECT_EQ(row.FieldAsString(3), "text");
    // Back to the bytes of the file.
    EXPECT_EQ(Utf8ToSjis(row.FieldAsString(1)), Utf8ToSjis(name));
    EXPECT_TRUE(db.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'iyakuhin_index';"));
}

TEST_F(MasterImport, LeadingZerosCarryNoWeightOnEitherSide) {
    const std::string b = Write("b.txt", {MasterRow("0", "B", "0000999", "未コード化傷病名")});
    Import({b});
    FileDatabase db(dir_.file(kMasterFileName));
    // The file gives the code as 0000999 and the table holds the number 999, so each way of
    // padding the lookup finds the same row.
    for (std::int64_t code : {ParseCode("999"), ParseCode("0000999"), ParseCode("000000000999")}) {
        ResultTable t =
            db.GetTable("SELECT c6 FROM syoubyoumei WHERE c3 = ? LIMIT 1;", {SqlParam::Int(code)});
        ASSERT_EQ(t.RowCount(), 1);
        EXPECT_EQ(t.FieldAsString(0), "未コード化傷病名");
    }
}

TEST_F(MasterImport, LfLinesUtf8TextAndTheEndByteReadAlike) {
    // The end byte 0x1A stands alone after the last line feed and must not be taken for a third
    // row.
    const std::string utf8 = MasterRow("0", "T", "700010000", "半切") + "\n" +
                             MasterRow("0", "T", "700020000", "大角") + "\n\x1A";
    Import({dir_.write("t.csv", utf8)});
    EXPECT_EQ(Dump("tokuteikizai"),
              (Lines{"0|T|700010000|4|半切|半切|7|x", "0|T|700020000|4|大角|大角|7|x"}));
    // One character outside the BMP (𠮷) leaves a UTF-8 file UTF-8.
    const std::string astral = MasterRow("0", "T", "700030000", "\xF0\xA0\xAE\xB7野式") + "\n";
    // This is a full file again, so the two rows from before are gone from the dump.
    Import({dir_.write("t2.csv", astral)});
    EXPECT_EQ(Dump("tokuteikizai"),
              (Lines{"0|T|700030000|4|\xF0\xA0\xAE\xB7野式|\xF0\xA0\xAE\xB7野式|7|x"}));
}

TEST_F(MasterImport, FullFileReplacesTheWholeTable) {
    Import({Write("y1.csv", {MasterRow("0", "Y", "1", "旧一"), MasterRow("0", "Y", "2", "旧二")})});
    const auto counts = Import(
        {Write("y2.csv", {MasterRow("0", "Y", "2", "新二"), MasterRow("5", "Y", "3", "新三")})});
    // Codes {1, 2} become {2, 3}: 3 counts as inserted, 2 as updated, 1 as deleted. The kind 5 of
    // code 3 does not make it a partial change, because the 0 in the other row makes the file full
    // and its rows are stored whole.
    EXPECT_EQ(Summary(counts[0]),
              "iyakuhin (drugs): before 2, inserted 1, updated 1, deleted 1, after 2");
    EXPECT_EQ(Dump("iyakuhin"), (Lines{"0|Y|2|4|新二|新二|7|x", "5|Y|3|4|新三|新三|7|x"}));
}

TEST_F(MasterImport, UpdateFileAppliesEachChangeKindByCode) {
    const Lines all = {
        MasterRow("0", "S", "1", "消える"),       MasterRow("0", "S", "2", "置き換わる"),
        MasterRow("0", "S", "3", "名前が変わる"), MasterRow("0", "S", "4", "廃止される"),
        MasterRow("0", "S", "5", "そのまま"),
    };
    // clang-format off
    const Lines diff = {
        MasterRow("1", "S", "1", ""),                      // deleted
        MasterRow("2", "S", "2", "復活", "y"),             // revived, replaces the row
        R"("5","S","3","","変わった","","","")",           // changed: only column 5
        R"("9","S","4","","","","","20240601")",           // abolished: kept, date filled
        MasterRow("3", "S", "6", "新規"),                  // new
        MasterRow("2", "S", "7", "復活して新規"),          // revived, not there before
        R"("5","S","8","","どこにもない","","","")",       // changed, unknown code
        MasterRow("1", "S", "9", ""),                      // deleted, unknown code
    };
    // clang-format on
    Import({Write("s_all.csv", all)});
    const auto counts = Import({Write("s_diff.csv", diff)});
    ASSERT_EQ(counts.size(), 1u);
    // Inserted are 6 and 7, updated 2, 3 and 4, deleted 1, so 5 + 2 - 1 leaves 6. Only the change
    // to unknown code 8 counts as not found; deleting unknown code 9 is no error and appears in no
    // count.
    EXPECT_EQ(Summary(counts[0]), "sinryoukoui (procedures): before 5, inserted 2, updated 3, "
                                  "deleted 1, after 6, not found 1");
    // Column 1 takes the kind of the row that last touched the record, while 5 keeps its 0. Code 2
    // was replaced whole, so its column 8 is y; code 3 has only its column 5 renamed and keeps the
    // old name in column 6.
    const Lines after = {
        "2|S|2|4|復活|復活|7|y",
        "5|S|3|4|変わった|名前が変わる|7|x",
        "9|S|4|4|廃止される|廃止される|7|20240601",
        "0|S|5|4|そのまま|そのまま|7|x",
        "3|S|6|4|新規|新規|7|x",
        "2|S|7|4|復活して新規|復活して新規|7|x",
    };
    EXPECT_EQ(Dump("sinryoukoui"), after);
    EXPECT_NE(progress_.str().find("s_diff.csv: procedures (sinryoukoui), update, 8 rows"),
              std::string::npos)
        << progress_.str();
}

// Whoever shows the progress hears every file read before any is written, then the rows of
// every file counted against the rows of all of them.
TEST_F(MasterImport, ProgressCountsTheRowsOfEveryFileAgainstAllOfThem) {
    const std::string y =
        Write("y.csv", {MasterRow("0", "Y", "1", "一"), MasterRow("0", "Y", "2", "二")});
    const std::string s = Write("s.csv", {MasterRow("0", "S", "3", "三")});
    Import({y, s});
    const std::string log = progress_.str();
    // The first "made" comes from creating the folder's files, so the text before it is the
    // reading phase alone: both files must have been read and summed up by then.
    EXPECT_EQ(log.substr(0, log.find("made")),
              "reading y.csv 1/2\n" + y + ": drugs (iyakuhin), full, 2 rows, 8 columns\n" +
                  "reading s.csv 2/2\n" + s +
                  ": procedures (sinryoukoui), full, 1 rows, 8 columns\n");
    EXPECT_NE(log.find("writing y.csv 1/2\nwritten y.csv\nwriting s.csv 2/2\nwritten s.csv\n"),
              std::string::npos)
        << log;
    using Done = std::vector<std::pair<std::size_t, std::size_t>>;
    // The count runs on from the first file to the second: two drug rows, then one procedure, out
    // of three.
    EXPECT_EQ(progress_.rows, (Done{{1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(MasterImport, TheModeCanBeForced) {
    Import({Write("y.csv", {MasterRow("0", "Y", "1", "一"), MasterRow("0", "Y", "2", "二")})});
    // Kind 0 would make it full; as an update the other rows stay.
    Import({Write("u.csv", {MasterRow("0", "Y", "2", "二'")})}, MasterFileMode::Update);
    // Code 2 was replaced and code 1 stayed. Taken as a full file, the single row would have left
    // a table of one.
    EXPECT_EQ(Dump("iyakuhin").size(), 2u);
    // No kind 0 would make it an update; as a full file it replaces.
    Import({Write("f.csv", {MasterRow("3", "Y", "5", "五")})}, MasterFileMode::Full);
    EXPECT_EQ(Dump("iyakuhin"), (Lines{"3|Y|5|4|五|五|7|x"}));
}

TEST_F(MasterImport, SeveralFilesFillTheirOwnTablesWhateverTheirNames) {
    // The names mislead on purpose: the first file holds diseases (B) under a name that speaks of
    // drugs. Column 2 alone has to pick the table.
    const auto counts = Import({
        Write("y_looks_like_drugs.csv", {MasterRow("0", "B", "8830052", "腰痛症")}),
        Write("anything.txt", {MasterRow("0", "S", "111000110", "初診料")}),
        Write("b_more.csv", {MasterRow("3", "B", "8840107", "頭痛")}),
    });
    // Three files give two entries, one for each table, in the order in which the tables first
    // come up. The third file adds its row to the first entry.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(Summary(counts[0]),
              "syoubyoumei (disease names): before 0, inserted 2, updated 0, deleted 0, after 2");
    EXPECT_EQ(Summary(counts[1]),
              "sinryoukoui (procedures): before 0, inserted 1, updated 0, deleted 0, after 1");
    EXPECT_EQ(Dump("syoubyoumei").size(), 2u);
}

// The official modifier master: 19 columns, the name in column 7.
std::string ModifierRow(const std::string& change, const std::string& code,
                        const std::string& name) {
    // Only the change kind, the code and the name vary. Column 10 has the same text in each row,
    // so a test can tell whether a later change left it alone.
    return "\"" + change + "\",\"Z\",\"" + code + "\",\"\",\"\",\"3\",\"" + name +
           "\",\"\",\"5\",\"ノウタガイ\",\"\",\"0\",\"0\",\"\",\"\",\"99999999\","
           "\"27000001\",\"5395\",\"A8000000\"";
}

// Only an import makes the modifier master, in a table of its own with its index; set-up and
// start-up leave a folder without it.
TEST_F(MasterImport, TheModifierMasterGetsATableOfItsOwn) {
    InitDataDir(dir_.path());
    DataSession session(dir_.path());
    session.Start();
    session.Finish();
    // The handle is a temporary that is gone at the end of this statement, so it does not stay
    // open during the import that follows.
    EXPECT_FALSE(FileDatabase(dir_.file(kMasterFileName)).HasRow(masters::kModifierTableExists));

    const auto counts = Import({Write(
        "z_20250601.txt", {ModifierRow("0", "8002", "の疑い"), ModifierRow("0", "2001", "右側")})});
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Summary(counts[0]),
              "syuusyokugo (modifiers): before 0, inserted 2, updated 0, deleted 0, after 2");
    // This row stops after column 7, though the table has 19. Columns the row does not reach keep
    // their values, which is why ノウタガイ is still expected in column 10 after the name became 左側.
    Import({Write("z_diff.txt", {"\"5\",\"Z\",\"2001\",\"\",\"\",\"\",\"左側\""})});
    FileDatabase db(dir_.file(kMasterFileName));
    EXPECT_EQ(db.GetTable("PRAGMA table_info(syuusyokugo);").RowCount(), 19);
    EXPECT_TRUE(db.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'syuusyokugo_index';"));
    ResultTable rows = db.GetTable("SELECT c3, c7, c10 FROM syuusyokugo ORDER BY c3;");
    ASSERT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.FieldAsString(0) + "|" + rows.FieldAsString(1) + "|" + rows.FieldAsString(2),
              "2001|左側|ノウタガイ");
    rows.Next();
    EXPECT_EQ(rows.FieldAsString(0) + "|" + rows.FieldAsString(1), "8002|の疑い");
    EXPECT_EQ(Dump("syoubyoumei"), Lines{}); // the four masters are there, as they were
}

TEST_F(MasterImport, AnOlderSixColumnTableGetsTheMissingColumns) {
    BuildDataSet(dir_.path(), "[iyakuhin]\n620000001 | 鎮痛薬Ａ\n");
    // Kind 3 alone makes this an update, so the old row survives and shows what widening the table
    // does to it: the columns it lacked read as empty.
    Import({Write("y.csv", {MasterRow("3", "Y", "620000002", "胃薬Ｂ")})});
    EXPECT_EQ(Dump("iyakuhin"),
              (Lines{"0|Y|620000001|4|鎮痛薬Ａ|||", "3|Y|620000002|4|胃薬Ｂ|胃薬Ｂ|7|x"}));
}

TEST_F(MasterImport, AnUpdateWithAnUnknownChangeKindIsRefusedWhole) {
    Import({Write("y.csv", {MasterRow("0", "Y", "1", "一")})});
    const std::string file =
        Write("u.csv", {MasterRow("3", "Y", "2", "二"), MasterRow("7", "Y", "1", "変"),
                        MasterRow("1", "Y", "1", "")});
    EXPECT_EQ(ImportError({file}),
              file + ": line 2: change kind \"7\" is none of 0, 1, 2, 3, 5, 9");
    EXPECT_EQ(Dump("iyakuhin"), (Lines{"0|Y|1|4|一|一|7|x"}));
}

TEST_F(MasterImport, TheWidestRowAllowedGivesTheTableItsColumnsInOneTransaction) {
    BuildDataSet(dir_.path(), "[iyakuhin]\n620000001 | 鎮痛薬Ａ\n"); // six columns
    // MasterRow gives 8 fields and each further comma adds an empty one, so kMaxMasterColumns - 8
    // commas bring the row to exactly the limit of 200. The table has to grow from 6 columns to as
    // many.
    const std::string wide =
        MasterRow("3", "Y", "620000002", "胃薬Ｂ") + std::string(kMaxMasterColumns - 8, ',');
    const auto counts = Import({Write("y.csv", {wide})});
    EXPECT_EQ(counts[0].after, 2);
    FileDatabase db(dir_.file(kMasterFileName));
    EXPECT_EQ(db.GetTable("PRAGMA table_info(iyakuhin);").RowCount(),
              static_cast<int>(kMaxMasterColumns));
    EXPECT_NE(progress_.str().find("1 rows, 200 columns"), std::string::npos) << progress_.str();
}

TEST(MasterBytes, AreReadAndCheckedWithoutADatabase) {
    const std::string bytes =
        Cp932({MasterRow("0", "B", "8830052", "腰痛症"), MasterRow("0", "B", "8840107", "頭痛")});
    const MasterFileSummary f = ReadMasterBytes("b.txt", bytes, MasterFileMode::Detect);
    // The table name is a C string, so EXPECT_STREQ compares the text where EXPECT_EQ would
    // compare pointers.
    EXPECT_STREQ(f.table, "syoubyoumei");
    EXPECT_TRUE(f.full);
    EXPECT_EQ(f.rows, 2u);
    EXPECT_EQ(f.columns, 8u);
    EXPECT_THROW(ReadMasterBytes("b.txt", "\"0\",\"B\"\r\n", MasterFileMode::Detect), ImportError);
}

TEST_F(MasterImport, UnrecognisedFilesAreRefusedBeforeAnythingIsWritten) {
    // The good file comes first in each import below, so a master file on disk would mean that
    // writing began before the bad file had been read.
    const std::string good = Write("good.csv", {MasterRow("0", "Y", "1", "一")});
    struct Case {
        const char* file;
        Lines lines;
        std::string message;
    } cases[] = {
        {"unknown.csv",
         {MasterRow("0", "X", "1", "一")},
         "unknown.csv: not a code master file: line 1 has \"X\" in column 2, not Y, S, B, T or Z"},
        {"mixed.csv",
         {MasterRow("0", "Y", "1", "一"), "", MasterRow("0", "S", "2", "二")},
         "mixed.csv: line 3: master kind \"S\" in a file of drugs (Y)"},
        {"empty.csv", {}, "empty.csv: not a code master file: it has no rows"},
        {"blank.csv", {"", ""}, "blank.csv: not a code master file: it has no rows"},
        {"short.csv", {R"("0","Y")"}, "short.csv: line 1: 2 fields, a master row has at least 3"},
    };
    for (const Case& c : cases) {
        const std::string bad = Write(c.file, c.lines);
        const std::string message = ImportError({good, bad});
        // The expected text starts at the bare file name, while the message starts with the
        // folder, so this looks for it anywhere in the message and the next check pins the start
        // to the path.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find(dir_.path().string()), 0u) << "names the file by its path";
        EXPECT_FALSE(std::filesystem::exists(dir_.file(kMasterFileName))) << c.file;
    }
    EXPECT_NE(ImportError({dir_.file("missing.csv")}).find("missing.csv: cannot be opened"),
              std::string::npos);
}

TEST_F(MasterImport, AFileFailingHalfWayLeavesTheTableAsItWas) {
    Import({Write("y.csv", {MasterRow("0", "Y", "1", "一"), MasterRow("0", "Y", "2", "二")})});
    const Lines before = Dump("iyakuhin");
    // Each line3 goes between valid rows of 8 fields. In the first case four fields of four
    // characters each, comma included, come before the open quote, which puts it at column 17. A
    // row of 200 fields is within the limit and fails only for differing from the others; one more
    // comma gives 201, and then the limit is what the message names.
    struct Case {
        std::string line3;
        std::string reason;
        MasterFileMode mode = MasterFileMode::Detect;
    } cases[] = {
        {R"("0","Y","3","4","名前)", "line 3: the quote opened at column 17 is not closed"},
        {MasterRow("0", "S", "3", "三"), "line 3: master kind \"S\" in a file of drugs (Y)"},
        {MasterRow("0", "Y", "3A", "三"), "line 3: code \"3A\" is not all digits"},
        {MasterRow("0", "Y", "", "三"), "line 3: the code is empty"},
        {MasterRow("x", "Y", "3", "三"), "line 3: change kind \"x\" is none of 0, 1, 2, 3, 5, 9"},
        {R"("0","Y","3","4","三")", "line 3: 5 fields where the file has 8"},
        // A row wider than the rest is the odd one, not the rows before it.
        {MasterRow("0", "Y", "3", "三") + ",\"x\"", "line 3: 9 fields where the file has 8"},
        {MasterRow("0", "Y", "3", "三") + std::string(kMaxMasterColumns - 8, ','),
         "line 3: 200 fields where the file has 8"},
        // Unknown change kinds, in full files and updates alike.
        {MasterRow("7", "Y", "3", "三"), "line 3: change kind \"7\" is none of 0, 1, 2, 3, 5, 9"},
        {MasterRow("4", "Y", "3", "三"), "line 3: change kind \"4\" is none of 0, 1, 2, 3, 5, 9",
         MasterFileMode::Update},
        {MasterRow("8", "Y", "3", "三"), "line 3: change kind \"8\" is none of 0, 1, 2, 3, 5, 9",
         MasterFileMode::Full},
        {MasterRow("35", "Y", "3", "三"), "line 3: change kind \"35\" is none of 0, 1, 2, 3, 5, 9"},
        {MasterRow("0", "Y", "3", "三") + std::string(kMaxMasterColumns - 7, ','),
         "line 3: 201 fields, more than a code master has (at most 200)"},
    };
    for (const Case& c : cases) {
        // The rows around the faulty one would rename code 1 and add 9 and 4, so any part of the
        // file that got through would show in the dump.
        const std::string file =
            Write("bad.csv", {MasterRow("0", "Y", "1", "変"), MasterRow("0", "Y", "9", "九"),
                              c.line3, MasterRow("0", "Y", "4", "四")});
        const std::string message = ImportError({file}, c.mode);
        // Position 0 means the message begins with the path and the reason; text after the reason
        // is allowed.
        EXPECT_EQ(message.find(file + ": " + c.reason), 0u) << message;
        EXPECT_EQ(Dump("iyakuhin"), before) << c.line3;
    }
}

TEST_F(MasterImport, ADatabaseFailureRollsBackTheWholeFile) {
    Import({Write("y.csv", {MasterRow("0", "Y", "1", "一"), MasterRow("0", "Y", "2", "二")})});
    const Lines before = Dump("iyakuhin");
    {
        // Stands in for a full disk: the third row's insert fails after the table was emptied.
        FileDatabase db(dir_.file(kMasterFileName));
        // The trigger lets codes 1 and 2 in and aborts on 3, so by then the old rows are gone and
        // two new ones are written. Only undoing the whole file brings the old content back.
        db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON iyakuhin WHEN NEW.c3 = 3 "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    const std::string file = Write("wide.csv", {MasterRow("0", "Y", "1", "変") + ",\"新列\"",
                                                MasterRow("0", "Y", "2", "変") + ",\"新列\"",
                                                MasterRow("0", "Y", "3", "三") + ",\"新列\""});
    // The check below stops after the table name, because the column list that follows in the
    // statement is not what this test is about.
    const std::string message = ImportError({file});
    // The master file and its line, then the database file and the layer's message.
    EXPECT_EQ(message.find(file + ": line 3: " + dir_.file(kMasterFileName) +
                           ": Error executing SQL statement \"INSERT INTO iyakuhin "),
              0u)
        << message;
    EXPECT_NE(message.find("disk full (nothing of this file was written)"), std::string::npos)
        << message;
    EXPECT_EQ(Dump("iyakuhin"), before) << "no rows and no ninth column left behind";
}

} // namespace
