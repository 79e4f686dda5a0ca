#pragma once

// The fixed statements that every database file of the program shares. They appear byte for
// byte in failure messages the user reads, so they are written once, here; what belongs to one
// file (its tables, indexes and lookups) is written with that file, under src/data.
namespace statements {

// Every connection, right after opening.
inline constexpr const char* kSynchronousNormal = "PRAGMA SYNCHRONOUS=NORMAL;";
inline constexpr const char* kTempStoreMemory = "PRAGMA temp_store = MEMORY;";

inline constexpr const char* kBegin = "BEGIN TRANSACTION;";
inline constexpr const char* kCommit = "COMMIT;";
inline constexpr const char* kRollback = "ROLLBACK;";

// Upkeep: fresh planner statistics, and a file compacted after deletions.
inline constexpr const char* kAnalyze = "ANALYZE;";
inline constexpr const char* kVacuum = "VACUUM;";

} // namespace statements
