#include "TableSchema.h"

std::string TableSchema::CreateInFile() const {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + name + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? ", " : "") + columns[i].name +
               (columns[i].type == Type::Text ? " TEXT" : " INTEGER");
    return sql + ");";
}

std::string TableSchema::CreateOnServer() const {
    std::string sql = std::string("CREATE TABLE ") + name + " (rowid bigserial PRIMARY KEY";
    for (const Column& c : columns)
        sql +=
            std::string(", ") + c.name + (c.type == Type::Text ? " text COLLATE \"C\"" : " bigint");
    return sql + ")";
}

std::vector<std::string> TableSchema::ColumnNames() const {
    std::vector<std::string> names;
    for (const Column& c : columns)
        names.emplace_back(c.name);
    return names;
}
