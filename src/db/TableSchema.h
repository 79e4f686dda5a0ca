#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // "CREATE TABLE IF NOT EXISTS brain (c1 TEXT, c2 TEXT, c3 TEXT);". With `attached`, the table
    // of the file a connection holds attached under that name ("stats.Months"); so the two below.
    std::string CreateInFile(std::string_view attached = {}) const;
    // "INSERT INTO brain (c1, c2, c3) VALUES (?, ?, ?);": a whole row.
    std::string InsertInFile(std::string_view attached = {}) const;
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

// The columns most of the tables have: c1, c2, c3, all text (a table of fewer takes the first).
inline constexpr TableSchema::Column kTextColumns[] = {{"c1", TableSchema::Type::Text},
                                                       {"c2", TableSchema::Type::Text},
                                                       {"c3", TableSchema::Type::Text}};

// The names of the tables, in their order.
std::vector<std::string> TableNames(const std::vector<TableSchema>& tables);
