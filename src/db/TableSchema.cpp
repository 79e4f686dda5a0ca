#include "TableSchema.h"

namespace {

std::string Named(std::string_view attached, const char* name) {
    return attached.empty() ? std::string(name) : std::string(attached) + "." + name;
}

} // namespace

std::string TableSchema::CreateInFile(std::string_view attached) const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + Named(attached, name) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? ", " : "") + columns[i].name +
               (columns[i].type == Type::Text ? " TEXT" : " INTEGER");
    return sql + ");";
}

std::string TableSchema::InsertInFile(std::string_view attached) const {
    std::string names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += std::string(i ? ", " : "") + columns[i].name;
        marks += i ? ", ?" : "?";
    }
    return "INSERT INTO " + Named(attached, name) + " (" + names + ") VALUES (" + marks + ");";
}

std::string TableSchema::DeleteAllInFile(std::string_view attached) const {
    return "DELETE FROM " + Named(attached, name) + ";";
}

std::string TableSchema::CreateOnServer() const {
    std::string sql = std::string("CREATE TABLE ") + name + " (rowid bigserial PRIMARY KEY";
    for (const Column& c : columns)
        sql +=
            std::string(", ") + c.name + (c.type == Type::Text ? " text COLLATE \"C\"" : " bigint");
    return sql + ")";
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
