#pragma once

// Statements on the learned links (brain) and exemptions (musi) of data.dll outside the check.
namespace learned {

// A link is inserted with the check's own statement (lookups::kInsertLink).
inline constexpr const char* kInsertExemption = "INSERT INTO musi (c1, c2) VALUES (?, ?);";
inline constexpr const char* kAllLinks = "SELECT * FROM brain ORDER BY c2;";
inline constexpr const char* kAllExemptions = "SELECT * FROM musi ORDER BY c2;";
inline constexpr const char* kDeleteLinks = "DELETE FROM brain WHERE c1 = ?;";
inline constexpr const char* kDeleteExemptions = "DELETE FROM musi WHERE c2 = ?;";

} // namespace learned
