#pragma once

#include <string>

#include "db/TableSchema.h"

// analyzE4.dll, the drug indications: spine (IyakuhinCode, kounou), one row per drug, written
// only by the import and read by the check.
namespace indications {

inline constexpr const char* kFileName = "analyzE4.dll";

inline constexpr TableSchema::Column kSpineColumns[] = {
    {"IyakuhinCode", TableSchema::Type::Integer}, {"kounou", TableSchema::Type::Text}};
inline constexpr TableSchema kSpineTable{"spine", kSpineColumns};
// The file: its table, and its index, ensured at every start. Column names compare without case,
// so the index is on IyakuhinCode.
inline constexpr const TableSchema* kFileTables[] = {&kSpineTable};
inline constexpr IndexSchema kIndexes[] = {{"spine_index", kSpineTable.name, "iyakuhincode"}};
inline constexpr FileSchema kFile{kFileName, kFileTables, kIndexes};

inline const std::string kCreateSpine = kSpineTable.CreateInFile();

// The indication text of one drug, the code bound as a number.
inline constexpr const char* kIndication =
    "SELECT kounou FROM spine WHERE IyakuhinCode = ? LIMIT 1;";

inline constexpr const char* kCount = "SELECT count(*) FROM spine;";
inline constexpr const char* kCodes = "SELECT DISTINCT IyakuhinCode FROM spine;";
inline const std::string kDeleteAll = kSpineTable.DeleteAllInFile();
inline const std::string kInsert = kSpineTable.InsertInFile();

} // namespace indications
