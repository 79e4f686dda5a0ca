#pragma once

#include "db/Statement.h"

// The fixed statements that every database file of the program shares. They appear byte for
// byte in failure messages the user reads, so they are written once, here; what belongs to one
// file (its tables, indexes and lookups) is written with that file, under src/data.
namespace statements {

// Every connection, right after opening.
inline constexpr const char* kSynchronousNormal = "PRAGMA SYNCHRONOUS=NORMAL;";
inline constexpr const char* kTempStoreMemory = "PRAGMA temp_store = MEMORY;";

// Every transaction of the program writes: it takes the write lock when it begins, so that a
// lock held elsewhere is waited for (a deferred one could not wait when its read lock had to
// grow into a write lock).
// A server is asked the same in its words; its writing transaction then locks the tables.
inline constexpr Statement kBegin{"BEGIN IMMEDIATE TRANSACTION;", "BEGIN", Statement::Begin};
inline constexpr Statement kCommit{"COMMIT;", "COMMIT", Statement::Commit};
inline constexpr Statement kRollback{"ROLLBACK;", "ROLLBACK", Statement::Write};

// Upkeep: fresh planner statistics, and a file compacted after deletions.
inline constexpr const char* kAnalyze = "ANALYZE;";
inline constexpr const char* kVacuum = "VACUUM;";
inline constexpr const char* kFreePages = "PRAGMA freelist_count;";

} // namespace statements
