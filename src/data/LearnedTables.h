#pragma once

// data.dll, what the clinic taught: the learned links (brain: key, item name, disease name), the
// exemptions (musi: key, item name) and where exemptions came from (musi_group), every statement
// on them, and their indexes. Values are always bound; names are UTF-8.
namespace learned {

inline constexpr const char* kFileName = "data.dll";

inline constexpr const char* kCreateBrain =
    "CREATE TABLE IF NOT EXISTS brain (c1 TEXT, c2 TEXT, c3 TEXT);";
inline constexpr const char* kCreateMusi = "CREATE TABLE IF NOT EXISTS musi (c1 TEXT, c2 TEXT);";
// The exemptions a group stored (the basic fees, the common fees): the exemption's key and name
// as musi holds them, and the group's id. An exemption without such a row is the clerk's own,
// so musi keeps its rows as they always were. Files made before groups lack the table: it is
// made where a group or a group's row is first stored, never by a reading.
inline constexpr const char* kCreateGroups =
    "CREATE TABLE IF NOT EXISTS musi_group (c1 TEXT, c2 TEXT, c3 TEXT);";
inline constexpr const char* kGroupsExist =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'musi_group' COLLATE NOCASE "
    "LIMIT 1;";
// Ensured at every start, in this order.
inline constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS brain_index on brain (c1);",
    "CREATE INDEX IF NOT EXISTS musi_index on musi (c1);",
};

// The check: whether a key is there (at most one row, through the index).
inline constexpr const char* kExemption = "SELECT 1 FROM musi WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kLink = "SELECT 1 FROM brain WHERE c1 = ? LIMIT 1;";

inline constexpr const char* kInsertLink = "INSERT INTO brain (c1, c2, c3) VALUES (?, ?, ?);";
// How many copies of one link (key and both names) are stored.
inline constexpr const char* kCountSameLink =
    "SELECT count(*) FROM brain WHERE c1 = ? AND c2 IS ? AND c3 IS ?;";

// Every key at once, for a pass that asks more keys than there are; and at most how many there
// are (the largest rowid, read from the end of the table without walking it).
inline constexpr const char* kAllLinkKeys = "SELECT c1 FROM brain;";
inline constexpr const char* kAllExemptionKeys = "SELECT c1 FROM musi;";
inline constexpr const char* kLinkKeysAtMost = "SELECT ifnull(max(rowid), 0) FROM brain;";
inline constexpr const char* kExemptionKeysAtMost = "SELECT ifnull(max(rowid), 0) FROM musi;";
inline constexpr const char* kInsertExemption = "INSERT INTO musi (c1, c2) VALUES (?, ?);";

// A server's keys, read whole with where each stands, and what a window's later pass reads
// instead: the keys stored since with how many keys each table holds, which tells a deletion (or
// a row stored below those seen) that the new rows cannot show.
inline constexpr const char* kAllLinkRows = "SELECT rowid, c1 FROM brain;";
inline constexpr const char* kAllExemptionRows = "SELECT rowid, c1 FROM musi;";
inline constexpr const char* kKeysStoredSince =
    "SELECT 0, rowid, c1 FROM brain WHERE rowid > ? UNION ALL SELECT 1, count(c1), NULL FROM brain "
    "UNION ALL SELECT 2, rowid, c1 FROM musi WHERE rowid > ? "
    "UNION ALL SELECT 3, count(c1), NULL FROM musi;";
// Which of one claim's keys a server holds, in one question: the learning keys and the
// exemption keys each as one array (the server's text form, {"k1","k2"}); 0 marks a link, 1 an
// exemption. A server's statement only.
inline constexpr const char* kKeysAmong =
    "SELECT 0, c1 FROM brain WHERE c1 = ANY(?::text[]) "
    "UNION ALL SELECT 1, c1 FROM musi WHERE c1 = ANY(?::text[]);";

// The review: every row, by stored item name, with what deletes it again.
inline constexpr const char* kAllLinks = "SELECT * FROM brain ORDER BY c2;";
inline constexpr const char* kAllExemptions = "SELECT * FROM musi ORDER BY c2;";
inline constexpr const char* kDeleteLinks = "DELETE FROM brain WHERE c1 IS ?;";
// By the stored value itself, NULL included: a converted copy might name another row.
inline constexpr const char* kDeleteExemptions = "DELETE FROM musi WHERE c2 IS ?;";

// The learned-data file: every row, in the database's order.
inline constexpr const char* kExportLinks = "SELECT c1, c2, c3 FROM brain;";
inline constexpr const char* kExportExemptions = "SELECT c1, c2 FROM musi;";
inline constexpr const char* kExportGroups = "SELECT c1, c2, c3 FROM musi_group;";

// A deletion in the review, read before it is done so that it can be put back.
inline constexpr const char* kLinksOfKey = "SELECT c1, c2, c3 FROM brain WHERE c1 IS ?;";
inline constexpr const char* kExemptionsNamed = "SELECT c1, c2 FROM musi WHERE c2 IS ?;";
inline constexpr const char* kGroupRowsNamed = "SELECT c1, c2, c3 FROM musi_group WHERE c2 IS ?;";
inline constexpr const char* kDeleteGroupRowsNamed = "DELETE FROM musi_group WHERE c2 IS ?;";

// The groups: storing one's row, and taking a whole group back. A group's row names one musi row
// by its values: the first such row is the one deleted, so a copy the clerk stored herself stays.
inline constexpr const char* kInsertGroupRow =
    "INSERT INTO musi_group (c1, c2, c3) VALUES (?, ?, ?);";
inline constexpr const char* kGroupRowsOf = "SELECT c1, c2 FROM musi_group WHERE c3 = ?;";
inline constexpr const char* kGroupCounts =
    "SELECT c3, count(*) FROM musi_group GROUP BY c3 ORDER BY c3;";
// Every row of those values, first first: a group taken back deletes one per note.
inline constexpr const char* kExemptionRowids =
    "SELECT rowid FROM musi WHERE c1 IS ? AND c2 IS ? ORDER BY rowid;";
inline constexpr const char* kDeleteExemptionRow = "DELETE FROM musi WHERE rowid = ?;";
inline constexpr const char* kDeleteGroupRowsOf = "DELETE FROM musi_group WHERE c3 = ?;";

// Taking back one store of the month's table: the newest row of exactly its values, so that an
// older copy (the clerk's, a group's) stays.
inline constexpr const char* kNewestLinkRowid =
    "SELECT rowid FROM brain WHERE c1 IS ? AND c2 IS ? AND c3 IS ? ORDER BY rowid DESC LIMIT 1;";
inline constexpr const char* kNewestExemptionRowid =
    "SELECT rowid FROM musi WHERE c1 IS ? AND c2 IS ? ORDER BY rowid DESC LIMIT 1;";
inline constexpr const char* kDeleteLinkRow = "DELETE FROM brain WHERE rowid = ?;";

} // namespace learned
