/*
 * Builds the server's table and index lists from the schemas of the two data files, so a table or
 * index added there reaches the server's set-up too. The upload tables belong to neither file's
 * list and are appended by hand.
 */
#include "ServerTables.h"

#include <algorithm>

#include "data/LearnedTables.h"
#include "data/StatisticsTables.h"

namespace server {

namespace {

// The files whose tables the server holds, in order.
constexpr const FileSchema* kFiles[] = {&learned::kFile, &statistics::kFile};

} // namespace

std::vector<TableSchema> LearnedTables() { return learned::kFile.Tables(); }

std::vector<TableSchema> StatisticsTables() { return statistics::kFile.Tables(); }

std::vector<TableSchema> UploadTables() {
    return {statistics::kIdentityTable, statistics::kUploadsTable};
}

std::vector<TableSchema> AllTables() {
    std::vector<TableSchema> all;
    for (const FileSchema* file : kFiles)
        for (const TableSchema* t : file->tables)
            all.push_back(*t);
    const std::vector<TableSchema> uploads = UploadTables();
    all.insert(all.end(), uploads.begin(), uploads.end());
    return all;
}

bool HoldsFile(std::string_view file) {
    // Compares the whole name, case included: "autostudy.sq3" is not held.
    return std::any_of(std::begin(kFiles), std::end(kFiles),
                       [&](const FileSchema* f) { return file == f->name; });
}

std::vector<IndexSchema> Indexes() {
    std::vector<IndexSchema> all;
    for (const FileSchema* file : kFiles)
        all.insert(all.end(), file->indexes.begin(), file->indexes.end());
    return all;
}

std::vector<std::string> CreateStatements(const std::vector<std::string>& tables) {
    std::vector<std::string> out;
    // Walking AllTables instead of `tables` fixes the order, drops unknown names and makes a
    // repeated name count once.
    for (const TableSchema& t : AllTables())
        if (std::find(tables.begin(), tables.end(), t.name) != tables.end())
            out.push_back(t.CreateOnServer());
    // Indexes are not filtered by `tables`: even an empty list yields all of them.
    for (const IndexSchema& index : Indexes())
        out.push_back(index.CreateOnServer());
    return out;
}

} // namespace server
