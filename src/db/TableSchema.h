#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/Statement.h"

// A table of the clinic's data as both databases hold it: its name and its columns in order.
// What makes it in a file and on a server, and what a server's table is checked against, all
// come from here.
struct TableSchema {
    enum class Type { Text, Integer };
    struct Column {
        const char* name;
        Type type;
        // Added after the table was first made: a file or a server made before has it added,
        // NULL in the rows already there.
        bool later = false;
    };
    const char* name;
    std::span<const Column> columns;
    // Added to the file after it was first made: files made before lack it, and it is made where
    // it is first written (never by a reading); a new file has it after the indexes.
    bool later = false;

    // "CREATE TABLE IF NOT EXISTS brain (c1 TEXT, c2 TEXT, c3 TEXT);". With `attached`, the table
    // of the file a connection holds attached under that name ("stats.Months"); so the two below.
    std::string CreateInFile(std::string_view attached = {}) const;
    // "INSERT INTO brain (c1, c2, c3) VALUES (?, ?, ?);": a whole row.
    std::string InsertInFile(std::string_view attached = {}) const;
    // The same on a server: "INSERT INTO brain (c1, c2, c3) VALUES ($1, $2, $3)"; and both.
    std::string InsertOnServer() const;
    MadeStatement Insert() const;
    // "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'brain' COLLATE NOCASE
    // LIMIT 1;": whether a file holds the table.
    std::string ExistsInFile() const;
    // "DELETE FROM brain;"
    std::string DeleteAllInFile(std::string_view attached = {}) const;
    // On a server, before the columns a rowid that numbers the rows in the order they were
    // stored, as a file's rowid does; texts compared byte by byte as SQLite compares them
    // (COLLATE "C"); integers 64 bits wide.
    std::string CreateOnServer() const;
    std::vector<std::string> ColumnNames() const;
    // "PRAGMA table_info(Auto);": what a file's table holds, one row per column (its name second).
    std::string ColumnsInFile(std::string_view attached = {}) const;
    // "ALTER TABLE Auto ADD COLUMN c5 INTEGER;", and the same on a server.
    std::string AddColumnInFile(const Column& column, std::string_view attached = {}) const;
    std::string AddColumnOnServer(const Column& column) const;
    // The columns of the schema that `there` (a table's column names, any case) lacks.
    std::vector<Column> MissingColumns(const std::vector<std::string>& there) const;
};

// An index as the statement that makes it names it (its columns as written there, the case of a
// column's name included).
struct IndexSchema {
    // Kept: made with the file, and made again where it is missing whenever the file is opened
    // for use. Rebuilt: the same, but dropped while a pass appends many rows and built again
    // from the table as written.
    enum class Group { Kept, Rebuilt };
    const char* name;
    const char* table;
    const char* columns;
    Group group = Group::Kept;
    // The word ON in capitals, as the statement was first written: a file keeps the statement's
    // text in its schema, so a file made now reads as one made then.
    bool capitalOn = false;

    // "CREATE INDEX IF NOT EXISTS brain_index on brain (c1);", the same on a server, and both.
    std::string CreateInFile() const;
    std::string CreateOnServer() const;
    MadeStatement Create() const;
    // "DROP INDEX IF EXISTS Auto_c2;"
    std::string DropInFile() const;
};

// One database file as this program makes it: its tables in the order they are made, its
// indexes, and the indexes of earlier versions that opening it for use drops.
struct FileSchema {
    const char* name;
    std::span<const TableSchema* const> tables;
    std::span<const IndexSchema> indexes;
    std::span<const char* const> dropped = {};

    // The tables a file must hold (those not made later), by name.
    std::vector<std::string> RequiredTables() const;
    // What makes a new file's tables and indexes, in order: the tables it must hold, its
    // indexes, then the tables made later.
    std::vector<std::string> CreateInFile() const;
    // "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('Auto', 'CountIY');":
    // how many of the tables a file must hold it holds.
    std::string RequiredCountInFile() const;
    // Its tables, in order.
    std::vector<TableSchema> Tables() const;
};

// Whether a file holds the table named (as TableSchema::ExistsInFile).
std::string TableExistsInFile(std::string_view table);
// "DROP INDEX IF EXISTS Auto_c1;"
std::string DropIndexInFile(std::string_view index);

// The columns most of the tables have: c1, c2, c3, all text (a table of fewer takes the first).
inline constexpr TableSchema::Column kTextColumns[] = {{"c1", TableSchema::Type::Text},
                                                       {"c2", TableSchema::Type::Text},
                                                       {"c3", TableSchema::Type::Text}};

// The names of the tables, in their order.
std::vector<std::string> TableNames(const std::vector<TableSchema>& tables);
