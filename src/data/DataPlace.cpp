/*
 * Opens the learned data and the statistics either as SQLite files of the data folder or as tables
 * on a PostgreSQL server, and hands both out as a Database. DataPlace::OnServer alone decides
 * which. On the server path the address is checked first and the tables are verified before the
 * caller gets the connection; nothing is created there. Later additions to the tables of a file
 * are made by EnsureGroupTable and EnsureStatisticsColumns, which work on a database already open.
 */
#include "DataPlace.h"

#include <algorithm>

#include "common/ByteText.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/LearnedTables.h"
#include "data/ServerSetting.h"
#include "data/ServerTables.h"
#include "data/StatisticsTables.h"
#include "db/FileDatabase.h"
#include "db/PgDatabase.h"

namespace {

std::string MissingList(const std::vector<std::string>& missing) {
    std::string list;
    for (const std::string& t : missing)
        list += (list.empty() ? "" : ", ") + t;
    return list;
}

// A server without the tables is said as such, never by the statement that first misses one.
std::unique_ptr<Database> OnServer(const DataPlace& place, const std::vector<TableSchema>& tables) {
    RequireServerAddress(place.server, "the settings");
    auto db = std::make_unique<PgDatabase>(place.server, tables);
    // When a table or column is lacking this throws and db is destroyed on the way out, so no
    // half-usable connection reaches a caller.
    RequireServerTables(*db, tables);
    return db;
}

} // namespace

std::unique_ptr<Database> OpenLearned(const DataPlace& place) {
    if (place.OnServer())
        return OnServer(place, server::LearnedTables());
    return std::make_unique<FileDatabase>((place.dir / kLearnFileName).string());
}

std::unique_ptr<Database> OpenStatistics(const DataPlace& place) {
    if (place.OnServer())
        return OnServer(place, server::StatisticsTables());
    return std::make_unique<FileDatabase>((place.dir / kAutoStudyFileName).string());
}

bool HoldsGroupTable(Database& db) { return db.OnServer() || db.HasRow(learned::kGroupsExist); }

void EnsureGroupTable(Database& db) {
    if (!db.OnServer())
        db.ExecSQL(learned::kGroupTable.CreateInFile());
}

ServerNotSetUp::ServerNotSetUp(const std::string& server, const std::vector<std::string>& missing)
    : std::runtime_error("The server " + server + " does not hold the table" +
                         (missing.size() > 1 ? "s " : " ") + MissingList(missing) +
                         " of sorinel: run \"sorinel-cli server init\" there first") {}

// RequireServerTables uses this constructor once every table was found, which is why
// columnsMissing_ can stand for "the tables are all there".
ServerNotSetUp::ServerNotSetUp(const std::string& server, const std::string& table,
                               const std::vector<std::string>& missing)
    : std::runtime_error("The server " + server + " holds the table " + table +
                         " without the column" + (missing.size() > 1 ? "s " : " ") +
                         MissingList(missing) +
                         " that this version of sorinel keeps there: run \"sorinel-cli server "
                         "init\" there first"),
      columnsMissing_(true) {}

void RequireServerTables(PgDatabase& db, const std::vector<TableSchema>& tables) {
    // Both sides are lowered before comparing, so a schema's CountIY matches a server's countiy.
    std::vector<std::string> have = db.TableNames();
    for (std::string& t : have)
        t = AsciiLower(t);
    std::vector<std::string> missing;
    for (const TableSchema& t : tables)
        if (std::find(have.begin(), have.end(), AsciiLower(t.name)) == have.end())
            missing.push_back(t.name);
    if (!missing.empty())
        throw ServerNotSetUp(db.Path(), missing);
    // Only a table that gained columns since it was first made is asked about them.
    for (const TableSchema& t : tables) {
        if (std::none_of(t.columns.begin(), t.columns.end(),
                         [](const TableSchema::Column& c) { return c.later; }))
            continue;
        std::vector<std::string> lacking;
        for (const TableSchema::Column& c : t.MissingColumns(db.ColumnNames(t.name)))
            lacking.emplace_back(c.name);
        // Stops at the first table with gaps, so the message names no later table's columns.
        if (!lacking.empty())
            throw ServerNotSetUp(db.Path(), t.name, lacking);
    }
}

void EnsureStatisticsColumns(Database& db, std::string_view attached) {
    const TableSchema& table = statistics::kAutoTable;
    std::vector<std::string> there;
    ResultTable columns = db.GetTable(table.ColumnsInFile(attached));
    // The counter and the cursor must move together: FieldAsString reads the current row, and its
    // field 1 is taken as the column's name.
    for (int r = 0; r < columns.RowCount(); ++r, columns.Next())
        there.push_back(columns.FieldAsString(1));
    // No columns means no such table, and adding a column to it would fail.
    if (there.empty())
        return;
    for (const TableSchema::Column& c : table.MissingColumns(there))
        db.ExecSQL(table.AddColumnInFile(c, attached));
}

std::unique_ptr<Database> OpenExistingLearned(const DataPlace& place) {
    // The check must come before OpenLearned, which would create a missing data.dll empty and so
    // hide its absence.
    if (!place.OnServer())
        RequireDataFiles(place.dir, {kLearnFileName});
    return OpenLearned(place);
}
