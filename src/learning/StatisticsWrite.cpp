#include "StatisticsWrite.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/Sjis.h"
#include "data/StatisticsNames.h"
#include "data/StatisticsTables.h"
#include "db/DatabaseError.h"
#include "db/Statements.h"

namespace {

// From this many new score rows on, a pass that more than doubles Auto builds its indexes
// afresh after the inserts.
constexpr std::size_t kRebuildAtLeast = 10000;

// The new rows handed to the writing thread at a time, and the batches that may wait for it: the
// gathering stays this far ahead at most, in memory as in time.
constexpr std::size_t kBatchRows = 8192;
constexpr std::size_t kWaitingBatches = 4;

// The page cache while rows go on the thread (in KiB): enough for the indexes of a month of
// hundreds of thousands of rows, so that growing them reads nothing back.
constexpr const char* kStreamingCache = "PRAGMA cache_size = -16384;";

constexpr const char* kLastRowid = "SELECT max(rowid) FROM Auto;";

// 0 when the table is empty.
std::int64_t LastRowid(Database& db) {
    return db.GetTable(kLastRowid).FieldAsOptionalInt64(0).value_or(0);
}

// A new Auto row, its month counted once: on the thread or at the end alike.
SqlParams NewRow(std::string_view key, std::string_view drug, std::string_view disease,
                 const GatheredScores::Added& added) {
    return {SqlParam::View(key),        SqlParam::View(drug),          SqlParam::View(disease),
            SqlParam::Int(added.score), SqlParam::Int(added.patients), SqlParam::Int(1)};
}

} // namespace

void GatheredScores::ReadOld(Database& db) {
    db.ForEachNumberedText(statistics::kAllKeys,
                           [&](std::int64_t rowid, std::string_view key) { OldRow(rowid, key); });
    db.ForEachText(statistics::kAllCountedDrugs,
                   [&](std::string_view drug) { oldDrugs.Insert(drug); });
    addedScores.assign(oldKeys.Size(), {});
    addedCounts.assign(oldDrugs.Size(), 0);
}

void GatheredScores::OldRow(std::int64_t rowid, std::string_view key) {
    const std::size_t number = oldKeys.Insert(key);
    if (number == oldRowids.size())
        oldRowids.push_back(rowid);
    else
        moreRowids.emplace(number, rowid);
}

std::uint32_t GatheredScores::Name(const std::string& sjis, ItemKind kind) {
    auto& met = utf8Names[kind == ItemKind::Drug ? 0 : kind == ItemKind::Procedure ? 1 : 2];
    const auto at = met.find(sjis);
    if (at != met.end())
        return at->second;
    const auto number = static_cast<std::uint32_t>(names.Insert(GroupName(kind, SjisToUtf8(sjis))));
    met.emplace(sjis, number);
    return number;
}

void GatheredScores::Score(std::string_view key, std::uint32_t drug, std::uint32_t disease,
                           std::int64_t weight, int patient) {
    if (const std::size_t old = oldKeys.Find(key); old != KeySet::kNone) {
        addedScores[old].Add(weight, patient);
        return;
    }
    const std::size_t number = newKeys.Insert(key);
    if (number == newScores.size())
        newScores.push_back({drug, disease, {}});
    newScores[number].added.Add(weight, patient);
}

void GatheredScores::Count(std::uint32_t drug) {
    const std::string_view name = names.Key(drug);
    if (const std::size_t old = oldDrugs.Find(name); old != KeySet::kNone) {
        ++addedCounts[old];
        return;
    }
    const std::size_t number = newDrugs.Insert(name);
    if (number == newCounts.size())
        newCounts.push_back(1);
    else
        ++newCounts[number];
}

StatisticsWriter::StatisticsWriter(Database& db, GatheredScores& gathered)
    : db_(db), g_(gathered) {}

StatisticsWriter::~StatisticsWriter() { StopThread(); }

void StatisticsWriter::StopThread() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// Many new rows written at the end go into a file faster without the indexes on Auto, which are
// then built once from sorted keys instead of growing row by row; the pass's transaction undoes
// it all on a failure. A server keeps its indexes: dropping one would shut every other terminal
// out of the table until the pass ends. The same months have their rows written on the thread.
// New rows only grow in number: once this holds, it holds at the end.
bool StatisticsWriter::WillRebuild() const {
    return !db_.OnServer() && g_.newScores.size() >= kRebuildAtLeast &&
           g_.newScores.size() > g_.oldKeys.Size();
}

void StatisticsWriter::PatientDone() {
    RaiseFailure();
    if (!streaming_) {
        if (declined_ || !WillRebuild())
            return;
        Start();
        if (!streaming_)
            return;
    }
    if (g_.newScores.size() - handed_ >= kBatchRows)
        HandOver();
}

void StatisticsWriter::Start() {
    // The new rows take the rowids after the highest one, one after the other, as they come:
    // the rows scored again after they went are found by that. A file whose rowids reach the
    // end of the range numbers new rows otherwise, and is written at the end.
    lastRowid_ = LastRowid(db_);
    if (lastRowid_ < 0 || lastRowid_ > std::numeric_limits<std::int64_t>::max() / 2) {
        declined_ = true;
        return;
    }
    // Auto's indexes grow with the rows on the thread, where building them at the end would
    // keep the pass waiting: made afresh over the rows there were (fewer than the new ones), as
    // a write that rebuilds them leaves them. Their pages stay in the cache; the rows' pages,
    // written once, leave it for the file as they fill.
    for (const std::string& drop : statistics::kDropAutoIndexes)
        db_.ExecSQL(drop);
    for (const MadeStatement& index : statistics::kAutoIndexes)
        db_.GetTable(index);
    db_.ExecSQL(kStreamingCache);
    streaming_ = true;
    thread_ = std::thread([this] { Run(); });
}

void StatisticsWriter::HandOver() {
    Batch batch;
    for (; namesHanded_ < g_.names.Size(); ++namesHanded_)
        batch.names.emplace_back(g_.names.Key(namesHanded_));
    const std::size_t end = g_.newScores.size();
    batch.rows.reserve(end - handed_);
    batch.keyEnds.reserve(end - handed_);
    for (; handed_ < end; ++handed_) {
        const GatheredScores::NewScore& row = g_.newScores[handed_];
        batch.keys += g_.newKeys.Key(handed_);
        batch.keyEnds.push_back(batch.keys.size());
        batch.rows.push_back(row);
        sent_.push_back({row.added.score, row.added.patients});
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kWaitingBatches || failure_; });
    if (failure_) {
        lock.unlock();
        RaiseFailure();
    }
    queue_.push_back(std::move(batch));
    lock.unlock();
    changed_.notify_all();
}

void StatisticsWriter::Run() {
    try {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || finished_ || !queue_.empty(); });
                if (stop_ || queue_.empty())
                    return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            changed_.notify_all();
            InsertBatch(batch);
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        changed_.notify_all();
    }
}

void StatisticsWriter::InsertBatch(const Batch& batch) {
    for (const std::string& name : batch.names)
        threadNames_.push_back(name);
    std::size_t k = 0, from = 0;
    const std::string_view keys = batch.keys;
    db_.ExecEach(statistics::kInsertScore, [&](SqlParams& six) {
        if (k == batch.rows.size())
            return false;
        const GatheredScores::NewScore& row = batch.rows[k];
        six = NewRow(keys.substr(from, batch.keyEnds[k] - from), threadNames_[row.drug],
                     threadNames_[row.disease], row.added);
        from = batch.keyEnds[k++];
        return true;
    });
}

void StatisticsWriter::RaiseFailure() {
    std::exception_ptr failure;
    {
        const std::lock_guard lock(mutex_);
        failure = failure_;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void StatisticsWriter::Finish() {
    if (streaming_) {
        if (handed_ < g_.newScores.size())
            HandOver();
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        thread_.join();
        RaiseFailure();
        if (LastRowid(db_) != lastRowid_ + static_cast<std::int64_t>(handed_))
            throw std::logic_error("the new statistics rows were not numbered as they came");
        WriteOldScores();
        WriteChangedScores();
    } else {
        WriteOldScores();
        const bool rebuild = WillRebuild();
        if (rebuild) {
            for (const std::string& drop : statistics::kDropAutoIndexes)
                db_.ExecSQL(drop);
            db_.ExecSQL(statistics::kAppendCache);
        }
        WriteNewScores();
        if (rebuild)
            for (const MadeStatement& index : statistics::kAutoIndexes)
                db_.GetTable(index);
    }
    WriteCounts();
}

// The values of every row are views into the gathered keys and names.
void StatisticsWriter::WriteOldScores() {
    std::size_t k = 0;
    // The further rows of key k, once its first row is written.
    std::optional<decltype(g_.moreRowids.equal_range(0))> more;
    db_.ExecEach(statistics::kAddScoreAt, [&](SqlParams& four) {
        for (; k < g_.addedScores.size(); ++k) {
            const GatheredScores::Added& added = g_.addedScores[k];
            if (added.patients == 0)
                continue; // not scored: nothing changes
            std::int64_t rowid = 0;
            if (!more) {
                rowid = g_.oldRowids[k];
                more = g_.moreRowids.equal_range(k);
            } else if (more->first != more->second) {
                rowid = (more->first++)->second;
            } else {
                more.reset();
                continue;
            }
            four = {SqlParam::Int(added.score), SqlParam::Int(added.patients), SqlParam::Int(1),
                    SqlParam::Int(rowid)};
            return true;
        }
        return false;
    });
}

void StatisticsWriter::WriteNewScores() {
    std::size_t k = 0;
    db_.ExecEach(statistics::kInsertScore, [&](SqlParams& six) {
        if (k == g_.newScores.size())
            return false;
        const GatheredScores::NewScore& row = g_.newScores[k];
        six =
            NewRow(g_.newKeys.Key(k), g_.names.Key(row.drug), g_.names.Key(row.disease), row.added);
        ++k;
        return true;
    });
}

// What the rows scored again after they went to the thread still lack, added by rowid; the
// month is counted once in each, when it was inserted.
void StatisticsWriter::WriteChangedScores() {
    std::size_t k = 0;
    db_.ExecEach(statistics::kAddScoreAt, [&](SqlParams& four) {
        for (; k < handed_; ++k) {
            const GatheredScores::Added& now = g_.newScores[k].added;
            if (now.score == sent_[k].score && now.patients == sent_[k].patients)
                continue;
            four = {SqlParam::Int(now.score - sent_[k].score),
                    SqlParam::Int(static_cast<std::int64_t>(now.patients) - sent_[k].patients),
                    SqlParam::Int(0), SqlParam::Int(lastRowid_ + 1 + static_cast<std::int64_t>(k))};
            ++k;
            return true;
        }
        return false;
    });
}

void StatisticsWriter::WriteCounts() {
    std::size_t k = 0;
    db_.ExecEach(statistics::kAddCounts, [&](SqlParams& two) {
        for (; k < g_.addedCounts.size(); ++k)
            if (g_.addedCounts[k] != 0) {
                two = {SqlParam::Int(g_.addedCounts[k]), SqlParam::View(g_.oldDrugs.Key(k))};
                ++k;
                return true;
            }
        return false;
    });
    k = 0;
    db_.ExecEach(statistics::kInsertCounted, [&](SqlParams& two) {
        if (k == g_.newCounts.size())
            return false;
        two = {SqlParam::View(g_.newDrugs.Key(k)), SqlParam::Int(g_.newCounts[k] - 1)};
        ++k;
        return true;
    });
}

void CompactStatistics(Database& db) {
    db.ExecSQL(statistics::kLargePages);
    db.GetTable(statements::kVacuum);
}

void LargePagesWhileSmall(Database& db) {
    const auto number = [&](const char* sql) { return db.GetTable(sql).FieldAsInt64(0); };
    if (number(statistics::kPageSize) >= statistics::kLargePageSize ||
        number(statistics::kPageCount) > statistics::kSmallFilePages)
        return;
    try {
        CompactStatistics(db);
    } catch (const DatabaseError&) {
    }
}

LargeCache::LargeCache(Database& db)
    : db_(db), before_(db.GetTable(statistics::kCacheSize).FieldAsInt64(0)) {
    db_.ExecSQL(statistics::kLargeCache);
}

LargeCache::~LargeCache() {
    try {
        db_.ExecSQL("PRAGMA cache_size = " + std::to_string(before_) + ";");
    } catch (const std::exception&) {
        // The cache stays large until the connection closes; nothing is lost.
    }
}
