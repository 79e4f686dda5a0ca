#pragma once

// analyzE4.dll, the drug indications: spine (IyakuhinCode, kounou), one row per drug, written
// only by the import and read by the check.
namespace indications {

inline constexpr const char* kFileName = "analyzE4.dll";

inline constexpr const char* kCreateSpine =
    "CREATE TABLE IF NOT EXISTS spine (IyakuhinCode INTEGER, kounou TEXT);";
// Column names compare without case, so this indexes IyakuhinCode.
inline constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS spine_index on spine (iyakuhincode);",
};

// The indication text of one drug, the code bound as a number.
inline constexpr const char* kIndication =
    "SELECT kounou FROM spine WHERE IyakuhinCode = ? LIMIT 1;";

inline constexpr const char* kCount = "SELECT count(*) FROM spine;";
inline constexpr const char* kCodes = "SELECT DISTINCT IyakuhinCode FROM spine;";
inline constexpr const char* kDeleteAll = "DELETE FROM spine;";
inline constexpr const char* kInsert = "INSERT INTO spine (IyakuhinCode, kounou) VALUES (?, ?);";

} // namespace indications
