#include "ServerTables.h"

#include <algorithm>

#include "data/LearnedTables.h"
#include "data/StatisticsTables.h"

namespace server {

std::vector<TableSchema> LearnedTables() {
    return {learned::kBrainTable, learned::kMusiTable, learned::kGroupTable};
}

std::vector<TableSchema> StatisticsTables() {
    return {statistics::kAutoTable, statistics::kCountTable, statistics::kMonthsTable};
}

std::vector<TableSchema> UploadTables() {
    return {statistics::kIdentityTable, statistics::kUploadsTable};
}

std::vector<TableSchema> AllTables() {
    std::vector<TableSchema> all = LearnedTables();
    for (const auto& part : {StatisticsTables(), UploadTables()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> CreateStatements(const std::vector<std::string>& tables) {
    std::vector<std::string> out;
    for (const TableSchema& t : AllTables())
        if (std::find(tables.begin(), tables.end(), t.name) != tables.end())
            out.push_back(t.CreateOnServer());
    std::vector<Statement> indexes(std::begin(learned::kIndexes), std::end(learned::kIndexes));
    indexes.insert(indexes.end(), std::begin(statistics::kAutoIndexes),
                   std::end(statistics::kAutoIndexes));
    indexes.push_back(statistics::kCountIndex);
    for (const Statement& index : indexes)
        out.emplace_back(index.Server());
    return out;
}

} // namespace server
