#pragma once

// Statements on the automatic-learning statistics in AutoStudy.SQ3. Values are always bound.
namespace autostudy {

// The collection pass.
inline constexpr const char* kScore = "SELECT c4 FROM Auto WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kAddScore = "UPDATE Auto SET c4 = c4 + ? WHERE c1 = ?;";
inline constexpr const char* kInsertScore =
    "INSERT INTO Auto (c1, c2, c3, c4) VALUES (?, ?, ?, ?);";
inline constexpr const char* kCount = "SELECT c2 FROM CountIY WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kAddCount = "UPDATE CountIY SET c2 = c2 + 1 WHERE c1 = ?;";
inline constexpr const char* kInsertCount = "INSERT INTO CountIY (c1, c2) VALUES (?, 0);";

// The proposals.
inline constexpr const char* kMostCounted = "SELECT * FROM CountIY ORDER BY c2 desc LIMIT 1;";
inline constexpr const char* kDrugRows = "SELECT * FROM Auto WHERE c2 = ? ORDER BY c4 desc;";
// Per disease of a drug, over every drug's rows of that disease: the sum of the scores, the sum
// of their squares and their number, in integer arithmetic.
inline constexpr const char* kDiseaseSums =
    "SELECT c3, sum(c4), sum(c4 * c4), count(c4) FROM Auto "
    "WHERE c3 IN (SELECT c3 FROM Auto WHERE c2 = ?) GROUP BY c3;";

// Registration, next item, reset.
inline constexpr const char* kDeleteCount = "DELETE FROM CountIY WHERE c1 = ?;";
inline constexpr const char* kDeleteDrugScores = "DELETE FROM Auto WHERE c2 = ?;";
inline constexpr const char* kDeleteAllScores = "DELETE FROM Auto;";
inline constexpr const char* kDeleteAllCounts = "DELETE FROM CountIY;";

// Held for the length of a pass, between its many commits.
inline constexpr const char* kLockExclusive = "PRAGMA locking_mode = EXCLUSIVE;";
inline constexpr const char* kLockNormal = "PRAGMA locking_mode = NORMAL;";

// Both tables are there (a missing statistics file is created empty and gets no index).
inline constexpr const char* kTables =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('Auto', 'CountIY');";

} // namespace autostudy
