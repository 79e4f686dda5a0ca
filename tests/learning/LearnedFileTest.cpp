/*
 * Checks the tab-separated text form of what was learned and its way out of and into the database.
 * The first two tests work on text alone: rows become text, text becomes rows again, and malformed
 * text is refused with an exact message. The others build data folders in temporary directories,
 * export one into a file, import that file and compare counts and stored rows. Import counts
 * copies, so the same file can be read twice without adding anything. Failures must leave the
 * database and the folder as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/DataFiles.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "learning/LearnedFile.h"
#include "support/Rows.h"
#include "support/TempDir.h"

namespace {

using Rows = std::vector<std::string>;

LearnedRow Link(LearnedValue c1, LearnedValue c2, LearnedValue c3) {
    return {LearnedTable::Links, {std::move(c1), std::move(c2), std::move(c3)}};
}
LearnedRow Exemption(LearnedValue c1, LearnedValue c2) {
    return {LearnedTable::Exemptions, {std::move(c1), std::move(c2)}};
}

// The text must match byte for byte, so row order, repeats and the spelling of each escape are all
// fixed here, and reading must then give equal rows back.
TEST(LearnedText, WritesEscapesAndReadsBackEveryValue) {
    const std::vector<LearnedRow> rows = {
        Link("620000001IY-8830052SY", "ロキソニン錠６０ｍｇ", "腰痛症"),
        Link("620000001IY-8830052SY", "ロキソニン錠６０ｍｇ", "腰痛症"), // repeats stay
        Link("k", std::nullopt, ""),                                     // NULL apart from ""
        Link("tab\there", "line\nfeed\rcr", "back\\slash \\N"),
        Link("\\N", "bad \xFF byte", "emoji 😀"),
        Exemption("111000110SI-", "初診料"),
        Exemption(std::nullopt, std::nullopt),
        {LearnedTable::GroupNotes, {"111000110SI-", "初診料", "basic-fees"}},
    };
    const std::string text = WriteLearnedText(rows);
    // NULL is written as \N, while a value that really consists of a backslash and N gets its
    // backslash doubled and becomes \\N. That keeps the two apart on reading. The byte FF, which
    // cannot occur in UTF-8, goes out as \xFF, but the valid emoji stays as it is.
    EXPECT_EQ(text, "table\tc1\tc2\tc3\n"
                    "brain\t620000001IY-8830052SY\tロキソニン錠６０ｍｇ\t腰痛症\n"
                    "brain\t620000001IY-8830052SY\tロキソニン錠６０ｍｇ\t腰痛症\n"
                    "brain\tk\t\\N\t\n"
                    "brain\ttab\\there\tline\\nfeed\\rcr\tback\\\\slash \\\\N\n"
                    "brain\t\\\\N\tbad \\xFF byte\temoji 😀\n"
                    "musi\t111000110SI-\t初診料\n"
                    "musi\t\\N\t\\N\n"
                    "musi_group\t111000110SI-\t初診料\tbasic-fees\n");
    EXPECT_EQ(ReadLearnedText(text, "f"), rows);
    // CR LF line ends read alike; lower-case hexadecimal digits too.
    EXPECT_EQ(ReadLearnedText("table\tc1\tc2\tc3\r\nmusi\ta\\xff\tb\r\n", "f"),
              (std::vector<LearnedRow>{Exemption("a\xFF", "b")}));
    // A header without rows is a valid file with nothing in it, unlike a file of zero bytes, which
    // the next test expects to be refused.
    EXPECT_TRUE(ReadLearnedText("table\tc1\tc2\tc3\n", "f").empty());
}

TEST(LearnedText, MalformedFilesAreRefusedNamingTheLine) {
    const struct {
        std::string text, message;
    } cases[] = {
        {"", "f: line 1: the file is empty: the header line is missing"},
        {"table,c1,c2,c3\n",
         "f: line 1: the first line is not the header \"table\tc1\tc2\tc3\" (tab-separated)"},
        {"table\tc1\tc2\tc3\nbrain\ta\tb\n", "f: line 2: 3 fields, a brain row has 4"},
        {"table\tc1\tc2\tc3\nmusi\ta\tb\tc\n", "f: line 2: 4 fields, a musi row has 3"},
        {"table\tc1\tc2\tc3\nmusi_group\ta\tb\n", "f: line 2: 3 fields, a musi_group row has 4"},
        {"table\tc1\tc2\tc3\n\n", "f: line 2: \"\" is neither brain, musi nor musi_group"},
        {"table\tc1\tc2\tc3\nBRAIN\ta\tb\tc\n",
         "f: line 2: \"BRAIN\" is neither brain, musi nor musi_group"},
        {"table\tc1\tc2\tc3\nmusi\ta\\q\tb\n", "f: line 2: field 2: unknown escape \\q"},
        {"table\tc1\tc2\tc3\nmusi\ta\tb\\\n",
         "f: line 2: field 3: a backslash at the end of a value"},
        {"table\tc1\tc2\tc3\nmusi\ta\\x4\tb\n",
         "f: line 2: field 2: \\x must be followed by two hexadecimal digits"},
        {"table\tc1\tc2\tc3\nmusi\ta\tb\nmusi\t\x8F\x89\tb\n", "f: line 3: the text is not UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            ReadLearnedText(c.text, "f");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LearnedFileError& e) {
            // The whole message is compared, not just the exception type. An exception of another
            // type is not caught here and fails the test.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Gives each test two fresh folders, one to export from and one to import into. A test must call
// BuildDataSet on a folder before it uses the database there.
class LearnedData : public ::testing::Test {
protected:
    FileDatabase Learn(const TempDir& dir) { return FileDatabase(dir.file(kLearnFileName)); }

    // Each row starts with its table's name, so links and exemptions can share one list: links
    // first, then exemptions, each in insertion order. Group notes are not included; tests that
    // need them query musi_group themselves.
    Rows Dump(const TempDir& dir) {
        Rows rows = RowsOf(dir.file(kLearnFileName),
                           "SELECT 'brain', c1, c2, c3 FROM brain ORDER BY rowid;", "<null>");
        for (std::string& row : RowsOf(dir.file(kLearnFileName),
                                       "SELECT 'musi', c1, c2 FROM musi ORDER BY rowid;", "<null>"))
            rows.push_back(std::move(row));
        return rows;
    }

    TempDir from_, to_;
};

TEST_F(LearnedData, ExportThenImportIntoAnEmptySetGivesTheSameRows) {
    BuildDataSet(from_.path(), "");
    BuildDataSet(to_.path(), "");
    // The four links cover a repeat, NULL beside an empty string, and a tab and a line feed inside
    // values, which would split the row if they were written unescaped.
    Learn(from_).ExecSQL(
        "INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k1', '鎮痛薬Ａ', '腰痛症'), "
        "('k2', NULL, ''), ('k3', 'a\tb', 'c\nd');");
    Learn(from_).ExecSQL("INSERT INTO musi VALUES ('m1', '初診料'), ('m2', NULL);");
    const std::string file = from_.file("learned.tsv");
    const LearnedCounts written = ExportLearned(from_.path(), file);
    EXPECT_EQ(written.links, 4);
    EXPECT_EQ(written.exemptions, 2);

    const LearnedImportCounts first = ImportLearned(to_.path(), file);
    EXPECT_EQ(first.added.links, 4);
    EXPECT_EQ(first.added.exemptions, 2);
    EXPECT_EQ(first.present.links + first.present.exemptions, 0);
    // Comparing by rowid order shows that the import keeps the file's order and both copies of the
    // repeated link, not just the same set of rows.
    EXPECT_EQ(Dump(to_), Dump(from_));

    // Everything is there now: a second import adds nothing.
    const LearnedImportCounts second = ImportLearned(to_.path(), file);
    EXPECT_EQ(second.added.links + second.added.exemptions, 0);
    EXPECT_EQ(second.present.links, 4);
    EXPECT_EQ(second.present.exemptions, 2);
    EXPECT_EQ(Dump(to_), Dump(from_));
}

TEST_F(LearnedData, ImportAddsOnlyWhatIsMissingRowByRow) {
    BuildDataSet(to_.path(), "[brain]\nk1 | a | b\n[musi]\nm1 | x\n");
    // k1 twice in the file, once in data.dll: one more is added. NULL matches only NULL.
    const std::string file = to_.write("in.tsv", "table\tc1\tc2\tc3\n"
                                                 "brain\tk1\ta\tb\n"
                                                 "brain\tk1\ta\tb\n"
                                                 "musi\tm1\tx\n"
                                                 "musi\tm1\t\\N\n");
    // The file has two equal links and the table one, so one counts as present and one is added.
    // For m1, the row with x is present, but the one with NULL differs from it and is added.
    const LearnedImportCounts n = ImportLearned(to_.path(), file);
    EXPECT_EQ(n.added.links, 1);
    EXPECT_EQ(n.present.links, 1);
    EXPECT_EQ(n.added.exemptions, 1);
    EXPECT_EQ(n.present.exemptions, 1);
    EXPECT_EQ(Dump(to_), (Rows{"brain|k1|a|b", "brain|k1|a|b", "musi|m1|x", "musi|m1|<null>"}));
}

// Which group stored an exemption moves with it: exported, and imported with the exemption it
// came with. An exemption the receiving data.dll held already stays as it was there (the
// clerk's own), and a second import adds no note twice.
TEST_F(LearnedData, GroupNotesMoveWithTheirExemptions) {
    BuildDataSet(from_.path(), "");
    Learn(from_).ExecSQL("INSERT INTO musi VALUES ('1SI-', '初診料'), ('2SI-', '再診料'), "
                         "('9IY-', '薬');");
    // BuildDataSet makes no musi_group table, so the test has to create it before it can store
    // notes.
    Learn(from_).ExecSQL(learned::kGroupTable.CreateInFile());
    Learn(from_).ExecSQL("INSERT INTO musi_group VALUES ('1SI-', '初診料', 'basic-fees'), "
                         "('2SI-', '再診料', 'basic-fees');");
    const std::string file = from_.file("out.tsv");
    // Three exemptions are exported but only two have a note; 9IY- goes out without one.
    EXPECT_EQ(ExportLearned(from_.path(), file).groupNotes, 2);

    BuildDataSet(to_.path(), "[musi]\n2SI- | 再診料\n");
    const LearnedImportCounts first = ImportLearned(to_.path(), file);
    // 2SI- is there already, so only 1SI- and 9IY- are added. Of the two notes in the file only
    // the one for 1SI- is stored; the one for 2SI- is counted in ownKept, since its exemption did
    // not come from this import.
    EXPECT_EQ(first.added.exemptions, 2);
    EXPECT_EQ(first.added.groupNotes, 1);
    EXPECT_EQ(first.ownKept, 1);
    EXPECT_EQ(RowsOf(to_.file(kLearnFileName), "SELECT * FROM musi_group;"),
              Rows{"1SI-|初診料|basic-fees"});
    const LearnedImportCounts again = ImportLearned(to_.path(), file);
    EXPECT_EQ(again.added.exemptions + again.added.groupNotes, 0);
    // The note for 1SI- now counts as present, and the one for 2SI- is again counted as kept back,
    // so ownKept does not fall to 0 on a repeated import.
    EXPECT_EQ(again.present.groupNotes, 1);
    EXPECT_EQ(again.ownKept, 1);

    // A data.dll made before groups gets the table with the first note it receives; a file
    // written before groups has none and makes none.
    const TempDir old;
    BuildDataSet(old.path(), "");
    const std::string plain = old.write("plain.tsv", "table\tc1\tc2\tc3\nmusi\t3SI-\tx\n");
    EXPECT_EQ(ImportLearned(old.path(), plain).added.exemptions, 1);
    EXPECT_TRUE(RowsOf(old.file(kLearnFileName),
                       "SELECT name FROM sqlite_master WHERE name = 'musi_group';")
                    .empty());
    // This folder holds only 3SI-, so both 1SI- and 2SI- are new here and both bring their notes,
    // where the folder above took just one.
    EXPECT_EQ(ImportLearned(old.path(), file).added.groupNotes, 2);
    EXPECT_EQ(RowsOf(old.file(kLearnFileName), "SELECT c3, count(*) FROM musi_group GROUP BY c3;"),
              Rows{"basic-fees|2"});
}

// A value holding a zero byte goes out and comes back whole, and is found again by a second
// import of the same file instead of being added once more.
TEST_F(LearnedData, AZeroByteInAValueSurvivesTheRoundTrip) {
    BuildDataSet(to_.path(), "");
    // The doubled backslash puts the four characters \x00 into the file, not a zero byte. The
    // escape takes exactly two digits, so in a\x00b the b is a character of its own, although it
    // could be read as a hexadecimal digit.
    const std::string file = to_.write("nul.tsv", "table\tc1\tc2\tc3\n"
                                                  "brain\tk\\x00x\ta\\x00b\tc\n"
                                                  "musi\tm\tx\\x00\n");
    EXPECT_EQ(ImportLearned(to_.path(), file).added.links, 1);
    const LearnedImportCounts again = ImportLearned(to_.path(), file);
    EXPECT_EQ(again.added.links + again.added.exemptions, 0);
    EXPECT_EQ(again.present.links + again.present.exemptions, 2);
    const std::string out = to_.file("out.tsv");
    ExportLearned(to_.path(), out);
    std::ifstream in(out, std::ios::binary);
    // The rows went in by the file's order, so the export has to give back the very text that was
    // imported.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "table\tc1\tc2\tc3\nbrain\tk\\x00x\ta\\x00b\tc\nmusi\tm\tx\\x00\n");
}

// The export file is replaced through a new file of a name of its own: nothing planted beside
// it, a link under the old temporary name included, is followed or written.
TEST_F(LearnedData, TheExportFollowsNoLinkPlantedBesideIt) {
    BuildDataSet(from_.path(), "[musi]\nm1 | 初診料\n");
    const std::string victim = from_.write("victim.txt", "keep me");
    const std::string out = from_.file("learned.tsv");
    // A writer that opened this name would write through the link into victim.txt, which the check
    // below would notice.
    std::filesystem::create_symlink(victim, out + ".part");
    ExportLearned(from_.path(), out);
    std::ifstream v(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "keep me");
    std::ifstream e(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(e), {}),
              "table\tc1\tc2\tc3\nmusi\tm1\t初診料\n");
    // Nothing else is left in the folder: the temporary file became the export.
    std::size_t files = 0;
    // Counts names with a leading dot before learned.tsv. The export itself has no such dot and is
    // not counted.
    for (const auto& entry : std::filesystem::directory_iterator(from_.path()))
        files += entry.path().filename().string().starts_with(".learned.tsv") ? 1 : 0;
    EXPECT_EQ(files, 0u);
}

TEST_F(LearnedData, NothingIsWrittenWhenTheFileOrTheDatabaseFails) {
    BuildDataSet(to_.path(), "[musi]\nm1 | x\n");
    const Rows before = Dump(to_);
    const std::string bad = to_.write("bad.tsv", "table\tc1\tc2\tc3\nmusi\tm2\ty\nmusi\tm3\n");
    EXPECT_THROW(ImportLearned(to_.path(), bad), LearnedFileError);
    // A file that cannot be found raises the same type as one that cannot be parsed, so a caller
    // needs one handler for both.
    EXPECT_THROW(ImportLearned(to_.path(), to_.file("missing.tsv")), LearnedFileError);
    // A failing insert half-way undoes the rows before it.
    Learn(to_).ExecSQL("CREATE TRIGGER no_z BEFORE INSERT ON musi WHEN NEW.c1 = 'z' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The row y passes the trigger and z is refused, so the comparison with the earlier dump fails
    // if y stays behind.
    const std::string refused = to_.write("r.tsv", "table\tc1\tc2\tc3\nmusi\ty\t1\nmusi\tz\t2\n");
    EXPECT_THROW(ImportLearned(to_.path(), refused), DatabaseError);
    EXPECT_EQ(Dump(to_), before);

    const TempDir empty;
    // The folder has no database. SQLite can create a missing file on opening, so the test also
    // checks that the failed export left neither an empty database nor an output file.
    EXPECT_THROW(ExportLearned(empty.path(), empty.file("out.tsv")), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(empty.path() / kLearnFileName));
    EXPECT_FALSE(std::filesystem::exists(empty.file("out.tsv")));
}

} // namespace
