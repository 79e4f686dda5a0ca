#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/CheckRules.h"
#include "claim/Claim.h"
#include "common/KeySet.h"
#include "db/SqlParam.h"
#include "db/Statement.h"

class DataSession;
class ReadBatch;
class ClaimFile;

// The name an item gets when its master lacks the code: "診療行為エラー", "医薬品エラー" or
// "特定機材エラー" followed by the code.
std::string ItemNameNotFound(ItemKind kind, const std::string& code);

// What the check, the view and the automatic learning ask of the data files, over the three
// long-lived connections of a session: names from the code masters, the learned links and
// exemptions, the drugs' indications, and the links the check derives. Every lookup asks for
// at most one row through an index; values are bound, codes as the number of their digits.
// Failures raise DatabaseError, or DataFileUnusable for a file that failed at start-up.
class Lookups {
public:
    // `rules`: the run's, read once from its settings and switches (CheckRulesFor).
    explicit Lookups(DataSession& session, CheckRules rules = {});
    ~Lookups();

    DataSession& Session() { return session_; }

    // A disease's name (Shift_JIS): "例外コード" for 0000999 (never looked up), the master's
    // name, or the code itself when the master lacks it.
    std::string DiseaseName(const std::string& code);
    // Whether analyzE3.dll has the modifier master, which only an import makes. Asked afresh each
    // time: an import from the window makes it while the session is open.
    bool HasModifierMaster();
    // A modifier's name: the modifier master's, or "（修飾語<code>）" when it lacks the code. Ask
    // only when HasModifierMaster().
    std::string ModifierName(const std::string& code);
    // An item's name: the master's, or ItemNameNotFound.
    std::string ItemName(ItemKind kind, const std::string& code);

    bool IsExempt(const std::string& exemptionKey);
    bool IsLinked(const std::string& learningKey);
    // Inside a pass that asks a server key by key (it asks fewer keys than the server holds):
    // asks, in one question, every key the check of `claim` will ask, and answers those from
    // the answer until the next claim. Does nothing otherwise.
    void AskAhead(const Claim& claim);

    // A window's lookups on a server: the keys a pass read whole stay for the next pass, which
    // reads only the rows stored since (and all again when a table holds fewer keys than that
    // shows, as after a deletion anywhere). Off by default: a command reads once.
    void KeepKeysBetweenPasses(bool keep) { keepKeys_ = keep; }
    // Drops the kept keys, as a deletion here must (the review).
    void ForgetKeptKeys();

    // What the procedure master says of a procedure's place among additions: the addition code
    // it shares with its base (column 38 注加算コード, "0" or empty for none), whether it is an
    // addition under that code (column 39 注加算通番 other than 0) rather than a base, and the
    // age additions it lists as a base (columns 102, 105, 108, 111, the codes of the four
    // age ranges of columns 100-111). Empty for a code the master lacks.
    struct AdditionFacts {
        std::string group;
        bool addition = false;
        std::vector<std::string> ageAdditions;
    };
    AdditionFacts ProcedureAdditions(const std::string& code);
    // Whether the procedure master has those columns: an official master imported has them, a
    // short one (the data-set tool's, the benchmark's) has not, and its claims are checked
    // without the rule.
    bool HasAdditionColumns();
    // What the check decides by besides the learned data (CheckClaim). Additions off: every
    // addition checked by itself; suspected off: a suspected disease backs as any other.
    void SetRules(CheckRules rules) { rules_ = rules; }
    const CheckRules& Rules() const { return rules_; }

    // The other drugs with the drug's general-name code (column 37 of the drug master: the same
    // ingredient, form and strength of another maker), by code; none for a drug without one, a
    // code the master lacks, or a master without the column (one made by hand).
    const std::vector<std::string>& SameDrugs(const std::string& drugCode);

    // The drug's indication text (Shift_JIS), or "データが不足している場合" when it has none.
    std::string Indication(const std::string& drugCode);

    // A link the check found in an indication text: the key and the names (Shift_JIS).
    struct DerivedLink {
        std::string key, drugName, diseaseName;
    };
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
    void StoreDerivedLinks(const std::vector<DerivedLink>& links);
    // Hears, once at the end of a pass, how many of its derived links are still unstored because
    // `file` (data.dll or the server) was held by another program: a later check that meets
    // their drugs derives and stores them again.
    using NotStoredListener = std::function<void(std::size_t links, const std::string& file)>;
    void OnLinksNotStored(NotStoredListener listener) { notStored_ = std::move(listener); }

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
    static constexpr std::chrono::milliseconds kBatchMs{200};

    // About how many learned keys a pass over the file asks: per patient, its items times one
    // more than its diseases. Counted from the record types alone.
    static std::size_t EstimatedLookups(const ClaimFile& file);

    // On: every statement prepared per use, the passes without their read batch, their snapshot
    // and their memory of names, and every derived link committed by itself. Only the benchmark
    // turns it on, to time the straightforward way.
    void SetStraightforward(bool on);
    bool Straightforward() const { return straightforward_; }

private:
    std::string Name(const char* sql, const std::string& code, const std::string& notFound);
    bool KeyExists(const Statement& sql, const std::string& key);
    void LoadSnapshot();
    void LoadServerSnapshot();
    bool RefreshSnapshot();
    void WriteLinks(const std::vector<DerivedLink>& links);
    void StoreInBatch(std::vector<DerivedLink> links);
    void CommitBatch();
    void KeepBatch(std::vector<DerivedLink> rest, const std::string& file,
                   std::chrono::steady_clock::duration waited);
    void RollbackBatch();
    void EndPass(bool commit);

    // The learned keys as one read found them, and every key this pass derived since.
    struct Snapshot {
        KeySet links, exemptions;
        // Read from a server: the largest rowid read and the keys read, per table.
        std::int64_t linksSeen = 0, exemptionsSeen = 0, linkRows = 0, exemptionRows = 0;
        bool fromServer = false;
    };
    // What a pass has asked the masters and the indications already, by code: within a pass
    // they are read from one read transaction, so the same question has the same answer.
    using Answers = std::unordered_map<std::string, std::string>;
    struct Memo {
        Answers diseases, procedures, drugs, materials, indications;
        std::unordered_map<std::string, AdditionFacts> additions;
        std::optional<bool> additionColumns, generalNameColumn;
        std::unordered_map<std::string, std::vector<std::string>> sameDrugs;
    };
    std::vector<std::string> AskSameDrugs(const std::string& drugCode);
    // Outside a pass: the answer to the last question.
    std::vector<std::string> sameDrugs_;
    template <class Ask>
    std::string Remembered(Answers Memo::*answers, const std::string& code, Ask ask);

    DataSession& session_;
    bool straightforward_ = false;
    CheckRules rules_;
    SqlParams keyParam_{SqlParam::Text("")}; // reused: a pass asks a million keys
    Pass* pass_ = nullptr;
    std::optional<Snapshot> snapshot_;
    bool keepKeys_ = false;
    // The kept snapshot may hold a key of a batch rolled back: it goes when the pass ends.
    bool snapshotStale_ = false;
    // A pass that asks a server claim by claim; the keys asked for the claim and those found.
    bool askAhead_ = false, askedAhead_ = false;
    KeySet asked_, foundLinks_, foundExemptions_;
    std::optional<Memo> memo_;
    bool batchOpen_ = false;
    std::chrono::steady_clock::time_point batchBegun_;
    // How many copies of each derived row this pass stored, by key and names.
    std::unordered_map<std::string, int> storedHere_;
    // The open batch's links in the order stored and the rows it counted in storedHere_, so
    // that a batch another program's lock kept from its commit can be kept and tried again.
    std::vector<DerivedLink> batchLinks_;
    std::vector<std::string> batchRows_;
    // Links of the open batch written with its commit.
    std::vector<DerivedLink> unwritten_;
    // Derived links this pass could not store yet (never while a batch is open), the keys of
    // every link it kept so (they back their drugs), the file that was held, and when the pass
    // tries again.
    std::vector<DerivedLink> kept_;
    KeySet keptKeys_;
    std::string keptFile_;
    std::chrono::steady_clock::time_point retryAt_;
    NotStoredListener notStored_;
};
