/*
 * Checks that importing a two-column file of drug codes and indication texts replaces the content
 * of the spine table, or leaves it untouched when the file or the database fails. The fixture
 * keeps input files and database in one temporary folder; a test imports a file, then opens the
 * database anew and reads the rows back as text to compare. The parser is also run on plain bytes,
 * with no database.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/IndicationImport.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "support/ProgressLog.h"
#include "support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

class IndicationImport : public ::testing::Test {
protected:
    ImportCounts Import(const std::string& file) {
        return ImportIndications(dir_.path(), file, progress_);
    }

    // Gives "" when the import goes through, so a test that expects a message fails on it instead
    // of passing unnoticed.
    std::string ErrorOf(const std::string& file) {
        try {
            Import(file);
        } catch (const ImportError& e) {
            return e.what();
        }
        return "";
    }

    Lines Spine() {
        FileDatabase db(dir_.file(kIndicationFileName));
        // typeof shows how SQLite stored the code: one kept as text would read "text|..." and fail
        // the comparison. ORDER BY 2 sorts by the second selected column, the code, so the order
        // of the file plays no part.
        ResultTable t =
            db.GetTable("SELECT typeof(IyakuhinCode), IyakuhinCode, kounou FROM spine ORDER BY 2;");
        Lines rows;
        for (; !t.Eof(); t.Next())
            rows.push_back(t.FieldAsString(0) + "|" + t.FieldAsString(1) + "|" +
                           t.FieldAsString(2));
        return rows;
    }

    TempDir dir_;
    ProgressLog progress_;
};

TEST_F(IndicationImport, EveryEncodingAndSeparatorGivesTheSameTable) {
    const Lines expected = {"integer|620000001|腰痛症, 肩関節周囲炎", "integer|620000002|胃炎"};
    // The byte order mark is a literal of its own because a \x escape takes in every hex digit
    // that follows, so \xBF would swallow the digits of the code. The cases also vary quoting,
    // line ends, a leading zero, a blank line and a missing last newline.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8.csv", "620000001,\"腰痛症, 肩関節周囲炎\"\n0620000002,胃炎\n"},
        {"cp932.csv", Utf8ToSjis("620000001,\"腰痛症, 肩関節周囲炎\"") + "\r\n" +
                          Utf8ToSjis("620000002,\"胃炎\"") + "\r\n"},
        {"utf8.tsv", "\xEF\xBB\xBF"
                     "620000001\t腰痛症, 肩関節周囲炎\r\n\r\n620000002\t胃炎"},
        {"cp932.tsv", Utf8ToSjis("620000001\t腰痛症, 肩関節周囲炎\n620000002\t胃炎\n")},
    };
    for (const Case& c : cases) {
        Import(dir_.write(c.name, c.bytes));
        EXPECT_EQ(Spine(), expected) << c.name;
    }
}

// One character outside the BMP does not make a UTF-8 file CP932: the names stay readable and
// the character that Shift_JIS lacks shows as one "?" when read.
TEST_F(IndicationImport, AUtf8FileWithAFourByteCharacterIsReadAsUtf8) {
    Import(dir_.write("astral.csv", "620000001,\xF0\xA0\xAE\xB7野家の腰痛症\n"));
    EXPECT_EQ(Spine(), (Lines{"integer|620000001|\xF0\xA0\xAE\xB7野家の腰痛症"}));
}

TEST_F(IndicationImport, ReplacesTheWholeContent) {
    Import(dir_.write("a.csv", "1,一\n2,二\n"));
    const ImportCounts n = Import(dir_.write("b.csv", "2,二改\n3,三\n"));
    // Counted by code: {1, 2} becomes {2, 3}, so 3 is inserted, 2 updated and 1 deleted, and 2 + 1
    // - 1 leaves 2.
    EXPECT_EQ(FormatCounts(n),
              "spine (indications): before 2, inserted 1, updated 1, deleted 1, after 2");
    EXPECT_EQ(Spine(), (Lines{"integer|2|二改", "integer|3|三"}));
    FileDatabase db(dir_.file(kIndicationFileName));
    EXPECT_TRUE(db.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'spine_index';"));
}

TEST_F(IndicationImport, AFaultyFileLeavesTheTableAsItWas) {
    Import(dir_.write("a.csv", "1,一\n2,二\n"));
    const Lines before = Spine();
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"5,五\n\n1,一\n5,再び\n", "line 4: drug code 5 is already on line 1"},
        {"5,五\n6,六,余分\n", "line 2: 3 fields, expected 2"},
        {"5,五\n6\n", "line 2: 1 fields, expected 2"},
        {"5,五\nA6,六\n", "line 2: code \"A6\" is not all digits"},
        {"5,\"五\n", "line 1: the quote opened at column 3 is not closed"},
        {"5\t五\n6,六\n", "line 2: 1 fields, expected 2"},
        {"", "no indications in it"},
    };
    for (const Case& c : cases) {
        const std::string file = dir_.write("bad.csv", c.bytes);
        const std::string message = ErrorOf(file);
        EXPECT_EQ(message.find(file + ": " + c.message), 0u) << message;
        EXPECT_EQ(Spine(), before) << c.bytes;
    }
}

TEST(IndicationBytes, AreReadAndCheckedWithoutADatabase) {
    // The blank line adds nothing to the count returned.
    EXPECT_EQ(ReadIndicationBytes("i.tsv", "1\t一\n\n2\t二\n"), 2u);
    try {
        ReadIndicationBytes("i.tsv", "1\t一\n1\t再び\n");
        ADD_FAILURE() << "a code given twice was accepted";
    } catch (const ImportError& e) {
        EXPECT_STREQ(e.what(), "i.tsv: line 2: drug code 1 is already on line 1");
    }
}

TEST_F(IndicationImport, DatabaseFailuresNameTheDatabaseFile) {
    Import(dir_.write("a.csv", "1,一\n2,二\n"));
    const Lines before = Spine();
    {
        // Code 5 goes in before the trigger refuses 6, so an unchanged table shows that the first
        // insert was undone too. The block ends this handle's life before the import opens the
        // file.
        FileDatabase db(dir_.file(kIndicationFileName));
        db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON spine WHEN NEW.IyakuhinCode = 6 "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    const std::string file = dir_.write("b.csv", "5,五\n6,六\n");
    EXPECT_EQ(ErrorOf(file), file + ": line 2: " + dir_.file(kIndicationFileName) +
                                 ": Error executing SQL statement \"INSERT INTO spine "
                                 "(IyakuhinCode, kounou) VALUES (?, ?);\" : disk full (nothing "
                                 "of this file was written)");
    EXPECT_EQ(Spine(), before);

    // A file that is no database fails on opening, before the import begins.
    dir_.write(kIndicationFileName, std::string(4096, 'x'));
    try {
        Import(file);
        ADD_FAILURE() << "imported into a file that is no database";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.file(), dir_.file(kIndicationFileName));
    }
}

} // namespace
