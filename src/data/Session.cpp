#include "Session.h"

#include <exception>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/ServerSetting.h"
#include "db/DatabaseError.h"
#include "db/PgDatabase.h"
#include "db/Statements.h"
#include "db/Upkeep.h"

namespace {

void OpenWithIndexes(std::unique_ptr<FileDatabase>& slot, unsigned& version,
                     const std::filesystem::path& dir, const char* file) {
    // Held before the indexes run, so a connection whose index fails stays with its owner.
    slot = std::make_unique<FileDatabase>((dir / file).string());
    version = slot->DataVersion();
    for (const std::string& index : DataFileSpecOf(file).indexes)
        slot->GetTable(index);
}

// Whether a file's planner statistics are missing or older than its rows: none were ever made,
// or the file changed during this run (an index made at the start, rows written here or by
// another program). A transaction left open by a failure keeps the statements running, so that
// their failure is said as before.
bool StatisticsDue(FileDatabase& db, unsigned versionAtStart) {
    return db.IsTransactionOpen() ||
           !db.HasRow("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1';") ||
           db.DataVersion() != versionAtStart;
}

} // namespace

DataSession::DataSession(DataPlace place) : place_(std::move(place)) {}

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
    learnedFile_ = nullptr;
    indications_.reset();
    failedFile_.clear();
    mastersEmpty_ = false;
    started_ = false;
    RequireDataFiles(place_.dir, FolderFiles(place_, needed));
    const std::filesystem::path& dir = place_.dir;
    const char* current = serverFailure_;
    try {
        // The server first: one that cannot serve leaves the folder's files as they were.
        if (place_.OnServer()) {
            learned_ = OpenLearned(place_);
        }
        current = kMasterFileName;
        OpenWithIndexes(masters_, versions_[0], dir, current);
        // A drug master imported before the same-drug rule gets its index here, once.
        masters::EnsureGeneralNameIndex(*masters_);
        current = kLearnFileName;
        if (!place_.OnServer()) {
            std::unique_ptr<FileDatabase> file;
            OpenWithIndexes(file, versions_[1], dir, current);
            learnedFile_ = file.get();
            learned_ = std::move(file);
        }
        current = kIndicationFileName;
        OpenWithIndexes(indications_, versions_[2], dir, current);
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

template <class Db>
Db& Usable(const std::unique_ptr<Db>& db, const std::string& failed, const std::string& path,
           const char* file) {
    if (!db || !db->IsOpen() || failed == file)
        throw DataFileUnusable(path);
    return *db;
}

} // namespace

void DataSession::RequireServer() const {
    // Nothing of the folder is opened before the server: every connection waits for it.
    if (place_.OnServer() && (!learned_ || !learned_->IsOpen())) {
        // An address that cannot be read was the reason, not the server's absence.
        RequireServerAddress(place_.server, "the settings");
        throw DatabaseError("The server " + ServerDisplayName(place_.server) +
                                " could not be reached when the data was opened",
                            ServerDisplayName(place_.server), 0, true);
    }
}

FileDatabase& DataSession::Masters() {
    RequireServer();
    return Usable(masters_, failedFile_, (place_.dir / kMasterFileName).string(), kMasterFileName);
}

Database& DataSession::Learned() {
    RequireServer();
    return Usable(learned_, failedFile_, (place_.dir / kLearnFileName).string(), kLearnFileName);
}

FileDatabase& DataSession::Indications() {
    RequireServer();
    return Usable(indications_, failedFile_, (place_.dir / kIndicationFileName).string(),
                  kIndicationFileName);
}

std::vector<std::string> DataSession::Finish() {
    std::vector<std::string> skipped;
    std::exception_ptr failure;
    if (started_) {
        // Only what is due: statistics made again over unchanged rows come out the same, and
        // a file without free pages is compact already; a run that changed nothing thus
        // writes nothing. The first failure other than a lock ends the upkeep.
        const auto step = [&](FileDatabase& db, const char* sql, auto due) {
            try {
                if (due())
                    db.GetTable(sql);
            } catch (const DatabaseError& e) {
                if (!e.InUse()) {
                    failure = std::current_exception();
                    return false;
                }
                skipped.push_back(db.Path() + ": " + sql + " skipped: " + e.what());
            }
            return true;
        };
        FileDatabase &masters = *masters_, &indications = *indications_;
        // A server keeps its own statistics and space.
        FileDatabase* learned = learnedFile_;
        (void)(step(masters, statements::kAnalyze,
                    [&] { return StatisticsDue(masters, versions_[0]); }) &&
               (!learned ||
                (step(*learned, statements::kVacuum, [&] { return CompactionDue(*learned); }) &&
                 step(*learned, statements::kAnalyze,
                      [&] { return StatisticsDue(*learned, versions_[1]); }))) &&
               step(indications, statements::kAnalyze,
                    [&] { return StatisticsDue(indications, versions_[2]); }));
    }
    started_ = false;
    const auto close = [&](auto& db) {
        try {
            if (db)
                db->Close();
        } catch (const DatabaseError&) {
            if (!failure)
                failure = std::current_exception();
        }
        db.reset();
    };
    close(masters_);
    learnedFile_ = nullptr;
    close(learned_);
    close(indications_);
    if (failure)
        std::rethrow_exception(failure);
    return skipped;
}

void DataSession::SetReuseStatements(bool reuse) {
    for (auto* db : {&masters_, &indications_})
        if (*db)
            (*db)->SetReuseStatements(reuse);
    if (learned_)
        learned_->SetReuseStatements(reuse);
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
