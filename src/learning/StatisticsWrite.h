#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "claim/Claim.h"
#include "common/KeySet.h"
#include "db/Database.h"

// What one pass adds to the statistics, gathered in memory: the scores and counts to add to rows
// that were there, and the new rows in the order in which the row-by-row pass would have inserted
// them, so that the end state is the same row for row. A month brings hundreds of thousands of
// scores over a few thousand names: keys and names are held once each, in key sets, and what
// belongs to them in arrays by their numbers.
struct GatheredScores {
    // What the pass adds to one key: its score, and its patients, each once (the claims come
    // patient by patient, so the last one that scored it tells a patient met again).
    struct Added {
        std::int64_t score = 0;
        std::uint32_t patients = 0; // none: the pass did not score the key
        std::int32_t lastPatient = -1;

        void Add(std::int64_t weight, int patient) {
            score += weight;
            if (lastPatient != patient) {
                lastPatient = patient;
                ++patients;
            }
        }
    };
    KeySet oldKeys, oldDrugs;              // rows of the file before the pass
    std::vector<Added> addedScores;        // by the numbers of oldKeys
    std::vector<std::int64_t> addedCounts; // by the numbers of oldDrugs
    // Where the rows of each old key are: the first rowid by its number, any later one of the
    // same key (a file that holds a key twice) beside it.
    std::vector<std::int64_t> oldRowids;
    std::unordered_multimap<std::size_t, std::int64_t> moreRowids;
    KeySet names; // the UTF-8 names of new rows
    struct NewScore {
        std::uint32_t drug, disease; // numbers in names
        Added added;
    };
    KeySet newKeys;
    std::vector<NewScore> newScores; // by the numbers of newKeys: in the order first met
    KeySet newDrugs;
    std::vector<std::int64_t> newCounts; // times met, by the numbers of newDrugs
    // The name, in names, of a Shift_JIS name met before: a disease's or drug's (unmarked), a
    // procedure's, a material's (GroupName).
    std::array<std::unordered_map<std::string, std::uint32_t>, 3> utf8Names;

    // The keys and counted drugs of the statistics before the pass.
    void ReadOld(Database& db);
    std::uint32_t Name(const std::string& sjis, ItemKind kind = ItemKind::Drug);
    void Score(std::string_view key, std::uint32_t drug, std::uint32_t disease, std::int64_t weight,
               int patient);
    void Count(std::uint32_t drug);

private:
    void OldRow(std::int64_t rowid, std::string_view key);
};

// The write of a pass's gathered statistics, in the pass's transaction on `db` (the caller's,
// which it commits or rolls back). A month of many new rows into a file (as many as make the end
// write rebuild Auto's indexes) inserts them on a thread of its own while the pass goes on
// gathering, the indexes growing with them: a row goes once its patient is done, with what it
// added so far, and the few rows scored again later get the rest added at the end, by rowid. The
// gathering and the write then share the pass's time instead of following each other. The
// scores of rows there before, and the counts, wait for the end, when they are known. A failure
// on either side stops both: the thread's is raised at the next patient or at the end, and the
// writer's end stops the thread.
class StatisticsWriter {
public:
    StatisticsWriter(Database& db, GatheredScores& gathered);
    // Stops the thread, if any, without writing more: the caller's transaction is then rolled
    // back.
    ~StatisticsWriter();
    StatisticsWriter(const StatisticsWriter&) = delete;
    StatisticsWriter& operator=(const StatisticsWriter&) = delete;

    // Between two patients: the rows the earlier ones brought may go. Raises what stopped the
    // thread's write.
    void PatientDone();
    // After the last patient: writes the rest, then builds the indexes when they were dropped.
    void Finish();

private:
    // New rows handed to the thread: their keys one after the other, and the names met since
    // the batch before (the thread keeps its own copy: the gathered set may grow meanwhile).
    struct Batch {
        std::string keys;
        std::vector<std::size_t> keyEnds;
        std::vector<std::string> names;
        std::vector<GatheredScores::NewScore> rows;
    };
    bool WillRebuild() const;
    void Start();
    void HandOver();
    void Run();
    void InsertBatch(const Batch& batch);
    void StopThread();
    void RaiseFailure();
    void WriteOldScores();
    void WriteNewScores();
    void WriteChangedScores();
    void WriteCounts();

    Database& db_;
    GatheredScores& g_;
    bool streaming_ = false, declined_ = false;
    std::int64_t lastRowid_ = 0; // Auto's highest rowid before the new rows
    // The new rows handed over so far, and what each had then.
    std::size_t handed_ = 0, namesHanded_ = 0;
    struct Sent {
        std::int64_t score;
        std::uint32_t patients;
    };
    std::vector<Sent> sent_;
    // The thread's own: the names of the rows, by their numbers.
    std::vector<std::string> threadNames_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    bool finished_ = false, stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Compacts the statistics file, onto large pages when it is not on them yet.
void CompactStatistics(Database& db);
// A file that holds next to nothing goes onto large pages before a pass fills it: compacting it
// costs nothing. Only a gain: when another program keeps it from being compacted now, the pass
// goes on with the pages it has.
void LargePagesWhileSmall(Database& db);

// The pages a pass's write touches stay in memory until its commit: spilt to the file one by
// one, each new row would cost a write and a read of its index pages (a write that builds the
// indexes afresh needs none of that: StatisticsWriter). The cache is given back afterwards,
// since the window keeps the connection.
class LargeCache {
public:
    explicit LargeCache(Database& db);
    ~LargeCache();
    LargeCache(const LargeCache&) = delete;
    LargeCache& operator=(const LargeCache&) = delete;

private:
    Database& db_;
    long long before_;
};
