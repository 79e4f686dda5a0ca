#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

// The tables of the four database files as this system creates them: the importers, the
// data-set tool, the benchmark generator and the tests all make their files from here.
// Table and column names reach statement texts only from here, never from a file.
class TSQLiteDatabase;

namespace schema {

// A code master of analyzE3.dll and the official master file that fills it.
struct Master {
    char kind; // column 2 of the official files: Y, S, B, T
    const char* table;
    const char* label;           // what the table holds, for people
    int nameColumn;              // the lookups read it, so a table always has it
    const char* index;           // the statement that start-up runs
    std::size_t officialColumns; // of the published full file; an empty table gets these
};
extern const Master kMasters[4];
// The master of a kind letter, or nullptr.
const Master* MasterOfKind(std::string_view kind);

// The columns a master gets from the data-set tool and the benchmark: c1 … c6 of the official
// layout, enough for every name column.
inline constexpr std::size_t kShortMasterColumns = 6;
// "CREATE TABLE <table> (c1 TEXT, c2 TEXT, c3 INTEGER, …)" with `columns` columns. c3 is
// INTEGER so that a code bound as a number meets it through the index.
std::string CreateMasterTable(std::string_view table, std::size_t columns);
// "ALTER TABLE <table> ADD COLUMN c<column> …", typed as CreateMasterTable types it.
std::string AddMasterColumn(std::string_view table, std::size_t column);

// The names of a table's columns, in lower case (none when the table is missing).
std::set<std::string> ColumnNamesOf(TSQLiteDatabase& db, std::string_view table);

inline constexpr const char* kCreateBrain =
    "CREATE TABLE IF NOT EXISTS brain (c1 TEXT, c2 TEXT, c3 TEXT);";
inline constexpr const char* kCreateMusi = "CREATE TABLE IF NOT EXISTS musi (c1 TEXT, c2 TEXT);";
inline constexpr const char* kCreateSpine =
    "CREATE TABLE IF NOT EXISTS spine (IyakuhinCode INTEGER, kounou TEXT);";
inline constexpr const char* kCreateAuto =
    "CREATE TABLE IF NOT EXISTS Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER);";
inline constexpr const char* kCreateCountIY =
    "CREATE TABLE IF NOT EXISTS CountIY (c1 TEXT, c2 INTEGER);";

} // namespace schema
