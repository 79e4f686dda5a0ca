#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/KeySet.h"
#include "db/SqlParam.h"
#include "db/Statement.h"

struct Claim;
class DataSession;

// Whether data.dll (or the server) holds a learned link's or an exemption's key. Outside a pass
// every question is one indexed lookup; a pass reads the keys whole into memory when it will ask
// more than that read costs, or, on a server, asks one claim's keys in one question (AskAhead).
class LearnedKeys {
public:
    explicit LearnedKeys(DataSession& session) : session_(session) {}

    bool IsExempt(const std::string& exemptionKey);
    bool IsLinked(const std::string& learningKey);
    // In a pass that asks a server claim by claim: asks, in one question, every key the check of
    // `claim` will ask (with the same drugs of other makers that `sameDrugs` gives, when given),
    // and answers those from the answer until the next claim. Does nothing otherwise.
    using SameDrugsOf = std::function<const std::vector<std::string>&(const std::string&)>;
    void AskAhead(const Claim& claim, const SameDrugsOf& sameDrugs);

    // See Lookups::KeepKeysBetweenPasses and Lookups::ForgetKeptKeys.
    void KeepBetweenPasses(bool keep) { keepKeys_ = keep; }
    void ForgetKept(bool inPass);

    // A pass's start: reads the keys whole, or asks ahead, as `expectedLookups` makes cheaper.
    // A failure leaves the keys as they were.
    void BeginPass(std::size_t expectedLookups);
    // A pass's end: drops what it read, unless a window keeps a server's keys that are still
    // all stored.
    void EndPass();
    bool HasSnapshot() const { return snapshot_.has_value(); }

    // A key the pass stored itself: asked again, it is there.
    void Stored(const std::string& key);
    // A key the pass will store with its batch's commit, answered from the file's keys read
    // whole when the pass read them (they go with the pass); false when the key must be held
    // elsewhere till then.
    bool Remember(const std::string& key);
    // The pass rolled back keys it had stored: what it read stays for the pass, not after.
    void MarkStale() { snapshotStale_ = true; }

private:
    bool KeyExists(const Statement& sql, const std::string& key);
    void LoadSnapshot();
    void LoadServerSnapshot();
    bool RefreshSnapshot();

    // The learned keys as one read found them, and every key this pass derived since.
    struct Snapshot {
        KeySet links, exemptions;
        // Read from a server: the largest rowid read and the keys read, per table.
        std::int64_t linksSeen = 0, exemptionsSeen = 0, linkRows = 0, exemptionRows = 0;
        bool fromServer = false;
    };

    DataSession& session_;
    SqlParams keyParam_{SqlParam::Text("")}; // reused: a pass asks a million keys
    std::optional<Snapshot> snapshot_;
    bool keepKeys_ = false;
    // The kept snapshot may hold a key of a batch rolled back: it goes when the pass ends.
    bool snapshotStale_ = false;
    // A pass that asks a server claim by claim; the keys asked for the claim and those found.
    bool askAhead_ = false, askedAhead_ = false;
    KeySet asked_, foundLinks_, foundExemptions_;
};
