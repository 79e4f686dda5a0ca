#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "check/CheckRules.h"
#include "check/DerivedLinkStore.h"
#include "check/LearnedKeys.h"
#include "check/MasterNames.h"
#include "claim/Claim.h"

class DataSession;
class ReadBatch;
class ClaimFile;

// What the check, the view and the automatic learning ask of the data files, over the three
// long-lived connections of a session: names from the code masters and the drugs' indications
// (MasterNames), the learned links and exemptions (LearnedKeys), and the links the check derives
// (DerivedLinkStore); this front holds the run's rules and ties the three into one pass. Every
// lookup asks for at most one row through an index; values are bound, codes as the number of
// their digits. Failures raise DatabaseError, or DataFileUnusable for a file that failed at
// start-up.
class Lookups {
public:
    // `rules`: the run's, read once from its settings and switches (CheckRulesFor).
    explicit Lookups(DataSession& session, CheckRules rules = {});
    ~Lookups();

    DataSession& Session() { return session_; }

    // A disease's name (Shift_JIS): "例外コード" for 0000999 (never looked up), the master's
    // name, or the code itself when the master lacks it.
    std::string DiseaseName(const std::string& code) { return names_.DiseaseName(code); }
    // Whether analyzE3.dll has the modifier master, which only an import makes. Asked afresh each
    // time: an import from the window makes it while the session is open.
    bool HasModifierMaster() { return names_.HasModifierMaster(); }
    // A modifier's name: the modifier master's, or "（修飾語<code>）" when it lacks the code. Ask
    // only when HasModifierMaster().
    std::string ModifierName(const std::string& code) { return names_.ModifierName(code); }
    // An item's name: the master's, or ItemNameNotFound.
    std::string ItemName(ItemKind kind, const std::string& code) {
        return names_.ItemName(kind, code);
    }

    bool IsExempt(const std::string& exemptionKey) { return keys_.IsExempt(exemptionKey); }
    // A link this pass could not store yet backs its drug as a stored one.
    bool IsLinked(const std::string& learningKey) {
        return store_.Backs(learningKey) || keys_.IsLinked(learningKey);
    }
    // Inside a pass that asks a server key by key (it asks fewer keys than the server holds):
    // asks, in one question, every key the check of `claim` will ask, and answers those from
    // the answer until the next claim. Does nothing otherwise.
    void AskAhead(const Claim& claim);

    // A window's lookups on a server: the keys a pass read whole stay for the next pass, which
    // reads only the rows stored since (and all again when a table holds fewer keys than that
    // shows, as after a deletion anywhere). Off by default: a command reads once.
    void KeepKeysBetweenPasses(bool keep) { keys_.KeepBetweenPasses(keep); }
    // Drops the kept keys, as a deletion here must (the review).
    void ForgetKeptKeys();

    // See MasterNames::ProcedureAdditions.
    using AdditionFacts = MasterNames::AdditionFacts;
    AdditionFacts ProcedureAdditions(const std::string& code) {
        return names_.ProcedureAdditions(code);
    }
    // Whether the procedure master has those columns; the claims of a short one (the data-set
    // tool's, the benchmark's) are checked without the rule.
    bool HasAdditionColumns() { return names_.HasAdditionColumns(); }
    // What the check decides by besides the learned data (CheckClaim). Additions off: every
    // addition checked by itself; suspected off: a suspected disease backs as any other.
    void SetRules(CheckRules rules) { rules_ = rules; }
    const CheckRules& Rules() const { return rules_; }

    // See MasterNames::SameDrugs.
    const std::vector<std::string>& SameDrugs(const std::string& drugCode) {
        return names_.SameDrugs(drugCode);
    }

    // The drug's indication text (Shift_JIS), or "データが不足している場合" when it has none.
    std::string Indication(const std::string& drugCode) { return names_.Indication(drugCode); }

    // A link the check found in an indication text: the key and the names (Shift_JIS).
    using DerivedLink = DerivedLinkStore::Link;
    // Stores the links into brain, together or not at all. A link that another program stored
    // meanwhile (the same row, found under the write lock, beyond the rows this pass stored
    // itself) is not stored twice. Outside a pass they are committed at once; inside one they
    // join its open batch (below).
    //
    // Inside a pass, a store that fails because another program or terminal holds the learned
    // data (DatabaseError::InUse) fails nothing: the batch's links are kept in memory, back
    // their drugs for the rest of the pass as stored ones would, and are tried again with the
    // pass's next batch, once the pass has worked at least as long as the failed try waited,
    // and at its end. Any other failure is raised.
    void StoreDerivedLinks(const std::vector<DerivedLink>& links) { store_.Store(links); }
    // Hears, once at the end of a pass, how many of its derived links are still unstored because
    // `file` (data.dll or the server) was held by another program: a later check that meets
    // their drugs derives and stores them again.
    using NotStoredListener = DerivedLinkStore::NotStoredListener;
    void OnLinksNotStored(NotStoredListener listener) { store_.OnNotStored(std::move(listener)); }

    // One reading of many claims (the open pass, the CSV, the collection pass, the view's
    // reading of one patient): its lookups share one read transaction per file; the learned
    // keys come from one read of brain and musi into memory when the pass will ask more than
    // that read costs (from a server: as many keys as it holds; else the pass asks a server
    // claim by claim, AskAhead); the links it derives are written in batches, one transaction
    // open while the pass runs, its first links written at once and the rest with its commit,
    // once it has been open for kBatchMs and when the pass finishes. Another program waiting to
    // write thus waits about that long at most. Destroyed without Finish (a failure), the open
    // batch is rolled back: what was committed stays.
    class Pass {
    public:
        // `expectedLookups`: about how many learned keys the pass will ask (EstimatedLookups).
        Pass(Lookups& lookups, std::size_t expectedLookups);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        // Commits what the pass derived since its last batch.
        void Finish();
        bool HasSnapshot() const;

    private:
        Lookups& lookups_;
        std::unique_ptr<ReadBatch> batch_;
    };
    static constexpr std::chrono::milliseconds kBatchMs = DerivedLinkStore::kBatchMs;

    // About how many learned keys a pass over the file asks: per patient, its items times one
    // more than its diseases. Counted from the record types alone.
    static std::size_t EstimatedLookups(const ClaimFile& file);

    // On: every statement prepared per use, the passes without their read batch, their snapshot
    // and their memory of names, and every derived link committed by itself. Only the benchmark
    // turns it on, to time the straightforward way.
    void SetStraightforward(bool on);
    bool Straightforward() const { return straightforward_; }

private:
    void EndPass(bool commit);

    DataSession& session_;
    bool straightforward_ = false;
    CheckRules rules_;
    Pass* pass_ = nullptr;
    MasterNames names_;
    LearnedKeys keys_;
    DerivedLinkStore store_;
};
