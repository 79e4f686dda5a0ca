#pragma once

// The fixed statement texts of the database files. They appear byte for byte in failure
// messages the user reads, so they are written once, here.
namespace statements {

// Every connection, right after opening.
inline constexpr const char* kSynchronousNormal = "PRAGMA SYNCHRONOUS=NORMAL;";
inline constexpr const char* kTempStoreMemory = "PRAGMA temp_store = MEMORY;";
// The automatic-learning connection only, after opening.
inline constexpr const char* kSynchronousOff = "PRAGMA synchronous = OFF;";

inline constexpr const char* kBegin = "BEGIN TRANSACTION;";
inline constexpr const char* kCommit = "COMMIT;";
inline constexpr const char* kRollback = "ROLLBACK;";

// Indexes ensured at every start, per file, in the order they are run.
inline constexpr const char* kMasterIndexes[] = {
    "CREATE INDEX IF NOT EXISTS iyakuhin_index on iyakuhin (c3);",
    "CREATE INDEX IF NOT EXISTS sinryoukoui_index on sinryoukoui (c3);",
    "CREATE INDEX IF NOT EXISTS syoubyoumei_index on syoubyoumei (c3);",
    "CREATE INDEX IF NOT EXISTS tokuteikizai_index on tokuteikizai (c3);",
};
inline constexpr const char* kLearnIndexes[] = {
    "CREATE INDEX IF NOT EXISTS brain_index on brain (c1);",
    "CREATE INDEX IF NOT EXISTS musi_index on musi (c1);",
};
// Column names compare without case, so this indexes IyakuhinCode.
inline constexpr const char* kIndicationIndexes[] = {
    "CREATE INDEX IF NOT EXISTS spine_index on spine (iyakuhincode);",
};

// Additive indexes of the statistics for the lookups by key, drug and disease (the disease
// sums read only the index on c3 and c4); ensured when the automatic learning opens the file.
inline constexpr const char* kAutoStudyIndexes[] = {
    "CREATE INDEX IF NOT EXISTS Auto_c1 ON Auto (c1);",
    "CREATE INDEX IF NOT EXISTS Auto_c2 ON Auto (c2);",
    "CREATE INDEX IF NOT EXISTS Auto_c3 ON Auto (c3, c4);",
    "CREATE INDEX IF NOT EXISTS CountIY_c1 ON CountIY (c1);",
};

inline constexpr const char* kAnalyze = "ANALYZE;";
inline constexpr const char* kVacuum = "VACUUM;";

} // namespace statements
