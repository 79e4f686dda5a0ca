#include "DerivedLinkStore.h"

#include <algorithm>
#include <iterator>

#include "check/LearnedKeys.h"
#include "common/Sjis.h"
#include "data/LearnedTables.h"
#include "data/Session.h"
#include "db/DatabaseError.h"

void DerivedLinkStore::WriteLinks(const std::vector<Link>& links) {
    if (links.empty())
        return;
    Database& db = session_.Learned();
    struct Row {
        std::string drug, disease, id; // names in UTF-8; key and names joined
        std::size_t distinct, at;      // which distinct row, which link
    };
    std::vector<Row> rows;
    std::unordered_map<std::string, std::size_t> numbers;
    std::vector<const Row*> distinct;
    for (const Link& link : links) {
        Row row{SjisToUtf8(link.drugName), SjisToUtf8(link.diseaseName), link.key, 0, rows.size()};
        row.id.append(1, '\0').append(row.drug).append(1, '\0').append(row.disease);
        row.distinct = numbers.emplace(row.id, numbers.size()).first->second;
        rows.push_back(std::move(row));
    }
    for (const Row& row : rows)
        if (row.distinct == distinct.size())
            distinct.push_back(&row);
    // Decided under the write lock, for every distinct row in one go: a second program that
    // derived the same link meanwhile has stored it, and it is not stored again. Copies this pass
    // stored itself (a disease code twice on one claim) count as its own, as a single program
    // always stored them; so a row's copies in this batch are stored all or none.
    std::vector<bool> store;
    std::size_t asked = 0;
    db.QueryEach(
        learned::kCountSameLink,
        [&](SqlParams& params) {
            if (asked == distinct.size())
                return false;
            const Row& row = *distinct[asked++];
            params = {SqlParam::View(links[row.at].key), SqlParam::View(row.drug),
                      SqlParam::View(row.disease)};
            return true;
        },
        [&](ResultTable same) {
            const Row& row = *distinct[store.size()];
            store.push_back(same.FieldAsInt64(0) <= storedHere_[row.id]);
        });
    std::size_t next = 0;
    db.ExecEach(learned::kInsertLink, [&](SqlParams& params) {
        while (next < rows.size() && !store[rows[next].distinct])
            ++next;
        if (next == rows.size())
            return false;
        const Row& row = rows[next];
        params = {SqlParam::View(links[next].key), SqlParam::View(row.drug),
                  SqlParam::View(row.disease)};
        ++next;
        return true;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!store[rows[i].distinct])
            continue;
        ++storedHere_[rows[i].id];
        batchRows_.push_back(rows[i].id);
        keys_.Stored(links[i].key);
    }
}

void DerivedLinkStore::RollbackBatch() {
    batchOpen_ = false;
    unwritten_.clear();
    if (!batchRows_.empty())
        keys_.MarkStale();
    // What the rolled-back rows counted as this pass's own copies is no longer stored.
    for (const std::string& row : batchRows_)
        --storedHere_[row];
    batchRows_.clear();
    try {
        session_.Learned().Rollback();
    } catch (const std::exception&) {
        // The failure that got us here is the one worth reading.
    }
}

void DerivedLinkStore::KeepBatch(std::vector<Link> rest, const std::string& file,
                                 std::chrono::steady_clock::duration waited) {
    RollbackBatch();
    kept_ = std::move(batchLinks_);
    batchLinks_.clear();
    kept_.insert(kept_.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
    for (const Link& link : kept_)
        keptKeys_.Insert(link.key);
    keptFile_ = file;
    // Each try waits for the lock up to the busy timeout: the pass works at least as long before
    // the next, so that a file held for long slows it by half at most.
    retryAt_ = std::chrono::steady_clock::now() +
               std::max<std::chrono::steady_clock::duration>(kBatchMs, waited);
}

void DerivedLinkStore::StoreInBatch(std::vector<Link> links) {
    Database& db = session_.Learned();
    const auto began = std::chrono::steady_clock::now();
    // What an earlier batch could not store goes first, in the order it was derived.
    if (!kept_.empty()) {
        links.insert(links.begin(), std::make_move_iterator(kept_.begin()),
                     std::make_move_iterator(kept_.end()));
        kept_.clear();
    }
    if (batchOpen_) {
        // Written with the batch's commit, in one go: a server is asked once per batch, not per
        // link, and a file counts and inserts the batch's rows in one run of each statement
        // rather than one per drug. The batch holds the write lock already, so that the count
        // then finds what it finds now. Until then they back their drugs as stored ones would.
        const bool server = db.OnServer();
        for (Link& link : links) {
            if (server || !keys_.Remember(link.key))
                keptKeys_.Insert(link.key);
            unwritten_.push_back(std::move(link));
        }
    } else {
        // The batch's first links are written at once, so that a store that cannot be done
        // fails where it was met.
        try {
            db.BeginTransaction();
            batchOpen_ = true;
            batchBegun_ = began;
            WriteLinks(links);
            batchLinks_.insert(batchLinks_.end(), links.begin(), links.end());
        } catch (const DatabaseError& e) {
            if (!inPass_ || !e.InUse()) {
                batchLinks_.clear();
                RollbackBatch();
                throw;
            }
            KeepBatch(std::move(links), e.file(), std::chrono::steady_clock::now() - began);
            return;
        } catch (...) {
            // Nothing of this batch is kept, so that later derivations can begin their own.
            batchLinks_.clear();
            RollbackBatch();
            throw;
        }
    }
    // The straightforward way commits each link by itself, as the check once did.
    if (!inPass_ || commitEach_ || std::chrono::steady_clock::now() - batchBegun_ >= kBatchMs)
        CommitBatch();
}

void DerivedLinkStore::Store(const std::vector<Link>& links) {
    if (inPass_ && !kept_.empty() && std::chrono::steady_clock::now() < retryAt_) {
        kept_.insert(kept_.end(), links.begin(), links.end());
        for (const Link& link : links)
            keptKeys_.Insert(link.key);
        return;
    }
    StoreInBatch(links);
}

void DerivedLinkStore::CommitBatch() {
    if (!batchOpen_)
        return;
    const auto began = std::chrono::steady_clock::now();
    std::vector<Link> unwritten = std::move(unwritten_);
    unwritten_.clear();
    try {
        WriteLinks(unwritten);
        batchLinks_.insert(batchLinks_.end(), unwritten.begin(), unwritten.end());
        unwritten.clear();
        session_.Learned().Commit();
    } catch (const DatabaseError& e) {
        if (!inPass_ || !e.InUse()) {
            batchLinks_.clear();
            RollbackBatch();
            throw;
        }
        KeepBatch(std::move(unwritten), e.file(), std::chrono::steady_clock::now() - began);
        return;
    } catch (...) {
        batchLinks_.clear();
        RollbackBatch();
        throw;
    }
    batchOpen_ = false;
    batchLinks_.clear();
    batchRows_.clear();
}

void DerivedLinkStore::BeginPass() {
    inPass_ = true;
    storedHere_.clear();
    batchRows_.clear();
}

void DerivedLinkStore::FinishPass() {
    if (!kept_.empty())
        StoreInBatch({});
    CommitBatch();
    if (!kept_.empty() && notStored_)
        notStored_(kept_.size(), keptFile_);
}

void DerivedLinkStore::EndPass() {
    inPass_ = false;
    if (batchOpen_) {
        batchLinks_.clear();
        RollbackBatch();
    }
    kept_.clear();
    keptKeys_ = KeySet();
}
