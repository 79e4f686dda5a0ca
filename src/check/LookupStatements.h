#pragma once

// Lookups and writes of the check. Each asks for at most one row through the index on the
// compared column; values are always bound.
namespace lookups {

inline constexpr const char* kDiseaseName = "SELECT c6 FROM syoubyoumei WHERE c3 = ? LIMIT 1;";
inline constexpr const char* kProcedureName = "SELECT c5 FROM sinryoukoui WHERE c3 = ? LIMIT 1;";
inline constexpr const char* kDrugName = "SELECT c5 FROM iyakuhin WHERE c3 = ? LIMIT 1;";
inline constexpr const char* kMaterialName = "SELECT c5 FROM tokuteikizai WHERE c3 = ? LIMIT 1;";

inline constexpr const char* kExemption = "SELECT 1 FROM musi WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kLink = "SELECT 1 FROM brain WHERE c1 = ? LIMIT 1;";
inline constexpr const char* kIndication =
    "SELECT kounou FROM spine WHERE IyakuhinCode = ? LIMIT 1;";
inline constexpr const char* kInsertLink = "INSERT INTO brain (c1, c2, c3) VALUES (?, ?, ?);";

} // namespace lookups
