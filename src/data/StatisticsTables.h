#pragma once

#include <string>
#include <vector>

#include "db/Statement.h"
#include "db/TableSchema.h"

// AutoStudy.SQ3, the automatic learning's statistics: scores of drugs met unbacked together with
// diseases (Auto: key, drug name, disease name, score, and what the score rests on: how many
// patients' claims and how many passes scored the key), how often each drug was met (CountIY:
// drug name, count minus one), the months counted (Months: the claim file's name, the SHA-256 of
// its bytes, when) and, once they were first uploaded to a server, the statistics' identity
// (Identity); every statement on them in the words of a file and of a server. Values are always
// bound; names are UTF-8.
namespace statistics {

inline constexpr const char* kFileName = "AutoStudy.SQ3";

// The support, c5 (patients: each patient once per pass, however often the claim holds the item)
// and c6 (passes), came later: rows of earlier versions hold NULL there, which stays NULL when a
// pass or an upload adds to them, since part of the score rests on what nobody counted.
inline constexpr TableSchema::Column kAutoColumns[] = {
    {"c1", TableSchema::Type::Text},          {"c2", TableSchema::Type::Text},
    {"c3", TableSchema::Type::Text},          {"c4", TableSchema::Type::Integer},
    {"c5", TableSchema::Type::Integer, true}, {"c6", TableSchema::Type::Integer, true}};
inline constexpr TableSchema::Column kCountColumns[] = {{"c1", TableSchema::Type::Text},
                                                        {"c2", TableSchema::Type::Integer}};
inline constexpr TableSchema kAutoTable{"Auto", kAutoColumns};
inline constexpr TableSchema kCountTable{"CountIY", kCountColumns};
// The months counted (below): made later.
inline constexpr TableSchema kMonthsTable{"Months", kTextColumns, true};

// The file: its tables, and its indexes, ensured in this order when the automatic learning opens
// the file (on a server by its set-up). Those for the lookups by drug and disease (the disease
// sums read only the index on c3 and c4) are rebuilt: a pass that adds many rows drops them and
// builds them again after its inserts. The index by key that earlier versions made is dropped: a
// pass now finds its rows by rowid, and the index only slowed every insert.
inline constexpr const TableSchema* kFileTables[] = {&kAutoTable, &kCountTable, &kMonthsTable};
inline constexpr IndexSchema kIndexes[] = {
    {"Auto_c2", kAutoTable.name, "c2", IndexSchema::Group::Rebuilt, true},
    {"Auto_c3", kAutoTable.name, "c3, c4", IndexSchema::Group::Rebuilt, true},
    {"CountIY_c1", kCountTable.name, "c1", IndexSchema::Group::Kept, true},
};
inline constexpr const char* kDroppedIndexes[] = {"Auto_c1"};
inline constexpr FileSchema kFile{kFileName, kFileTables, kIndexes, kDroppedIndexes};

// Both tables that a file must hold are there (a missing statistics file is created empty and
// gets no index).
inline const std::string kTables = kFile.RequiredCountInFile();
inline const std::string kDropKeyIndex = DropIndexInFile(kDroppedIndexes[0]);
// What a pass that rebuilds the indexes drops, and builds again.
inline const std::vector<std::string> kDropAutoIndexes = [] {
    std::vector<std::string> drops;
    for (const IndexSchema& index : kIndexes)
        if (index.group == IndexSchema::Group::Rebuilt)
            drops.push_back(index.DropInFile());
    return drops;
}();
inline const std::vector<MadeStatement> kAutoIndexes = [] {
    std::vector<MadeStatement> made;
    for (const IndexSchema& index : kIndexes)
        if (index.group == IndexSchema::Group::Rebuilt)
            made.push_back(index.Create());
    return made;
}();

// A month's statistics fill tens of megabytes. On pages of 64 KiB a pass writes them with a
// sixteenth of the calls that pages of 4 KiB take, and its indexes are built over fewer, fuller
// pages. A file takes the size when it is made, when it is compacted, and when a pass finds it
// next to empty (at most kSmallFilePages pages); its rows stay as they are.
inline constexpr const char* kLargePages = "PRAGMA page_size = 65536;";
inline constexpr const char* kPageSize = "PRAGMA page_size;";
inline constexpr const char* kPageCount = "PRAGMA page_count;";
inline constexpr long long kLargePageSize = 65536;
inline constexpr long long kSmallFilePages = 16;

// The page cache of a pass's write (up to 256 MiB, in KiB), and what it was before.
inline constexpr const char* kCacheSize = "PRAGMA cache_size;";
inline constexpr const char* kLargeCache = "PRAGMA cache_size = -262144;";
// While new rows are appended with Auto's indexes dropped nothing is read back: a small cache
// writes the pages out as they fill and reuses the same memory, where the large one takes new
// memory for every page until the commit. The indexes are then built from the table as written.
inline constexpr const char* kAppendCache = "PRAGMA cache_size = -2000;";

// The collection pass.
inline constexpr Statement kScore{"SELECT c4 FROM Auto WHERE c1 = ? LIMIT 1;",
                                  "SELECT c4 FROM Auto WHERE c1 = $1 ORDER BY rowid LIMIT 1",
                                  Statement::Read};
// The score, the patients and the passes added.
inline constexpr Statement kAddScore{
    "UPDATE Auto SET c4 = c4 + ?, c5 = c5 + ?, c6 = c6 + ? WHERE c1 = ?;",
    "UPDATE Auto SET c4 = c4 + $1, c5 = c5 + $2, c6 = c6 + $3 WHERE c1 = $4", Statement::Write};
inline const MadeStatement kInsertScore = kAutoTable.Insert();
inline constexpr Statement kCount{"SELECT c2 FROM CountIY WHERE c1 = ? LIMIT 1;",
                                  "SELECT c2 FROM CountIY WHERE c1 = $1 ORDER BY rowid LIMIT 1",
                                  Statement::Read};
inline constexpr Statement kAddCount{"UPDATE CountIY SET c2 = c2 + 1 WHERE c1 = ?;",
                                     "UPDATE CountIY SET c2 = c2 + 1 WHERE c1 = $1",
                                     Statement::Write};
inline constexpr Statement kInsertCount{"INSERT INTO CountIY (c1, c2) VALUES (?, 0);",
                                        "INSERT INTO CountIY (c1, c2) VALUES ($1, 0)",
                                        Statement::Write};
// The same for a whole pass at once: every key and counted drug there was before it, then what
// it adds.
inline constexpr Statement kAllKeys{"SELECT rowid, c1 FROM Auto;",
                                    "SELECT rowid, c1 FROM Auto ORDER BY rowid", Statement::Read};
inline constexpr Statement kAddScoreAt{
    "UPDATE Auto SET c4 = c4 + ?, c5 = c5 + ?, c6 = c6 + ? WHERE rowid = ?;",
    "UPDATE Auto SET c4 = c4 + $1, c5 = c5 + $2, c6 = c6 + $3 WHERE rowid = $4", Statement::Write};
inline constexpr Statement kAllCountedDrugs{
    "SELECT c1 FROM CountIY;", "SELECT c1 FROM CountIY ORDER BY rowid", Statement::Read};
inline constexpr Statement kAddCounts{"UPDATE CountIY SET c2 = c2 + ? WHERE c1 = ?;",
                                      "UPDATE CountIY SET c2 = c2 + $1 WHERE c1 = $2",
                                      Statement::Write};
inline const MadeStatement kInsertCounted = kCountTable.Insert();

// The months counted, each recorded by the pass that counted it, in the pass's transaction: a
// pass whose answer was lost is not counted again when it is run once more. Files made before it
// lack the table: a pass or a reset makes it there. The latest count of a file's bytes.
inline const MadeStatement kInsertMonth = kMonthsTable.Insert();
inline constexpr Statement kLastCount{
    "SELECT c1, c3 FROM Months WHERE c2 = ? ORDER BY rowid desc LIMIT 1;",
    "SELECT c1, c3 FROM Months WHERE c2 = $1 ORDER BY rowid DESC LIMIT 1", Statement::Read};
inline constexpr Statement kDeleteAllMonths{"DELETE FROM Months;", "DELETE FROM Months",
                                            Statement::Write};
inline const std::string kMonthsExist = kMonthsTable.ExistsInFile();

// Which statistics these are: a random id, made when they are first uploaded to a server (or
// taken from the server they were downloaded from), so that a server adds them once.
inline constexpr TableSchema kIdentityTable{"Identity", std::span(kTextColumns).first(1)};
inline constexpr Statement kIdentity{"SELECT c1 FROM Identity ORDER BY rowid LIMIT 1;",
                                     "SELECT c1 FROM Identity ORDER BY rowid LIMIT 1",
                                     Statement::Read};
inline const MadeStatement kInsertIdentity = kIdentityTable.Insert();
inline const std::string kIdentityExists = kIdentityTable.ExistsInFile();

// Every row, in the order stored: what a copy to or from a server reads.
inline constexpr Statement kEveryScore{"SELECT c1, c2, c3, c4, c5, c6 FROM Auto;",
                                       "SELECT c1, c2, c3, c4, c5, c6 FROM Auto ORDER BY rowid",
                                       Statement::Read};
inline constexpr Statement kEveryCount{
    "SELECT c1, c2 FROM CountIY;", "SELECT c1, c2 FROM CountIY ORDER BY rowid", Statement::Read};
inline constexpr Statement kEveryMonth{"SELECT c1, c2, c3 FROM Months;",
                                       "SELECT c1, c2, c3 FROM Months ORDER BY rowid",
                                       Statement::Read};

// A copy from another terminal's folder adds its figures to the rows of the keys the server holds.
inline constexpr Statement kAllCountRows{"SELECT rowid, c1 FROM CountIY;",
                                         "SELECT rowid, c1 FROM CountIY ORDER BY rowid",
                                         Statement::Read};
inline constexpr Statement kAddCountAt{"UPDATE CountIY SET c2 = c2 + ? WHERE rowid = ?;",
                                       "UPDATE CountIY SET c2 = c2 + $1 WHERE rowid = $2",
                                       Statement::Write};

// The server's record of the statistics added to it: their identity, when, and from where.
// A server's table and statements only.
inline constexpr TableSchema kUploadsTable{"Uploads", kTextColumns};
inline constexpr Statement kUploadOf{
    {}, "SELECT c2, c3 FROM Uploads WHERE c1 = $1 ORDER BY rowid LIMIT 1", Statement::Read};
inline const MadeStatement kInsertUpload{{}, kUploadsTable.InsertOnServer(), Statement::Write};

// The proposals: the drugs by their counts, most first (the first stored among equals), one at
// a time from the one given (0: the most counted), and a drug's rows, highest score first.
inline constexpr Statement kCountedAt{
    "SELECT c1 FROM CountIY ORDER BY c2 desc, rowid LIMIT 1 OFFSET ?;",
    "SELECT c1 FROM CountIY ORDER BY c2 DESC NULLS LAST, rowid LIMIT 1 OFFSET $1", Statement::Read};
inline constexpr Statement kDrugRows{
    "SELECT c1, c2, c3, c4, c5, c6 FROM Auto WHERE c2 = ? ORDER BY c4 desc;",
    "SELECT c1, c2, c3, c4, c5, c6 FROM Auto WHERE c2 = $1 ORDER BY c4 DESC NULLS LAST, rowid",
    Statement::Read};
// Per disease of a drug, over every drug's rows of that disease: the sum of the scores, the sum
// of their squares and their number, in integer arithmetic. The same for a procedure or
// material: their diseases bear their kind's mark (below), so that the rows compared are of
// that kind alone.
inline constexpr Statement kDiseaseSums{
    "SELECT c3, sum(c4), sum(c4 * c4), count(c4) FROM Auto "
    "WHERE c3 IN (SELECT c3 FROM Auto WHERE c2 = ?) GROUP BY c3;",
    "SELECT c3, sum(c4), sum(c4 * c4), count(c4) FROM Auto WHERE c3 IN (SELECT c3 FROM Auto WHERE "
    "c2 = $1) GROUP BY c3 ORDER BY c3",
    Statement::Read};

// Procedures and materials are scored and counted under their UTF-8 name after the mark of
// their kind (Auto.c2, CountIY.c1), and their diseases' names bear it too (Auto.c3): an item
// never shares its scores and count with a drug, or an item of another kind, of the same name,
// and the disease rule compares it with its own kind. The marks begin with U+27EA, which has no
// Shift_JIS form: no name converted from a master can begin with it. Drugs and their diseases
// keep their bare names, so the rows of earlier versions are drugs' rows as they always were.
inline constexpr const char* kProcedureMark = "\u27EASI\u27EB"; // ⟪SI⟫
inline constexpr const char* kMaterialMark = "\u27EATO\u27EB";  // ⟪TO⟫

// Registration, next item, reset.
inline constexpr Statement kDeleteCount{"DELETE FROM CountIY WHERE c1 = ?;",
                                        "DELETE FROM CountIY WHERE c1 = $1", Statement::Write};
inline constexpr Statement kDeleteDrugScores{"DELETE FROM Auto WHERE c2 = ?;",
                                             "DELETE FROM Auto WHERE c2 = $1", Statement::Write};
inline constexpr Statement kDeleteAllScores{"DELETE FROM Auto;", "DELETE FROM Auto",
                                            Statement::Write};
inline constexpr Statement kDeleteAllCounts{"DELETE FROM CountIY;", "DELETE FROM CountIY",
                                            Statement::Write};

} // namespace statistics
