#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "claim/Claim.h"
#include "db/TableSchema.h"

class FileDatabase;

// analyzE3.dll, the code masters: its tables, their indexes and lookups, as the importer, the
// set-up, the lookups and the data-set tool make and read them. Table and column names reach
// statement texts only from here, never from a file.
namespace masters {

inline constexpr const char* kFileName = "analyzE3.dll";

// A code master and the official master file that fills it.
struct Master {
    char kind; // column 2 of the official files: Y, S, B, T, Z
    const char* table;
    const char* label;           // what the table holds, for people
    int nameColumn;              // the lookups read it, so a table always has it
    IndexSchema index;           // on the code; start-up ensures those of kMasters, in order
    std::size_t officialColumns; // of the published full file; an empty table gets these
    const char* nameLookup;      // the name of one code, bound as a number
};
// The four masters every data folder has: start-up ensures their indexes, set-up makes them.
extern const Master kMasters[4];
// The modifier master (修飾語: "右側", "の疑い"), which only an import makes and indexes: a folder
// without it shows the disease names as they were before modifiers were read.
extern const Master kModifierMaster;
// Whether analyzE3.dll has the modifier master's table.
extern const std::string kModifierTableExists;
// The master of a kind letter (the modifier master's too), or nullptr.
const Master* MasterOfKind(std::string_view kind);
// The master of an item kind, and of the diseases.
const Master& MasterOf(ItemKind kind);
const Master& DiseaseMaster();

// The statements that make the tables and indexes of a new file, in order (the modifier master
// is not one of them: only an import makes it).
std::vector<std::string> CreateInFile();

// The columns a master gets from the data-set tool and the benchmark: c1 … c6 of the official
// layout, enough for every name column.
inline constexpr std::size_t kShortMasterColumns = 6;
// "CREATE TABLE <table> (c1 TEXT, c2 TEXT, c3 INTEGER, …)" with `columns` columns. c3 is
// INTEGER so that a code bound as a number meets it through the index.
std::string CreateMasterTable(std::string_view table, std::size_t columns);
// "ALTER TABLE <table> ADD COLUMN c<column> …", typed as CreateMasterTable types it.
std::string AddMasterColumn(std::string_view table, std::size_t column);

// The names of a table's columns, in lower case (none when the table is missing).
std::set<std::string> ColumnNamesOf(FileDatabase& db, std::string_view table);

// The procedures of a part of the fee schedule, code, name and item number (column 94): every
// one of a letter (column 85: A 基本診療料, B 医学管理等, D 検査, F 投薬, …), or those of one
// section of it, by its number and branch (columns 92 and 93: D026 is "026" and "00", B011-3 is
// "011" and "03").
inline constexpr const char* kFeesOfLetter =
    "SELECT c3, c5, c94 FROM sinryoukoui WHERE c85 = ? ORDER BY c3;";
inline constexpr const char* kFeesOfSection =
    "SELECT c3, c5, c94 FROM sinryoukoui WHERE c85 = ? AND c92 = ? AND c93 = ? ORDER BY c3;";
// Whether any procedure has a letter of the fee schedule: a master of other origin has the
// columns (every table is made as wide as the official file) but leaves them empty.
inline constexpr const char* kAnyFeeHasALetter =
    "SELECT EXISTS (SELECT 1 FROM sinryoukoui WHERE c85 <> '');";
// The same with whether an item is a base or an addition (column 69) and the notice that added
// it (column 86), for the sections that tell them apart.
inline constexpr const char* kFeesOfSectionWithKinds =
    "SELECT c3, c5, c94, c69, c86 FROM sinryoukoui WHERE c85 = ? AND c92 = ? AND c93 = ? "
    "ORDER BY c3;";

// A procedure's place among additions (see Lookups::ProcedureAdditions): columns 38 and 39,
// then the codes of the four age ranges of columns 100-111.
inline constexpr const char* kAdditionColumns[] = {"c38", "c39", "c102", "c105", "c108", "c111"};
inline constexpr const char* kAdditionFacts =
    "SELECT c38, c39, c102, c105, c108, c111 FROM sinryoukoui WHERE c3 = ? LIMIT 1;";

// Every disease's code and name: what an indication text is read for.
inline constexpr const char* kAllDiseaseNames = "SELECT c3, c6 FROM syoubyoumei;";

// A drug's general-name code (一般名コード, column 37): drugs of other makers with the same
// ingredient, form and strength share it; a drug without one has it empty. The drugs of one
// are found through an index that the import, or the start of a folder imported before, makes
// where the drug master has the column.
inline constexpr const char* kGeneralNameColumn = "c37";
inline constexpr const char* kGeneralNameIndex =
    "CREATE INDEX IF NOT EXISTS iyakuhin_general on iyakuhin (c37, c3);";
// Whether the drug master has the column; makes the index when it has.
bool EnsureGeneralNameIndex(FileDatabase& db);
inline constexpr const char* kGeneralNameOf = "SELECT c37 FROM iyakuhin WHERE c3 = ? LIMIT 1;";
inline constexpr const char* kDrugsOfGeneralName =
    "SELECT c3 FROM iyakuhin WHERE c37 = ? ORDER BY c3;";

} // namespace masters
