#include "Session.h"

#include <exception>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "db/SQLiteException.h"
#include "db/Statements.h"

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

DataSession::DataSession(std::filesystem::path dir) : dir_(std::move(dir)) {}

DataSession::~DataSession() = default;

const std::vector<std::string>& DataSession::CheckFiles() {
    static const std::vector<std::string> files = {kMasterFileName, kLearnFileName,
                                                   kIndicationFileName};
    return files;
}

const std::vector<std::string>& DataSession::AllFiles() {
    static const std::vector<std::string> files = {kMasterFileName, kLearnFileName,
                                                   kIndicationFileName, kAutoStudyFileName};
    return files;
}

void DataSession::Start(const std::vector<std::string>& needed) {
    masters_.reset();
    learned_.reset();
    indications_.reset();
    failedFile_.clear();
    mastersEmpty_ = false;
    started_ = false;
    RequireDataFiles(dir_, needed);
    const char* current = kMasterFileName;
    try {
        OpenWithIndexes(masters_, dir_ / current, masters::kIndexes);
        current = kLearnFileName;
        OpenWithIndexes(learned_, dir_ / current, learned::kIndexes);
        current = kIndicationFileName;
        OpenWithIndexes(indications_, dir_ / current, indications::kIndexes);
        current = kMasterFileName;
        mastersEmpty_ = true;
        for (const masters::Master& m : masters::kMasters)
            if (masters_->HasRow(std::string("SELECT 1 FROM ") + m.table + " LIMIT 1;"))
                mastersEmpty_ = false;
    } catch (...) {
        failedFile_ = current;
        throw;
    }
    started_ = true;
}

namespace {

TSQLiteDatabase& Usable(const std::unique_ptr<TSQLiteDatabase>& db, const std::string& failed,
                        const std::filesystem::path& dir, const char* file) {
    if (!db || !db->IsOpen() || failed == file)
        throw DataFileUnusable((dir / file).string());
    return *db;
}

} // namespace

TSQLiteDatabase& DataSession::Masters() {
    return Usable(masters_, failedFile_, dir_, kMasterFileName);
}

TSQLiteDatabase& DataSession::Learned() {
    return Usable(learned_, failedFile_, dir_, kLearnFileName);
}

TSQLiteDatabase& DataSession::Indications() {
    return Usable(indications_, failedFile_, dir_, kIndicationFileName);
}

std::vector<std::string> DataSession::Finish() {
    std::vector<std::string> skipped;
    std::exception_ptr failure;
    if (started_) {
        const std::pair<TSQLiteDatabase*, const char*> upkeep[] = {
            {masters_.get(), statements::kAnalyze},
            {learned_.get(), statements::kVacuum},
            {learned_.get(), statements::kAnalyze},
            {indications_.get(), statements::kAnalyze},
        };
        for (const auto& [db, sql] : upkeep) {
            try {
                db->GetTable(sql);
            } catch (const ESQLiteException& e) {
                if (!e.InUse()) {
                    failure = std::current_exception();
                    break;
                }
                skipped.push_back(db->Path() + ": " + sql + " skipped: " + e.what());
            }
        }
    }
    started_ = false;
    for (auto* db : {&masters_, &learned_, &indications_}) {
        try {
            if (*db)
                (*db)->Close();
        } catch (const ESQLiteException&) {
            if (!failure)
                failure = std::current_exception();
        }
        db->reset();
    }
    if (failure)
        std::rethrow_exception(failure);
    return skipped;
}

void DataSession::SetReuseStatements(bool reuse) {
    for (auto* db : {&masters_, &learned_, &indications_})
        if (*db)
            (*db)->SetReuseStatements(reuse);
}

ReadBatch::ReadBatch(DataSession& session) : session_(session) {
    for (auto* db : {&session_.masters_, &session_.indications_})
        if (*db)
            (*db)->BeginReadBatch();
}

ReadBatch::~ReadBatch() {
    for (auto* db : {&session_.masters_, &session_.indications_})
        if (*db)
            (*db)->EndReadBatch();
}
