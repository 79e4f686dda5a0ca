#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/TableSchema.h"

class Database;
class PgDatabase;

// Where a run's data lives: the data folder, which always holds the code masters and the
// indications, and, when the clinic shares what it teaches, the PostgreSQL server that holds the
// learned data (brain, musi) and the automatic learning's statistics (Auto, CountIY) instead of
// data.dll and AutoStudy.SQ3. A folder alone converts to a place without a server.
struct DataPlace {
    DataPlace(std::filesystem::path folder = {}, std::string serverAddress = {})
        : dir(std::move(folder)), server(std::move(serverAddress)) {}

    std::filesystem::path dir;
    std::string server; // a postgresql:// address; empty: the folder's files

    bool OnServer() const { return !server.empty(); }
};

// The learned data: data.dll of the folder (created empty when missing, as every database file
// of the program), or the server's tables (ServerNotSetUp when it lacks them). Raises
// DatabaseError.
std::unique_ptr<Database> OpenLearned(const DataPlace& place);
// The statistics: AutoStudy.SQ3 of the folder, or the server's tables.
std::unique_ptr<Database> OpenStatistics(const DataPlace& place);

// The same, for work that needs it there already: a missing data.dll is refused
// (DataFolderError) instead of being made empty.
std::unique_ptr<Database> OpenExistingLearned(const DataPlace& place);

// Whether the learned data holds the table of exemption groups: a data.dll made before groups
// lacks it until a group is first stored; a server always has it (its set-up makes it).
bool HoldsGroupTable(Database& db);
// Makes the table of exemption groups in a data.dll that lacks it, before a group's row is
// stored. Use never makes a table on a server: its set-up made them all, and a terminal's role
// may lack the right to make one.
void EnsureGroupTable(Database& db);

// A server that does not hold the program's tables (yet), or holds one without a column that a
// later version added: `sorinel-cli server init` makes them. Opening the learned data or the
// statistics there raises it; nothing is made at use.
class ServerNotSetUp : public std::runtime_error {
public:
    ServerNotSetUp(const std::string& server, const std::vector<std::string>& missing);
    // The table is there without the columns `missing`.
    ServerNotSetUp(const std::string& server, const std::string& table,
                   const std::vector<std::string>& missing);
    // Whether the tables are all there and only columns are missing.
    bool ColumnsMissing() const { return columnsMissing_; }

private:
    bool columnsMissing_ = false;
};
// Raises ServerNotSetUp unless every table of `tables` is there with all its columns (names
// compared as the server compares them, regardless of case).
void RequireServerTables(PgDatabase& db, const std::vector<TableSchema>& tables);

// A statistics file made before Auto kept the support (c5, c6) gets those columns, NULL in the
// rows it holds, where it is opened for use; `attached` names it on a connection that holds it
// attached. A file without Auto is left as it is: its first statement says what it lacks.
void EnsureStatisticsColumns(Database& db, std::string_view attached = {});
