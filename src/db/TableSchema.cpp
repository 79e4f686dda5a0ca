/*
 * Turns table, index and file descriptions into SQL text, in SQLite's words for a file and
 * PostgreSQL's for a server. Both wordings come from the same column list, so names and order
 * agree between them. The functions only build text or name lists and run nothing; names are
 * spliced in unquoted as identifiers, so they must be valid in SQL as they stand. FileSchema
 * combines the table and index texts into the ordered list that makes a new file.
 */
#include "TableSchema.h"

#include <algorithm>

#include "common/ByteText.h"

namespace {

// An empty prefix leaves the bare name, which SQLite resolves itself; "stats" and "Months" give
// "stats.Months".
std::string Named(std::string_view attached, const char* name) {
    return attached.empty() ? std::string(name) : std::string(attached) + "." + name;
}

// The leading space lets callers append the type straight after the column name.
const char* FileType(TableSchema::Type type) {
    return type == TableSchema::Type::Text ? " TEXT" : " INTEGER";
}
const char* ServerType(TableSchema::Type type) {
    return type == TableSchema::Type::Text ? " text COLLATE \"C\"" : " bigint";
}

} // namespace

std::string TableSchema::CreateInFile(std::string_view attached) const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + Named(attached, name) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? ", " : "") + columns[i].name + FileType(columns[i].type);
    return sql + ");";
}

// Names and marks grow in the same loop, so the values must be bound in the order of the columns.
std::string TableSchema::InsertInFile(std::string_view attached) const {
    std::string names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += std::string(i ? ", " : "") + columns[i].name;
        marks += i ? ", ?" : "?";
    }
    return "INSERT INTO " + Named(attached, name) + " (" + names + ") VALUES (" + marks + ");";
}

std::string TableSchema::InsertOnServer() const {
    std::string names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += std::string(i ? ", " : "") + columns[i].name;
        // Server parameters are numbered from 1 while the index starts at 0: the third column, i =
        // 2, gets "$3".
        marks += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    return std::string("INSERT INTO ") + name + " (" + names + ") VALUES (" + marks + ")";
}

// Both texts take the same values in the same order, so one parameter list serves a file and a
// server.
MadeStatement TableSchema::Insert() const {
    return MadeStatement(InsertInFile(), InsertOnServer(), Statement::Write);
}

std::string TableExistsInFile(std::string_view table) {
    // SQLite ignores ASCII case in table names, but comparing the stored name as text does not,
    // hence NOCASE.
    return "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '" + std::string(table) +
           "' COLLATE NOCASE LIMIT 1;";
}

std::string TableSchema::ExistsInFile() const { return TableExistsInFile(name); }

std::string IndexSchema::CreateOnServer() const {
    return std::string("CREATE INDEX IF NOT EXISTS ") + name + (capitalOn ? " ON " : " on ") +
           table + " (" + columns + ")";
}

// The file's text is the server's plus a semicolon, so a change to CreateOnServer also changes
// what files store in their schema.
std::string IndexSchema::CreateInFile() const { return CreateOnServer() + ";"; }

MadeStatement IndexSchema::Create() const {
    return MadeStatement(CreateInFile(), CreateOnServer(), Statement::Write);
}

std::string DropIndexInFile(std::string_view index) {
    return "DROP INDEX IF EXISTS " + std::string(index) + ";";
}

std::string IndexSchema::DropInFile() const { return DropIndexInFile(name); }

std::vector<std::string> FileSchema::RequiredTables() const {
    std::vector<std::string> names;
    for (const TableSchema* t : tables)
        if (!t->later)
            names.emplace_back(t->name);
    return names;
}

// Required tables come before the indexes because CREATE INDEX fails when its table does not
// exist. The later tables come last, so an index listed here cannot be on one of them.
std::vector<std::string> FileSchema::CreateInFile() const {
    std::vector<std::string> out;
    for (const TableSchema* t : tables)
        if (!t->later)
            out.push_back(t->CreateInFile());
    for (const IndexSchema& index : indexes)
        out.push_back(index.CreateInFile());
    for (const TableSchema* t : tables)
        if (t->later)
            out.push_back(t->CreateInFile());
    return out;
}

std::string FileSchema::RequiredCountInFile() const {
    std::string names;
    // The first name opens the list without a comma: "Auto" gives 'Auto', then "CountIY" adds ,
    // 'CountIY'.
    for (const std::string& t : RequiredTables())
        names += (names.empty() ? "'" : ", '") + t + "'";
    return "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (" + names + ");";
}

// Copies the descriptions, later tables included; each copy's name and columns still point into
// the original schema's storage, which must outlive them.
std::vector<TableSchema> FileSchema::Tables() const {
    std::vector<TableSchema> out;
    for (const TableSchema* t : tables)
        out.push_back(*t);
    return out;
}

// There is no WHERE, so every row goes while the table and its indexes stay.
std::string TableSchema::DeleteAllInFile(std::string_view attached) const {
    return "DELETE FROM " + Named(attached, name) + ";";
}

// Without IF NOT EXISTS this fails on a table already there, unlike the file's text.
// InsertOnServer leaves rowid out, so bigserial supplies the number.
std::string TableSchema::CreateOnServer() const {
    std::string sql = std::string("CREATE TABLE ") + name + " (rowid bigserial PRIMARY KEY";
    for (const Column& c : columns)
        sql += std::string(", ") + c.name + ServerType(c.type);
    return sql + ")";
}

std::string TableSchema::ColumnsInFile(std::string_view attached) const {
    return "PRAGMA " + (attached.empty() ? std::string() : std::string(attached) + ".") +
           "table_info(" + name + ");";
}

// There is no IF NOT EXISTS here, and adding a column that is present fails; MissingColumns tells
// which ones to add.
std::string TableSchema::AddColumnInFile(const Column& column, std::string_view attached) const {
    return "ALTER TABLE " + Named(attached, name) + " ADD COLUMN " + column.name +
           FileType(column.type) + ";";
}

std::string TableSchema::AddColumnOnServer(const Column& column) const {
    return std::string("ALTER TABLE ") + name + " ADD COLUMN " + column.name +
           ServerType(column.type);
}

// Both sides are lowered, so a stored "C1" counts as c1. The result keeps the schema's order, an
// empty list returns every column, and extra columns in the table are ignored.
std::vector<TableSchema::Column>
TableSchema::MissingColumns(const std::vector<std::string>& there) const {
    std::vector<Column> missing;
    for (const Column& c : columns)
        if (std::none_of(there.begin(), there.end(),
                         [&](const std::string& t) { return AsciiLower(t) == AsciiLower(c.name); }))
            missing.push_back(c);
    return missing;
}

std::vector<std::string> TableNames(const std::vector<TableSchema>& tables) {
    std::vector<std::string> names;
    for (const TableSchema& t : tables)
        names.emplace_back(t.name);
    return names;
}

std::vector<std::string> TableSchema::ColumnNames() const {
    std::vector<std::string> names;
    for (const Column& c : columns)
        names.emplace_back(c.name);
    return names;
}
