#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/KeySet.h"

class DataSession;
class LearnedKeys;

// Stores into brain the links the check derives from indications: outside a pass each store
// committed at once; in a pass, in batches (see Lookups::StoreDerivedLinks and Lookups::Pass),
// with what another program's lock kept from its batch kept in memory and tried again.
class DerivedLinkStore {
public:
    // A link the check found in an indication text: the key and the names (Shift_JIS).
    struct Link {
        std::string key, drugName, diseaseName;
    };
    using NotStoredListener = std::function<void(std::size_t links, const std::string& file)>;
    static constexpr std::chrono::milliseconds kBatchMs{200};

    // `keys` hears of every key stored, and of a batch rolled back.
    DerivedLinkStore(DataSession& session, LearnedKeys& keys) : session_(session), keys_(keys) {}

    void Store(const std::vector<Link>& links);
    // Whether a link this pass could not store yet backs its key.
    bool Backs(const std::string& key) const {
        return keptKeys_.Size() > 0 && keptKeys_.Contains(key);
    }
    void OnNotStored(NotStoredListener listener) { notStored_ = std::move(listener); }
    // On: every store committed by itself (the straightforward way the benchmark times).
    void CommitEachStore(bool on) { commitEach_ = on; }

    void BeginPass();
    // Tries what was kept once more and commits the open batch; then says what is still kept.
    void FinishPass();
    // Forgets the pass's batch and kept links, rolling back a batch still open, however the
    // pass ended.
    void EndPass();

private:
    void WriteLinks(const std::vector<Link>& links);
    void StoreInBatch(std::vector<Link> links);
    void CommitBatch();
    void KeepBatch(std::vector<Link> rest, const std::string& file,
                   std::chrono::steady_clock::duration waited);
    void RollbackBatch();

    DataSession& session_;
    LearnedKeys& keys_;
    bool inPass_ = false, commitEach_ = false;
    bool batchOpen_ = false;
    std::chrono::steady_clock::time_point batchBegun_;
    // How many copies of each derived row this pass stored, by key and names.
    std::unordered_map<std::string, int> storedHere_;
    // The open batch's links in the order stored and the rows it counted in storedHere_, so
    // that a batch another program's lock kept from its commit can be kept and tried again.
    std::vector<Link> batchLinks_;
    std::vector<std::string> batchRows_;
    // Links of the open batch written with its commit.
    std::vector<Link> unwritten_;
    // Derived links this pass could not store yet (never while a batch is open), the keys of
    // every link it kept so (they back their drugs), the file that was held, and when the pass
    // tries again.
    std::vector<Link> kept_;
    KeySet keptKeys_;
    std::string keptFile_;
    std::chrono::steady_clock::time_point retryAt_;
    NotStoredListener notStored_;
};
