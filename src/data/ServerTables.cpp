#include "ServerTables.h"

#include <algorithm>

#include "data/LearnedTables.h"
#include "data/StatisticsTables.h"

namespace server {

namespace {

struct Made {
    PgTable table;
    std::vector<const char*> types; // of the columns, in the server's words
};

const std::vector<Made>& All() {
    static const std::vector<Made> all = {
        {{"brain", {"c1", "c2", "c3"}}, {"text", "text", "text"}},
        {{"musi", {"c1", "c2"}}, {"text", "text"}},
        {{"musi_group", {"c1", "c2", "c3"}}, {"text", "text", "text"}},
        {{"Auto", {"c1", "c2", "c3", "c4"}}, {"text", "text", "text", "bigint"}},
        {{"CountIY", {"c1", "c2"}}, {"text", "bigint"}},
        {{"Months", {"c1", "c2", "c3"}}, {"text", "text", "text"}},
        {{"Identity", {"c1"}}, {"text"}},
        {{"Uploads", {"c1", "c2", "c3"}}, {"text", "text", "text"}},
    };
    return all;
}

} // namespace

std::vector<PgTable> LearnedTables() { return {All()[0].table, All()[1].table, All()[2].table}; }

std::vector<PgTable> StatisticsTables() { return {All()[3].table, All()[4].table, All()[5].table}; }

std::vector<PgTable> UploadTables() { return {All()[6].table, All()[7].table}; }

std::vector<PgTable> AllTables() {
    std::vector<PgTable> all;
    for (const Made& m : All())
        all.push_back(m.table);
    return all;
}

std::vector<std::string> CreateStatements(const std::vector<std::string>& tables) {
    std::vector<std::string> out;
    for (const Made& m : All()) {
        if (std::find(tables.begin(), tables.end(), m.table.name) == tables.end())
            continue;
        std::string sql = "CREATE TABLE " + m.table.name + " (rowid bigserial PRIMARY KEY";
        for (std::size_t i = 0; i < m.table.columns.size(); ++i) {
            sql += ", " + m.table.columns[i] + " " + m.types[i];
            if (std::string(m.types[i]) == "text")
                sql += " COLLATE \"C\"";
        }
        out.push_back(sql + ")");
    }
    for (const char* index : learned::kIndexes)
        out.emplace_back(index);
    for (const char* index : statistics::kAutoIndexes)
        out.emplace_back(index);
    out.emplace_back(statistics::kCountIndex);
    return out;
}

} // namespace server
