#pragma once

// AutoStudy.SQ3, the automatic learning's statistics: scores of drugs met unbacked together with
// diseases (Auto: key, drug name, disease name, score), how often each drug was met (CountIY:
// drug name, count minus one), the months counted (Months: the claim file's name, the SHA-256 of
// its bytes, when) and, once they were first uploaded to a server, the statistics' identity
// (Identity). Values are always bound; names are UTF-8.
namespace statistics {

inline constexpr const char* kFileName = "AutoStudy.SQ3";

inline constexpr const char* kCreateAuto =
    "CREATE TABLE IF NOT EXISTS Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER);";
inline constexpr const char* kCreateCountIY =
    "CREATE TABLE IF NOT EXISTS CountIY (c1 TEXT, c2 INTEGER);";
// Additive indexes for the lookups by drug and disease (the disease sums read only the index
// on c3 and c4); ensured when the automatic learning opens the file. A pass that adds many rows
// drops the ones on Auto and builds them again after its inserts.
inline constexpr const char* kAutoIndexes[] = {
    "CREATE INDEX IF NOT EXISTS Auto_c2 ON Auto (c2);",
    "CREATE INDEX IF NOT EXISTS Auto_c3 ON Auto (c3, c4);",
};
inline constexpr const char* kDropAutoIndexes[] = {
    "DROP INDEX IF EXISTS Auto_c2;",
    "DROP INDEX IF EXISTS Auto_c3;",
};
// The index by key that earlier versions made: a pass now finds its rows by rowid, and the
// index only slowed every insert.
inline constexpr const char* kDropKeyIndex = "DROP INDEX IF EXISTS Auto_c1;";
inline constexpr const char* kCountIndex = "CREATE INDEX IF NOT EXISTS CountIY_c1 ON CountIY (c1);";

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

// The collection pass.
inline constexpr const char* kScore = "SELECT c4 FROM Auto WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kAddScore = "UPDATE Auto SET c4 = c4 + ? WHERE c1 = ?;";
inline constexpr const char* kInsertScore =
    "INSERT INTO Auto (c1, c2, c3, c4) VALUES (?, ?, ?, ?);";
inline constexpr const char* kCount = "SELECT c2 FROM CountIY WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kAddCount = "UPDATE CountIY SET c2 = c2 + 1 WHERE c1 = ?;";
inline constexpr const char* kInsertCount = "INSERT INTO CountIY (c1, c2) VALUES (?, 0);";
// The same for a whole pass at once: every key and counted drug there was before it, then what
// it adds.
inline constexpr const char* kAllKeys = "SELECT rowid, c1 FROM Auto;";
inline constexpr const char* kAddScoreAt = "UPDATE Auto SET c4 = c4 + ? WHERE rowid = ?;";
inline constexpr const char* kAllCountedDrugs = "SELECT c1 FROM CountIY;";
inline constexpr const char* kAddCounts = "UPDATE CountIY SET c2 = c2 + ? WHERE c1 = ?;";
inline constexpr const char* kInsertCounted = "INSERT INTO CountIY (c1, c2) VALUES (?, ?);";

// The months counted, each recorded by the pass that counted it, in the pass's transaction: a
// pass whose answer was lost is not counted again when it is run once more. Files made before it
// lack the table: a pass or a reset makes it there. The latest count of a file's bytes.
inline constexpr const char* kCreateMonths =
    "CREATE TABLE IF NOT EXISTS Months (c1 TEXT, c2 TEXT, c3 TEXT);";
inline constexpr const char* kInsertMonth = "INSERT INTO Months (c1, c2, c3) VALUES (?, ?, ?);";
inline constexpr const char* kLastCount =
    "SELECT c1, c3 FROM Months WHERE c2 = ? ORDER BY rowid desc LIMIT 1;";
inline constexpr const char* kDeleteAllMonths = "DELETE FROM Months;";
inline constexpr const char* kMonthsExist =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Months' COLLATE NOCASE "
    "LIMIT 1;";

// Which statistics these are: a random id, made when they are first uploaded to a server (or
// taken from the server they were downloaded from), so that a server adds them once.
inline constexpr const char* kCreateIdentity = "CREATE TABLE IF NOT EXISTS Identity (c1 TEXT);";
inline constexpr const char* kIdentity = "SELECT c1 FROM Identity ORDER BY rowid LIMIT 1;";
inline constexpr const char* kInsertIdentity = "INSERT INTO Identity (c1) VALUES (?);";
inline constexpr const char* kIdentityExists =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Identity' COLLATE NOCASE "
    "LIMIT 1;";

// Every row, in the order stored: what a copy to or from a server reads.
inline constexpr const char* kEveryScore = "SELECT c1, c2, c3, c4 FROM Auto;";
inline constexpr const char* kEveryCount = "SELECT c1, c2 FROM CountIY;";
inline constexpr const char* kEveryMonth = "SELECT c1, c2, c3 FROM Months;";

// A copy from another terminal's folder adds its figures to the rows of the keys the server holds.
inline constexpr const char* kAllCountRows = "SELECT rowid, c1 FROM CountIY;";
inline constexpr const char* kAddCountAt = "UPDATE CountIY SET c2 = c2 + ? WHERE rowid = ?;";

// The server's record of the statistics added to it: their identity, when, and from where.
inline constexpr const char* kUploadOf =
    "SELECT c2, c3 FROM Uploads WHERE c1 = ? ORDER BY rowid LIMIT 1;";
inline constexpr const char* kInsertUpload = "INSERT INTO Uploads (c1, c2, c3) VALUES (?, ?, ?);";

// The proposals.
inline constexpr const char* kMostCounted = "SELECT * FROM CountIY ORDER BY c2 desc LIMIT 1;";
inline constexpr const char* kDrugRows = "SELECT * FROM Auto WHERE c2 = ? ORDER BY c4 desc;";
// Per disease of a drug, over every drug's rows of that disease: the sum of the scores, the sum
// of their squares and their number, in integer arithmetic. The same for a procedure or
// material: their diseases bear their kind's mark (below), so that the rows compared are of
// that kind alone.
inline constexpr const char* kDiseaseSums =
    "SELECT c3, sum(c4), sum(c4 * c4), count(c4) FROM Auto "
    "WHERE c3 IN (SELECT c3 FROM Auto WHERE c2 = ?) GROUP BY c3;";

// Procedures and materials are scored and counted under their UTF-8 name after the mark of
// their kind (Auto.c2, CountIY.c1), and their diseases' names bear it too (Auto.c3): an item
// never shares its scores and count with a drug, or an item of another kind, of the same name,
// and the disease rule compares it with its own kind. The marks begin with U+27EA, which has no
// Shift_JIS form: no name converted from a master can begin with it. Drugs and their diseases
// keep their bare names, so the rows of earlier versions are drugs' rows as they always were.
inline constexpr const char* kProcedureMark = "\u27EASI\u27EB"; // ⟪SI⟫
inline constexpr const char* kMaterialMark = "\u27EATO\u27EB";  // ⟪TO⟫

// Registration, next item, reset.
inline constexpr const char* kDeleteCount = "DELETE FROM CountIY WHERE c1 = ?;";
inline constexpr const char* kDeleteDrugScores = "DELETE FROM Auto WHERE c2 = ?;";
inline constexpr const char* kDeleteAllScores = "DELETE FROM Auto;";
inline constexpr const char* kDeleteAllCounts = "DELETE FROM CountIY;";

// Both tables are there (a missing statistics file is created empty and gets no index).
inline constexpr const char* kTables =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('Auto', 'CountIY');";

} // namespace statistics
