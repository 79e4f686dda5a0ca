/*
 * Checks how a choice made for a claim's item is stored in the learned tables, and how stored rows
 * are listed, deleted and restored. A choice is a line number in a list made from the claim: a
 * disease line stores a link in brain, the last line an exemption in musi. Names pass through the
 * claim and the lists in Shift_JIS but are stored in UTF-8, so the tests convert at both ends. The
 * review reads lines together with the stored keys and names, and deletes by those. Tests change
 * the tables directly through SQL to set up rows, locks and failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "data/DataFiles.h"
#include "data/LearnedTables.h"
#include "data/LearningKeys.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "learning/Review.h"
#include "learning/Teaching.h"
#include "support/MessageOf.h"
#include "support/Rows.h"
#include "support/TempDir.h"
#include "support/Text.h"

namespace {

using Rows = std::vector<std::string>;

// Each test starts from a new folder whose brain and musi tables exist but are empty. musi_group
// is missing until a test creates it.
class Teaching : public ::testing::Test {
protected:
    void SetUp() override { BuildDataSet(dir_.path(), ""); }

    // Opens a connection of its own on every call. A test that keeps the result, as the locking
    // tests do, acts as a second program beside the code under test.
    FileDatabase Learn() { return FileDatabase(dir_.file(kLearnFileName)); }

    // A table's rows in insertion order, NULL as "<null>".
    Rows Dump(const std::string& table) {
        return RowsOf(dir_.file(kLearnFileName), "SELECT * FROM " + table + " ORDER BY rowid;",
                      "<null>");
    }

    void Exec(const std::string& sql) { Learn().ExecSQL(sql); }

    // A claim whose diseases are codes and names (UTF-8).
    static Claim WithDiseases(const std::vector<std::pair<std::string, std::string>>& sy) {
        // The names are turned into Shift_JIS here, so callers can write them in UTF-8. Written
        // names and modifiers stay empty; tests that need them set them afterwards.
        Claim c;
        for (const auto& [code, name] : sy)
            c.diseases.push_back({code, {}, {}, S(name)});
        c.diseaseNamesKnown = true;
        return c;
    }

    TempDir dir_;
};

// Lines: 腰痛症, 7777777, 腰痛症, 例外コード (the uncoded disease last), 学習不要.
TEST_F(Teaching, EachChoiceStoresItsRow) {
    const Claim claim = WithDiseases({{"8830052", "腰痛症"},
                                      {"0000999", "例外コード"},
                                      {"7777777", "7777777"},
                                      {"8830052", "腰痛症"}});
    const struct {
        const char* what;
        std::string key, item;
        int line;
        Taught taught;
        const char* table;
        std::string row;
    } cases[] = {
        {"a disease", "620000002IY-", "胃薬Ｂ", 0, Taught::Link, "brain",
         "620000002IY-8830052SY|胃薬Ｂ|腰痛症"},
        {"0000999 under its name", "620000002IY-", "胃薬Ｂ", 3, Taught::Link, "brain",
         "620000002IY-0000999SY|胃薬Ｂ|例外コード"},
        {"a disease the master lacks, under its code", "111000110SI-", "初診料", 1, Taught::Link,
         "brain", "111000110SI-7777777SY|初診料|7777777"},
        {"a drug the master lacks, under the name the view shows", "620000009IY-",
         "医薬品エラー620000009", 2, Taught::Link, "brain",
         "620000009IY-8830052SY|医薬品エラー620000009|腰痛症"},
        {"学習不要", "700010000TO-", "半切", 4, Taught::Exemption, "musi", "700010000TO-|半切"},
    };
    // The cases share one database and the tables fill up, so each compares the size before and
    // after and looks only at the newest row.
    for (const auto& c : cases) {
        const Rows before = Dump(c.table);
        EXPECT_EQ(TeachChoice(dir_.path(), c.key, S(c.item), claim, c.line), c.taught) << c.what;
        const Rows after = Dump(c.table);
        ASSERT_EQ(after.size(), before.size() + 1) << c.what;
        EXPECT_EQ(after.back(), c.row) << c.what;
    }
}

TEST_F(Teaching, WithoutDiseasesTheOnlyLineIsTheExemption) {
    const Claim claim;
    EXPECT_EQ(Utf8(LearningDialogLines(claim)), Rows{"学習不要"});
    // The exemption's line number equals the number of diseases, so it is 0 here, the same number
    // that means the first disease in other claims.
    EXPECT_EQ(TeachChoice(dir_.path(), "111000110SI-", S("初診料"), claim, 0), Taught::Exemption);
    EXPECT_EQ(Dump("musi"), Rows{"111000110SI-|初診料"});
}

// The dialog lists what the doctor wrote, so that two uncoded diseases differ; a choice stores
// the base name, as the check and the automatic learning know the disease.
TEST_F(Teaching, TheDialogShowsWholeNamesAndTheLinkStoresTheBaseName) {
    // Two diseases share the code 0000999 and the base name and differ only in the name written
    // for them. The third has a code and a modifier, which the dialog appends to its name.
    Claim claim = WithDiseases(
        {{"0000999", "例外コード"}, {"4659001", "急性上気道炎"}, {"0000999", "例外コード"}});
    claim.diseases[0].writtenName = S("腰部挫傷の疑い");
    claim.diseases[1].modifiers = {{"8002", S("の疑い")}};
    claim.diseases[2].writtenName = S("頸部挫傷");
    // The uncoded diseases after the others, in the claim's order.
    EXPECT_EQ(Utf8(LearningDialogLines(claim)),
              (Rows{"急性上気道炎の疑い", "例外コード（腰部挫傷の疑い）", "例外コード（頸部挫傷）",
                    "学習不要"}));
    for (int line : {0, 2})
        TeachChoice(dir_.path(), "620000002IY-", S("胃薬Ｂ"), claim, line);
    EXPECT_EQ(Dump("brain"), (Rows{"620000002IY-4659001SY|胃薬Ｂ|急性上気道炎",
                                   "620000002IY-0000999SY|胃薬Ｂ|例外コード"}));
}

// Each line stands for the disease it shows, whatever the claim's order was.
TEST_F(Teaching, EachLineStandsForTheDiseaseItShows) {
    Claim claim = WithDiseases({{"0000999", "例外コード"},
                                {"8830052", "腰痛症"},
                                {"0000999", "例外コード"},
                                {"4600002", "胃炎"}});
    claim.diseases[0].writtenName = S("胃痛");
    claim.diseases[2].writtenName = S("頸部挫傷");
    const std::vector<std::string> lines = LearningDialogLines(claim);
    // Pointers into the claim are compared, because the diseases at 0 and 2 have the same code and
    // base name and only their identity tells them apart. The null pointer stands for the
    // exemption line.
    const Disease* const expected[] = {&claim.diseases[1], &claim.diseases[3], &claim.diseases[0],
                                       &claim.diseases[2], nullptr};
    // The sizes have to agree before the loop, which indexes expected by line.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const Disease* d = LearningDialogDisease(claim, static_cast<int>(line));
        EXPECT_EQ(d, expected[line]) << line;
        EXPECT_EQ(lines[line], d ? ShownName(*d) : S("学習不要")) << line;
    }
    // There are five lines, 0 to 4, so 5 is the first number past the end. Both bounds throw
    // instead of returning null, which already means the exemption.
    EXPECT_THROW(LearningDialogDisease(claim, 5), std::out_of_range);
    EXPECT_THROW(LearningDialogDisease(claim, -1), std::out_of_range);
}

// A candidate disease is chosen in the dialog on the first line of its code that may back the
// item: a suspected form beside a drug is on the claim but backs nothing there.
TEST(DialogLineOfADisease, IsTheFirstFormThatMayBackTheItem) {
    Claim claim;
    claim.diseases = {{"0000999", {}, {}, S("例外コード")},
                      {"8830052", {}, {}, S("腰痛症"), {{"8002", S("の疑い")}}},
                      {"4600002", {}, {}, S("胃炎"), {{"8002", S("の疑い")}}},
                      {"8830052", {}, {}, S("腰痛症")}};
    // Lines: 腰痛症の疑い, 胃炎の疑い, 腰痛症, 例外コード, 学習不要.
    ClaimItem drug, test;
    test.section = "60";
    const struct {
        const char* what;
        const ClaimItem& item;
        std::string code;
        CheckRules rules;
        int line;
        bool onClaim;
    } cases[] = {
        {"beside a drug, the confirmed form", drug, "8830052", {}, 2, true},
        {"beside a test, the suspected form first", test, "8830052", {}, 0, true},
        {"only suspected beside a drug", drug, "4600002", {}, -1, true},
        {"only suspected, the rule off", drug, "4600002", {true, false, true}, 1, true},
        {"not on the claim", drug, "2500013", {}, -1, false},
        {"the uncoded disease", drug, "0000999", {}, 3, true},
    };
    for (const auto& c : cases) {
        const DialogLineOfDisease found = LearningDialogLineOf(claim, c.item, c.code, c.rules);
        EXPECT_EQ(found.line, c.line) << c.what;
        EXPECT_EQ(found.onClaim, c.onClaim) << c.what;
        // Looking up -1 would throw, so the way back from line to disease is checked only where a
        // line was found.
        if (found.line >= 0) {
            EXPECT_EQ(LearningDialogDisease(claim, found.line)->code, c.code) << c.what;
        }
    }
}

// Storing does not look for an equal row first. Code that deletes or takes back rows has to expect
// copies.
TEST_F(Teaching, TheSameChoiceTwiceStoresTwoRows) {
    const Claim claim = WithDiseases({{"8830052", "腰痛症"}});
    for (int i = 0; i < 2; ++i)
        TeachChoice(dir_.path(), "620000002IY-", S("胃薬Ｂ"), claim, 0);
    EXPECT_EQ(Dump("brain"),
              (Rows{"620000002IY-8830052SY|胃薬Ｂ|腰痛症", "620000002IY-8830052SY|胃薬Ｂ|腰痛症"}));
}

TEST_F(Teaching, AFailedChoiceStoresNothingAndLeavesNoTransactionBehind) {
    const Claim claim = WithDiseases({{"8830052", "腰痛症"}});
    // With one disease the valid lines are 0 and 1, so 2 and -1 are refused on either side of the
    // range.
    EXPECT_THROW(TeachChoice(dir_.path(), "1SI-", "x", claim, 2), std::out_of_range);
    EXPECT_THROW(TeachChoice(dir_.path(), "1SI-", "x", claim, -1), std::out_of_range);

    FileDatabase other = Learn();
    other.ExecSQL("BEGIN EXCLUSIVE;"); // another program holds the file
    EXPECT_THROW(TeachChoice(dir_.path(), "1SI-", "x", claim, 0), DatabaseError);
    // The lock has to be released first, or the next call would fail because of it and not because
    // of the missing table.
    other.ExecSQL("ROLLBACK;");
    Exec("ALTER TABLE musi RENAME TO musi_gone;");
    // The message quotes the statement with its placeholders, not with the values that were to be
    // stored.
    EXPECT_EQ(MessageOf([&] { TeachChoice(dir_.path(), "1SI-", "x", claim, 1); }),
              "Error executing SQL \"INSERT INTO musi (c1, c2) VALUES (?, ?);\" : no such "
              "table: musi");
    // Covers the attempt under the lock as well: it was a link choice and must not have left a row
    // in brain.
    EXPECT_TRUE(Dump("brain").empty());
    TeachChoice(dir_.path(), "1SI-", "x", claim, 0); // the same choice again goes through
    EXPECT_EQ(Dump("brain"), Rows{"1SI-8830052SY|x|腰痛症"});
}

TEST_F(Teaching, StudyItemsCarryKeyNameAndCaption) {
    Claim claim;
    claim.procedures = {{"111000110", {}, {}, {}, S("初診料"), false}};
    claim.drugs = {{"620000001", {}, {}, {}, S("鎮痛薬Ａ"), false},
                   {"620000002", {}, {}, {}, S("胃薬Ｂ"), true}};
    claim.materials = {{"700010000", {}, {}, {}, S("半切"), false}};
    // The caption depends on the kind: procedures and drugs ask for a disease name (傷病名),
    // materials for a learning item (学習項目). The line number counts within the kind's own list, so
    // drug 1 is the second drug.
    const struct {
        ItemKind kind;
        int line;
        const char *key, *name, *caption;
    } cases[] = {
        {ItemKind::Procedure, 0, "111000110SI-", "初診料", "初診料に該当する傷病名"},
        {ItemKind::Drug, 1, "620000002IY-", "胃薬Ｂ", "胃薬Ｂに該当する傷病名"},
        {ItemKind::Material, 0, "700010000TO-", "半切", "半切に該当する学習項目"},
    };
    for (const auto& c : cases) {
        const StudyItem item = StudyItemOf(claim, c.kind, c.line);
        EXPECT_EQ(item.key, c.key);
        EXPECT_EQ(item.kind, c.kind);
        // The key is the item's code followed by the tag of its kind, as in 620000002 and IY-.
        EXPECT_EQ(item.code + KindTag(c.kind), c.key);
        EXPECT_EQ(SjisToUtf8(item.name), c.name);
        EXPECT_EQ(SjisToUtf8(item.caption), c.caption);
    }
    EXPECT_THROW(StudyItemOf(claim, ItemKind::Material, 1), std::out_of_range);
    EXPECT_THROW(StudyItemOf(claim, ItemKind::Procedure, -1), std::out_of_range);
}

// The month's table stores what the dialog stores for the same choice, and takes back its own
// store only: the newest row of exactly its values, so that a copy stored before stays, and
// nothing at all once the row is gone.
TEST_F(Teaching, TheMonthsStoresAreTheDialogsAndTakeBackOnlyTheirOwnRow) {
    const Claim claim = WithDiseases({{"8830052", "腰痛症"}});
    TeachChoice(dir_.path(), "620000002IY-", S("胃薬Ｂ"), claim, 0);
    TeachChoice(dir_.path(), "620000002IY-", S("胃薬Ｂ"), claim, 1);
    // Has the same key and disease as the dialog's link but another item name. Taking back by key
    // alone would remove it as well.
    Exec("INSERT INTO brain VALUES ('620000002IY-8830052SY', '胃薬Ｂ（旧名）', '腰痛症');");
    Exec(learned::kGroupTable.CreateInFile());
    // This note belongs to an exemption equal to the one taken back below, and must still be there
    // afterwards.
    Exec("INSERT INTO musi_group VALUES ('620000002IY-', '胃薬Ｂ', 'common-fees');");
    const Rows stored = {"1|620000002IY-8830052SY|胃薬Ｂ|腰痛症",
                         "2|620000002IY-8830052SY|胃薬Ｂ（旧名）|腰痛症", "1|620000002IY-|胃薬Ｂ"};
    // Includes the rowids, because equal copies cannot be told apart by value. If TakeBack removed
    // the older copy, the values would still match but the rowids would not.
    const auto all = [&] {
        Rows rows = RowsOf(dir_.file(kLearnFileName), "SELECT rowid, * FROM brain ORDER BY rowid;");
        for (const std::string& row :
             RowsOf(dir_.file(kLearnFileName), "SELECT rowid, * FROM musi ORDER BY rowid;"))
            rows.push_back(row);
        return rows;
    };
    ASSERT_EQ(all(), stored);

    const StoredChoice link =
        TeachLink(dir_.path(), "620000002IY-", S("胃薬Ｂ"), claim.diseases[0]);
    const StoredChoice exemption = TeachExemption(dir_.path(), "620000002IY-", S("胃薬Ｂ"));
    EXPECT_EQ(link.taught, Taught::Link);
    // The result holds the values as they are in the table, in UTF-8, although the item's name was
    // passed in Shift_JIS. TakeBack finds the row by them.
    EXPECT_EQ(link.values, (Rows{"620000002IY-8830052SY", "胃薬Ｂ", "腰痛症"}));
    EXPECT_EQ(exemption.taught, Taught::Exemption);
    EXPECT_EQ(exemption.values, (Rows{"620000002IY-", "胃薬Ｂ"}));
    // Value for value the dialog's rows.
    EXPECT_EQ(Dump("brain").back(), Dump("brain").front());
    EXPECT_EQ(Dump("musi").back(), Dump("musi").front());

    EXPECT_TRUE(TakeBack(dir_.path(), exemption));
    EXPECT_TRUE(TakeBack(dir_.path(), link));
    EXPECT_EQ(all(), stored);
    EXPECT_EQ(Dump("musi_group"), Rows{"620000002IY-|胃薬Ｂ|common-fees"});

    // Deleted meanwhile (in the review): nothing to take back, and nothing else goes.
    const StoredChoice again =
        TeachLink(dir_.path(), "620000002IY-", S("胃薬Ｂ"), claim.diseases[0]);
    // Removes the dialog's copy along with the new one, so no row with exactly these values is
    // left. The row under the old name has the same key but must not be taken in their place.
    Exec("DELETE FROM brain WHERE c2 = '胃薬Ｂ';");
    EXPECT_FALSE(TakeBack(dir_.path(), again));
    EXPECT_EQ(Dump("brain"), Rows{"620000002IY-8830052SY|胃薬Ｂ（旧名）|腰痛症"});
}

using Review = Teaching;

// Review is another name for the Teaching fixture, so these tests start from the same empty tables
// and have the same helpers.
TEST_F(Review, ListsInTheDatabasesOrderOfTheStoredNames) {
    Exec("INSERT INTO brain VALUES ('k1', '薬', '腰痛症'), ('k2', 'ｱｲ', '胃炎'), "
         "('k3', 'あ', '頭痛'), ('k4', 'ア', '咳'), ('k5', 'Z9', NULL), ('k6', NULL, '熱'), "
         "('k2', 'ｱｲ', '胃炎');");
    Exec("INSERT INTO musi VALUES ('m1', '初診料'), ('m2', NULL), ('m3', ''), ('m4', 'B');");
    LearnedLists lists;
    ReadLearnedLists(dir_.path(), lists);
    // NULL first, then code points: Latin, hiragana, katakana, kanji, half-width katakana.
    EXPECT_EQ(Utf8(lists.linkLines),
              (Rows{"--熱", "Z9--", "あ--頭痛", "ア--咳", "薬--腰痛症", "ｱｲ--胃炎", "ｱｲ--胃炎"}));
    std::vector<std::optional<std::string>> keys;
    for (const char* k : {"k6", "k5", "k3", "k4", "k1", "k2", "k2"})
        keys.emplace_back(k);
    // Keys stand at the same index as their lines, so a chosen line leads to its key without
    // parsing the text.
    EXPECT_EQ(lists.linkKeys, keys);
    EXPECT_EQ(Utf8(lists.exemptionLines), (Rows{"", "", "B", "初診料"}));
    // NULL and the empty name both show as an empty line. Only this list tells them apart, as
    // nullopt and "", which a deletion depends on.
    EXPECT_EQ(lists.exemptionNames,
              (std::vector<std::optional<std::string>>{std::nullopt, "", "B", "初診料"}));
}

TEST_F(Review, KeepsWhatItReadBeforeAFailure) {
    Exec("INSERT INTO brain VALUES ('k1', 'a', 'b');");
    Exec("INSERT INTO musi VALUES ('m1', 'c');");
    Exec("ALTER TABLE musi RENAME TO other;");
    LearnedLists lists;
    EXPECT_EQ(MessageOf([&] { ReadLearnedLists(dir_.path(), lists); }),
              "Error executing SQL \"SELECT * FROM musi ORDER BY c2;\" : no such table: musi");
    // Links are read before exemptions, so they are complete when the missing musi table stops the
    // call.
    EXPECT_EQ(Utf8(lists.linkLines), Rows{"a--b"});
    EXPECT_TRUE(lists.exemptionLines.empty());

    Exec("ALTER TABLE brain RENAME TO other2;");
    EXPECT_THROW(ReadLearnedLists(dir_.path(), lists), DatabaseError);
    // The lists still held a--b from the call before. A new read empties them first, so a failure
    // cannot leave old lines that look current.
    EXPECT_TRUE(lists.linkLines.empty() && lists.linkKeys.empty());
}

// A line deletes what it stands for, by the value stored, never by a copy that went through
// Shift_JIS: a name Shift_JIS cannot hold, or one that is no UTF-8 at all, is deleted like any
// other, and an empty or NULL name deletes only the rows that are empty or NULL alike.
TEST_F(Review, EveryLineDeletesWhatItStandsFor) {
    Exec("INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k1', '鎮痛薬（旧名）', "
         "'腰痛症'), ('k2', '胃薬Ｂ', '胃炎'), (NULL, '鍵なし', '頭痛');");
    Exec("INSERT INTO musi VALUES ('1SI-', '初診料'), ('2SI-', '初診料'), ('3SI-', NULL), "
         "('4SI-', ''), ('5SI-', 'café'), ('6SI-', '再診料'), "
         "('7SI-', CAST(x'80' AS TEXT));");
    // Lines are in Shift_JIS, so the wanted text is converted before the search. The index found
    // also fits the list of keys.
    const auto lineOf = [&](const std::vector<std::string>& lines, const std::string& utf8) {
        const auto it = std::find(lines.begin(), lines.end(), S(utf8));
        EXPECT_NE(it, lines.end()) << utf8;
        return static_cast<std::size_t>(it - lines.begin());
    };
    LearnedLists lists;
    ReadLearnedLists(dir_.path(), lists);
    // The line shows one name, but its key is k1, so the row stored under the old name goes too.
    DeleteLinks(dir_.path(), lists.linkKeys[lineOf(lists.linkLines, "鎮痛薬Ａ--腰痛症")]);
    ReadLearnedLists(dir_.path(), lists);
    // The key here is nullopt, which has to match the row whose key is NULL. In SQL a plain
    // comparison with = would never find it.
    DeleteLinks(dir_.path(), lists.linkKeys[lineOf(lists.linkLines, "鍵なし--頭痛")]);
    EXPECT_EQ(Dump("brain"), Rows{"k2|胃薬Ｂ|胃炎"}); // every copy of k1, and the keyless one

    ReadLearnedLists(dir_.path(), lists);
    // What Shift_JIS cannot show becomes a question mark, so "caf?" and "?" are no longer the
    // stored names. The order is that of the stored bytes: NULL, empty, c, 80, then the kanji.
    ASSERT_EQ(Utf8(lists.exemptionLines),
              (Rows{"", "", "caf?", "?", "再診料", "初診料", "初診料"}));
    DeleteExemptions(dir_.path(), lists.exemptionNames[2]); // café
    EXPECT_EQ(Dump("musi").size(), 6u);
    ReadLearnedLists(dir_.path(), lists);
    // Each deletion moves the later lines up, so index 2 now means the next name. The lists must
    // be read again before an index is used.
    DeleteExemptions(dir_.path(), lists.exemptionNames[2]); // the byte 0x80
    ReadLearnedLists(dir_.path(), lists);
    DeleteExemptions(dir_.path(), lists.exemptionNames[1]); // the empty name, not NULL
    EXPECT_EQ(Dump("musi"), (Rows{"1SI-|初診料", "2SI-|初診料", "3SI-|<null>", "6SI-|再診料"}));
    ReadLearnedLists(dir_.path(), lists);
    DeleteExemptions(dir_.path(), lists.exemptionNames[0]); // NULL
    ReadLearnedLists(dir_.path(), lists);
    // With NULL gone the lines are 再診料, 初診料, 初診料. Index 2 is the second 初診料, and deleting by its
    // name removes 1SI- and 2SI- together.
    DeleteExemptions(dir_.path(), lists.exemptionNames[2]); // 初診料: every item of the name
    EXPECT_EQ(Dump("musi"), Rows{"6SI-|再診料"});
}

// An undo stores again exactly what a deletion took: every copy of a link, an exemption's
// stored values (NULL, bytes that are no UTF-8) and its group's note.
TEST_F(Review, ADeletionIsUndoneExactly) {
    Exec("INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k1', '鎮痛薬（旧名）', NULL), "
         "('k2', '胃薬Ｂ', '胃炎');");
    Exec("INSERT INTO musi VALUES ('1SI-', '初診料'), (NULL, '初診料'), "
         "(CAST(x'80' AS TEXT), 'x'), ('2SI-', '再診料');");
    Exec(learned::kGroupTable.CreateInFile());
    Exec("INSERT INTO musi_group VALUES ('1SI-', '初診料', 'basic-fees');");
    const Rows brain = Dump("brain"), musi = Dump("musi"), notes = Dump("musi_group");
    // Restored rows are inserted anew and may end up behind rows that were never deleted, so
    // contents are compared without regard to order.
    const auto sorted = [](Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    struct Case {
        const char* what;
        std::function<DeletedRows()> remove;
        std::size_t links, exemptions, groupNotes;
    };
    // The name 初診料 belongs to two exemptions, 1SI- and one with a NULL key, but only the first has
    // a group note, hence 2 and 1. Deleting an unknown key is no error and returns an empty
    // result, which can be restored like the others.
    const Case cases[] = {
        {"both copies of k1", [&] { return DeleteLinks(dir_.path(), "k1"); }, 2, 0, 0},
        {"初診料, the group's and the clerk's",
         [&] { return DeleteExemptions(dir_.path(), "初診料"); }, 0, 2, 1},
        {"x, of a key that is no UTF-8", [&] { return DeleteExemptions(dir_.path(), "x"); }, 0, 1,
         0},
        {"nothing", [&] { return DeleteLinks(dir_.path(), "none"); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const DeletedRows deleted = c.remove();
        EXPECT_EQ(deleted.links.size(), c.links) << c.what;
        EXPECT_EQ(deleted.exemptions.size(), c.exemptions) << c.what;
        EXPECT_EQ(deleted.groupNotes.size(), c.groupNotes) << c.what;
        // The total over the three tables must fall by exactly the rows reported, so nothing is
        // deleted without being in the result.
        EXPECT_EQ(Dump("brain").size() + Dump("musi").size() + Dump("musi_group").size(),
                  brain.size() + musi.size() + notes.size() - c.links - c.exemptions - c.groupNotes)
            << c.what;
        RestoreDeleted(dir_.path(), deleted);
        EXPECT_EQ(sorted(Dump("brain")), sorted(brain)) << c.what;
        EXPECT_EQ(sorted(Dump("musi")), sorted(musi)) << c.what;
        EXPECT_EQ(Dump("musi_group"), notes) << c.what;
    }
    LearnedLists lists;
    ReadLearnedLists(dir_.path(), lists);
    // Both exemptions named 初診料 are back, but just one line may carry the group. The one with the
    // NULL key had no note and must not gain one through the shared name.
    EXPECT_EQ(std::count(lists.exemptionGroups.begin(), lists.exemptionGroups.end(), "basic-fees"),
              1);
}

// The review shows the clerk's own exemptions first, then each group's; groups it does not
// know by their id, after the known ones.
TEST(ReviewParts, OwnFirstThenEachGroup) {
    // groups holds the group id for each exemption line, empty for the clerk's own. parts lists,
    // for each heading, the indexes of its lines.
    struct Case {
        std::vector<std::string> groups;
        std::vector<std::pair<std::string, std::vector<std::size_t>>> parts;
    };
    const Case cases[] = {
        {{}, {{"", {}}}},
        {{"", ""}, {{"", {0, 1}}}},
        {{"common-fees", "", "basic-fees", "", "common-fees"},
         {{"", {1, 3}}, {"basic-fees", {2}}, {"common-fees", {0, 4}}}},
        {{"later", "basic-fees", "another"},
         {{"", {}}, {"basic-fees", {1}}, {"another", {2}}, {"later", {0}}}},
    };
    for (const Case& c : cases) {
        LearnedLists lists;
        lists.exemptionGroups = c.groups;
        std::vector<std::pair<std::string, std::vector<std::size_t>>> parts;
        for (const ExemptionPart& p : ExemptionParts(lists))
            parts.emplace_back(p.group, p.lines);
        EXPECT_EQ(parts, c.parts) << c.groups.size();
    }
    // A known group is shown by its Japanese title, an unknown one by its id, each followed by the
    // number of lines.
    EXPECT_EQ(SjisToUtf8(ExemptionPartHeading("basic-fees", 2142)), "基本診療料（2142件）");
    EXPECT_EQ(SjisToUtf8(ExemptionPartHeading("later", 1)), "later（1件）");
}

TEST_F(Review, AFailedDeletionDeletesNothing) {
    Exec("INSERT INTO brain VALUES ('k1', 'a', 'b');");
    FileDatabase other = Learn();
    // A second connection holds the lock, so the deletion fails with an exception instead of
    // returning an empty result, which would look like nothing to delete.
    other.ExecSQL("BEGIN EXCLUSIVE;");
    EXPECT_THROW(DeleteLinks(dir_.path(), "k1"), DatabaseError);
    // Released before the table is read, since an exclusive lock can keep readers out as well.
    other.ExecSQL("ROLLBACK;");
    EXPECT_EQ(Dump("brain"), Rows{"k1|a|b"});
}

} // namespace
