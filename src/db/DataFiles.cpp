/*
 * Finds the program's folder and manages three SQLite connections from opening to closing. A
 * caller checks the folder before Open, and RunMaintenance comes last because it closes the
 * connections it finds. ReadBatch works between the two, bracketing a run of lookups on the
 * connections that exist. A null pointer is the shared sign that a connection was not opened, so
 * the upkeep and the batches test for it before use.
 */
#include "DataFiles.h"

#include <stdexcept>
#include <system_error>

#include "Statements.h"

std::filesystem::path ProgramDirectory() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string MissingDataFile(const std::filesystem::path& dir) {
    for (const char* name : {kMasterFileName, kLearnFileName, kIndicationFileName}) {
        std::error_code ec;
        // With an error code the query does not throw: a path whose state cannot be read answers
        // false and counts as missing.
        if (!std::filesystem::exists(dir / name, ec))
            return name;
    }
    return {};
}

std::string MissingFileMessage(const std::filesystem::path& dir, const std::string& name) {
    return "The data directory \"" + dir.string() + "\" has no " + name +
           ": \"sorinel-cli init\" makes the missing files, \"sorinel-cli import-masters "
           "FILE...\" fills the masters";
}

namespace {

template <std::size_t N>
void OpenWithIndexes(std::unique_ptr<TSQLiteDatabase>& slot, const std::filesystem::path& file,
                     const char* const (&indexes)[N]) {
    // Held before the indexes run, so a connection whose index fails stays with its owner.
    slot = std::make_unique<TSQLiteDatabase>(file.string());
    for (const char* index : indexes)
        slot->GetTable(index);
}

} // namespace

void MainConnections::Open(const std::filesystem::path& dataDir) {
    // All three go null before the first opening, so after a failure a non-null pointer belongs to
    // this call and not to an earlier folder.
    MasterDb.reset();
    LearnDb.reset();
    IndicationDb.reset();
    FailedFile.clear();
    // Moved on before each opening, so the handler names the right file: when an index of the
    // learned data fails, current is still "data.dll".
    const char* current = kMasterFileName;
    try {
        OpenWithIndexes(MasterDb, dataDir / current, statements::kMasterIndexes);
        current = kLearnFileName;
        OpenWithIndexes(LearnDb, dataDir / current, statements::kLearnIndexes);
        current = kIndicationFileName;
        OpenWithIndexes(IndicationDb, dataDir / current, statements::kIndicationIndexes);
    } catch (...) {
        FailedFile = current;
        throw;
    }
}

void MainConnections::RunMaintenance() {
    if (MasterDb)
        MasterDb->GetTable(statements::kAnalyze);
    if (LearnDb) {
        LearnDb->GetTable(statements::kVacuum);
        LearnDb->GetTable(statements::kAnalyze);
    }
    if (IndicationDb)
        IndicationDb->GetTable(statements::kAnalyze);
    for (auto* db : {&MasterDb, &LearnDb, &IndicationDb})
        if (*db)
            (*db)->Close();
}

ReadBatch::ReadBatch(MainConnections& connections) : connections_(connections) {
    for (auto* db : {&connections_.MasterDb, &connections_.LearnDb, &connections_.IndicationDb})
        if (*db)
            (*db)->BeginReadBatch();
}

ReadBatch::~ReadBatch() {
    for (auto* db : {&connections_.MasterDb, &connections_.LearnDb, &connections_.IndicationDb})
        if (*db)
            (*db)->EndReadBatch();
}
