#pragma once

#include <cstdint>
#include <string>

#include "db/Statement.h"
#include "db/TableSchema.h"

// data.dll, what the clinic taught: the learned links (brain: key, item name, disease name), the
// exemptions (musi: key, item name) and where exemptions came from (musi_group), every statement
// on them in the words of a file and of a server, and their indexes. Values are always bound;
// names are UTF-8.
namespace learned {

inline constexpr const char* kFileName = "data.dll";

inline constexpr TableSchema kBrainTable{"brain", kTextColumns};
inline constexpr TableSchema kMusiTable{"musi", std::span(kTextColumns).first(2)};
// The exemptions a group stored (the basic fees, the common fees): the exemption's key and name
// as musi holds them, and the group's id. An exemption without such a row is the clerk's own,
// so musi keeps its rows as they always were. Files made before groups lack the table: it is
// made where a group or a group's row is first stored, never by a reading.
inline constexpr TableSchema kGroupTable{"musi_group", kTextColumns, true};
inline const std::string kGroupsExist = kGroupTable.ExistsInFile();

// The file: its tables, and its indexes, ensured at every start in this order (on a server by
// its set-up).
inline constexpr const TableSchema* kFileTables[] = {&kBrainTable, &kMusiTable, &kGroupTable};
inline constexpr IndexSchema kIndexes[] = {
    {"brain_index", kBrainTable.name, "c1"},
    {"musi_index", kMusiTable.name, "c1"},
};
inline constexpr FileSchema kFile{kFileName, kFileTables, kIndexes};

// The check: whether a key is there (at most one row, through the index).
inline constexpr Statement kExemption{"SELECT 1 FROM musi WHERE c1 = ? LIMIT 1;",
                                      "SELECT 1 FROM musi WHERE c1 = $1 LIMIT 1", Statement::Read};
inline constexpr Statement kLink{"SELECT 1 FROM brain WHERE c1 = ? LIMIT 1;",
                                 "SELECT 1 FROM brain WHERE c1 = $1 LIMIT 1", Statement::Read};

inline const MadeStatement kInsertLink = kBrainTable.Insert();
// How many copies of one link (key and both names) are stored.
inline constexpr Statement kCountSameLink{
    "SELECT count(*) FROM brain WHERE c1 = ? AND c2 IS ? AND c3 IS ?;",
    "SELECT count(*) FROM brain WHERE c1 = $1 AND c2 IS NOT DISTINCT FROM $2 AND c3 IS NOT "
    "DISTINCT FROM $3",
    Statement::Read};

// Every key at once, for a pass that asks more keys than there are; and at most how many there
// are (the largest rowid, read from the end of the table without walking it).
inline constexpr Statement kAllLinkKeys{"SELECT c1 FROM brain;",
                                        "SELECT c1 FROM brain ORDER BY rowid", Statement::Read};
inline constexpr Statement kAllExemptionKeys{"SELECT c1 FROM musi;",
                                             "SELECT c1 FROM musi ORDER BY rowid", Statement::Read};
inline constexpr Statement kLinkKeysAtMost{"SELECT ifnull(max(rowid), 0) FROM brain;",
                                           "SELECT coalesce(max(rowid), 0) FROM brain",
                                           Statement::Read};
inline constexpr Statement kExemptionKeysAtMost{"SELECT ifnull(max(rowid), 0) FROM musi;",
                                                "SELECT coalesce(max(rowid), 0) FROM musi",
                                                Statement::Read};
inline const MadeStatement kInsertExemption = kMusiTable.Insert();

// A server's keys, read whole with where each stands, and what a window's later pass reads
// instead: the keys stored since with how many keys each table holds, which tells a deletion (or
// a row stored below those seen) that the new rows cannot show. The counts' rows hold an empty
// text, not NULL, where the keys stand: a server cannot trace a union's column to a table, and a
// computed column whose first value is NULL would read empty in every row; for the same reason
// a key that is NULL is left out (it backs nothing, and is not counted either).
inline constexpr Statement kAllLinkRows{
    "SELECT rowid, c1 FROM brain;", "SELECT rowid, c1 FROM brain ORDER BY rowid", Statement::Read};
inline constexpr Statement kAllExemptionRows{
    "SELECT rowid, c1 FROM musi;", "SELECT rowid, c1 FROM musi ORDER BY rowid", Statement::Read};
// What the rows of kKeysStoredSince say in their first column: a key of brain or of musi with
// its rowid, or how many keys the table holds.
enum class StoredSinceRow : int { Link = 0, LinkCount = 1, Exemption = 2, ExemptionCount = 3 };
inline constexpr Statement kKeysStoredSince{
    "SELECT 0, rowid, c1 FROM brain WHERE rowid > ? AND c1 IS NOT NULL UNION ALL SELECT 1, "
    "count(c1), '' FROM brain "
    "UNION ALL SELECT 2, rowid, c1 FROM musi WHERE rowid > ? AND c1 IS NOT NULL "
    "UNION ALL SELECT 3, count(c1), '' FROM musi;",
    "SELECT 0, rowid, c1 FROM brain WHERE rowid > $1 AND c1 IS NOT NULL UNION ALL SELECT 1, "
    "count(c1), '' FROM brain "
    "UNION ALL SELECT 2, rowid, c1 FROM musi WHERE rowid > $2 AND c1 IS NOT NULL "
    "UNION ALL SELECT 3, count(c1), '' FROM musi ORDER BY 1, 2",
    Statement::Read};
// Which of one claim's keys a server holds, in one question: the learning keys and the
// exemption keys each as one array (the server's text form, {"k1","k2"}); 0 marks a link, 1 an
// exemption. A server's statement only.
// What the rows of kKeysAmong say in their first column: a key found in brain or in musi.
enum class KeyAmongRow : std::int64_t { Link = 0, Exemption = 1 };
inline constexpr Statement kKeysAmong{{},
                                      "SELECT 0, c1 FROM brain WHERE c1 = ANY($1::text[]) "
                                      "UNION ALL SELECT 1, c1 FROM musi WHERE c1 = ANY($2::text[])",
                                      Statement::Read};

// The review: every row, by stored item name, with what deletes it again.
inline constexpr Statement kAllLinks{"SELECT * FROM brain ORDER BY c2;",
                                     "SELECT c1, c2, c3 FROM brain ORDER BY c2 NULLS FIRST, rowid",
                                     Statement::Read};
inline constexpr Statement kAllExemptions{"SELECT * FROM musi ORDER BY c2;",
                                          "SELECT c1, c2 FROM musi ORDER BY c2 NULLS FIRST, rowid",
                                          Statement::Read};
inline constexpr Statement kDeleteLinks{"DELETE FROM brain WHERE c1 IS ?;",
                                        "DELETE FROM brain WHERE c1 IS NOT DISTINCT FROM $1",
                                        Statement::Write};
// By the stored value itself, NULL included: a converted copy might name another row.
inline constexpr Statement kDeleteExemptions{"DELETE FROM musi WHERE c2 IS ?;",
                                             "DELETE FROM musi WHERE c2 IS NOT DISTINCT FROM $1",
                                             Statement::Write};

// The learned-data file: every row, in the database's order.
inline constexpr Statement kExportLinks{"SELECT c1, c2, c3 FROM brain;",
                                        "SELECT c1, c2, c3 FROM brain ORDER BY rowid",
                                        Statement::Read};
inline constexpr Statement kExportExemptions{
    "SELECT c1, c2 FROM musi;", "SELECT c1, c2 FROM musi ORDER BY rowid", Statement::Read};
inline constexpr Statement kExportGroups{"SELECT c1, c2, c3 FROM musi_group;",
                                         "SELECT c1, c2, c3 FROM musi_group ORDER BY rowid",
                                         Statement::Read};

// A deletion in the review, read before it is done so that it can be put back.
inline constexpr Statement kLinksOfKey{
    "SELECT c1, c2, c3 FROM brain WHERE c1 IS ?;",
    "SELECT c1, c2, c3 FROM brain WHERE c1 IS NOT DISTINCT FROM $1 ORDER BY rowid",
    Statement::Read};
inline constexpr Statement kExemptionsNamed{
    "SELECT c1, c2 FROM musi WHERE c2 IS ?;",
    "SELECT c1, c2 FROM musi WHERE c2 IS NOT DISTINCT FROM $1 ORDER BY rowid", Statement::Read};
inline constexpr Statement kGroupRowsNamed{
    "SELECT c1, c2, c3 FROM musi_group WHERE c2 IS ?;",
    "SELECT c1, c2, c3 FROM musi_group WHERE c2 IS NOT DISTINCT FROM $1 ORDER BY rowid",
    Statement::Read};
inline constexpr Statement kDeleteGroupRowsNamed{
    "DELETE FROM musi_group WHERE c2 IS ?;",
    "DELETE FROM musi_group WHERE c2 IS NOT DISTINCT FROM $1", Statement::Write};

// The groups: storing one's row, and taking a whole group back. A group's row names one musi row
// by its values: the first such row is the one deleted, so a copy the clerk stored herself stays.
inline const MadeStatement kInsertGroupRow = kGroupTable.Insert();
inline constexpr Statement kGroupRowsOf{
    "SELECT c1, c2 FROM musi_group WHERE c3 = ?;",
    "SELECT c1, c2 FROM musi_group WHERE c3 = $1 ORDER BY rowid", Statement::Read};
inline constexpr Statement kGroupCounts{
    "SELECT c3, count(*) FROM musi_group GROUP BY c3 ORDER BY c3;",
    "SELECT c3, count(*) FROM musi_group GROUP BY c3 ORDER BY c3 NULLS FIRST", Statement::Read};
// Every row of those values, first first: a group taken back deletes one per note.
inline constexpr Statement kExemptionRowids{
    "SELECT rowid FROM musi WHERE c1 IS ? AND c2 IS ? ORDER BY rowid;",
    "SELECT rowid FROM musi WHERE c1 IS NOT DISTINCT FROM $1 AND c2 IS NOT DISTINCT FROM $2 ORDER "
    "BY rowid",
    Statement::Read};
inline constexpr Statement kDeleteExemptionRow{
    "DELETE FROM musi WHERE rowid = ?;", "DELETE FROM musi WHERE rowid = $1", Statement::Write};
inline constexpr Statement kDeleteGroupRowsOf{"DELETE FROM musi_group WHERE c3 = ?;",
                                              "DELETE FROM musi_group WHERE c3 = $1",
                                              Statement::Write};

// Taking back one store of the month's table: the newest row of exactly its values, so that an
// older copy (the clerk's, a group's) stays.
inline constexpr Statement kNewestLinkRowid{
    "SELECT rowid FROM brain WHERE c1 IS ? AND c2 IS ? AND c3 IS ? ORDER BY rowid DESC LIMIT 1;",
    "SELECT rowid FROM brain WHERE c1 IS NOT DISTINCT FROM $1 AND c2 IS NOT DISTINCT FROM $2 AND "
    "c3 IS NOT DISTINCT FROM $3 ORDER BY rowid DESC LIMIT 1",
    Statement::Read};
inline constexpr Statement kNewestExemptionRowid{
    "SELECT rowid FROM musi WHERE c1 IS ? AND c2 IS ? ORDER BY rowid DESC LIMIT 1;",
    "SELECT rowid FROM musi WHERE c1 IS NOT DISTINCT FROM $1 AND c2 IS NOT DISTINCT FROM $2 ORDER "
    "BY rowid DESC LIMIT 1",
    Statement::Read};
inline constexpr Statement kDeleteLinkRow{"DELETE FROM brain WHERE rowid = ?;",
                                          "DELETE FROM brain WHERE rowid = $1", Statement::Write};

} // namespace learned
