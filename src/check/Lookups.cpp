#include "Lookups.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

#include "claim/ClaimFile.h"
#include "common/Code.h"
#include "common/Sjis.h"
#include "data/IndicationTable.h"
#include "data/LearnedTables.h"
#include "data/MasterTables.h"
#include "data/Session.h"
#include "db/SQLiteDatabase.h"
#include "db/SQLiteException.h"

std::string ItemNameNotFound(ItemKind kind, const std::string& code) {
    switch (kind) {
    case ItemKind::Procedure:
        return SJIS("診療行為エラー") + code;
    case ItemKind::Drug:
        return SJIS("医薬品エラー") + code;
    case ItemKind::Material:
        break;
    }
    return SJIS("特定機材エラー") + code;
}

Lookups::Lookups(DataSession& session) : session_(session) {}

Lookups::~Lookups() = default;

std::string Lookups::Name(const char* sql, const std::string& code, const std::string& notFound) {
    TSQLiteDatabase& db = session_.Masters();
    if (const auto number = CodeNumber(code))
        if (const auto name = db.FirstField(sql, {SqlParam::Int(*number)}))
            return Utf8ToSjis(*name);
    return notFound;
}

template <class Ask>
std::string Lookups::Remembered(Answers Memo::*answers, const std::string& code, Ask ask) {
    if (!memo_)
        return ask();
    Answers& known = (*memo_).*answers;
    if (const auto it = known.find(code); it != known.end())
        return it->second;
    return known.emplace(code, ask()).first->second;
}

std::string Lookups::DiseaseName(const std::string& code) {
    if (code == kUncodedDisease)
        return SJIS("例外コード");
    return Remembered(&Memo::diseases, code,
                      [&] { return Name(masters::DiseaseMaster().nameLookup, code, code); });
}

bool Lookups::HasModifierMaster() {
    return session_.Masters().HasRow(masters::kModifierTableExists);
}

std::string Lookups::ModifierName(const std::string& code) {
    return Name(masters::kModifierMaster.nameLookup, code, SJIS("（修飾語") + code + SJIS("）"));
}

std::string Lookups::ItemName(ItemKind kind, const std::string& code) {
    Answers Memo::*answers = kind == ItemKind::Procedure ? &Memo::procedures
                             : kind == ItemKind::Drug    ? &Memo::drugs
                                                         : &Memo::materials;
    return Remembered(answers, code, [&] {
        return Name(masters::MasterOf(kind).nameLookup, code, ItemNameNotFound(kind, code));
    });
}

Lookups::AdditionFacts Lookups::ProcedureAdditions(const std::string& code) {
    const auto ask = [&] {
        AdditionFacts facts;
        const auto number = CodeNumber(code);
        if (!number)
            return facts;
        TSQLiteTable t =
            session_.Masters().GetTable(masters::kAdditionFacts, {SqlParam::Int(*number)});
        if (t.RowCount() == 0)
            return facts;
        facts.group = t.FieldAsString(0);
        const std::string serial = t.FieldAsString(1);
        facts.addition = !serial.empty() && serial != "0";
        for (int c = 2; c < 6; ++c)
            if (std::string age = t.FieldAsString(c); !age.empty() && age != "0")
                facts.ageAdditions.push_back(std::move(age));
        return facts;
    };
    if (!memo_)
        return ask();
    if (const auto it = memo_->additions.find(code); it != memo_->additions.end())
        return it->second;
    return memo_->additions.emplace(code, ask()).first->second;
}

bool Lookups::HasAdditionColumns() {
    const auto ask = [&] {
        const std::set<std::string> columns =
            masters::ColumnNamesOf(session_.Masters(), masters::MasterOf(ItemKind::Procedure).table);
        for (const char* c : masters::kAdditionColumns)
            if (!columns.count(c))
                return false;
        return true;
    };
    if (!memo_)
        return ask();
    if (!memo_->additionColumns)
        memo_->additionColumns = ask();
    return *memo_->additionColumns;
}

bool Lookups::KeyExists(const char* sql, const std::string& key) {
    keyParam_[0] = SqlParam::Text(key);
    return session_.Learned().HasRow(sql, keyParam_);
}

bool Lookups::IsExempt(const std::string& exemptionKey) {
    if (snapshot_)
        return snapshot_->exemptions.Contains(exemptionKey);
    return KeyExists(learned::kExemption, exemptionKey);
}

bool Lookups::IsLinked(const std::string& learningKey) {
    if (keptKeys_.Size() > 0 && keptKeys_.Contains(learningKey))
        return true;
    if (snapshot_)
        return snapshot_->links.Contains(learningKey);
    return KeyExists(learned::kLink, learningKey);
}

std::string Lookups::Indication(const std::string& drugCode) {
    return Remembered(&Memo::indications, drugCode, [&] {
        TSQLiteDatabase& db = session_.Indications();
        if (const auto number = CodeNumber(drugCode))
            if (const auto text = db.FirstField(indications::kIndication, {SqlParam::Int(*number)}))
                return Utf8ToSjis(*text);
        return SJIS("データが不足している場合");
    });
}

void Lookups::StoreLink(const DerivedLink& link) {
    Database& db = session_.Learned();
    const std::string drug = SjisToUtf8(link.drugName), disease = SjisToUtf8(link.diseaseName);
    std::string row = link.key;
    row.append(1, '\0').append(drug).append(1, '\0').append(disease);
    // Decided under the write lock: a second program that derived the same link meanwhile has
    // stored it, and it is not stored again. Copies this pass stored itself (a disease code
    // twice on one claim) count as its own, as a single program always stored them.
    const TSQLiteTable same =
        db.GetTable(learned::kCountSameLink,
                    {SqlParam::Text(link.key), SqlParam::Text(drug), SqlParam::Text(disease)});
    int& mine = storedHere_[row];
    if (std::stoi(same.FieldAsString(0)) > mine)
        return;
    db.ExecSQL(learned::kInsertLink,
               {SqlParam::Text(link.key), SqlParam::Text(drug), SqlParam::Text(disease)});
    ++mine;
    batchRows_.push_back(std::move(row));
    if (snapshot_)
        snapshot_->links.Insert(link.key);
}

void Lookups::RollbackBatch() {
    batchOpen_ = false;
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

void Lookups::KeepBatch(std::vector<DerivedLink> rest, const std::string& file,
                        std::chrono::steady_clock::duration waited) {
    RollbackBatch();
    kept_ = std::move(batchLinks_);
    batchLinks_.clear();
    kept_.insert(kept_.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
    for (const DerivedLink& link : kept_)
        keptKeys_.Insert(link.key);
    keptFile_ = file;
    // Each try waits for the lock up to the busy timeout: the pass works at least as long before
    // the next, so that a file held for long slows it by half at most.
    retryAt_ = std::chrono::steady_clock::now() +
               std::max<std::chrono::steady_clock::duration>(kBatchMs, waited);
}

void Lookups::StoreInBatch(std::vector<DerivedLink> links) {
    Database& db = session_.Learned();
    const auto began = std::chrono::steady_clock::now();
    // What an earlier batch could not store goes first, in the order it was derived.
    if (!kept_.empty()) {
        links.insert(links.begin(), std::make_move_iterator(kept_.begin()),
                     std::make_move_iterator(kept_.end()));
        kept_.clear();
    }
    std::size_t stored = 0;
    try {
        if (!batchOpen_) {
            db.BeginTransaction();
            batchOpen_ = true;
            batchBegun_ = began;
        }
        for (; stored < links.size(); ++stored) {
            StoreLink(links[stored]);
            batchLinks_.push_back(links[stored]);
        }
    } catch (const ESQLiteException& e) {
        if (!pass_ || !e.InUse()) {
            batchLinks_.clear();
            RollbackBatch();
            throw;
        }
        links.erase(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(stored));
        KeepBatch(std::move(links), e.file(), std::chrono::steady_clock::now() - began);
        return;
    } catch (...) {
        // Nothing of this batch is kept, so that later derivations can begin their own.
        batchLinks_.clear();
        RollbackBatch();
        throw;
    }
    // The straightforward way commits each link by itself, as the check once did.
    if (!pass_ || straightforward_ || std::chrono::steady_clock::now() - batchBegun_ >= kBatchMs)
        CommitBatch();
}

void Lookups::StoreDerivedLinks(const std::vector<DerivedLink>& links) {
    if (pass_ && !kept_.empty() && std::chrono::steady_clock::now() < retryAt_) {
        kept_.insert(kept_.end(), links.begin(), links.end());
        for (const DerivedLink& link : links)
            keptKeys_.Insert(link.key);
        return;
    }
    StoreInBatch(links);
}

void Lookups::CommitBatch() {
    if (!batchOpen_)
        return;
    const auto began = std::chrono::steady_clock::now();
    try {
        session_.Learned().Commit();
    } catch (const ESQLiteException& e) {
        if (!pass_ || !e.InUse()) {
            batchLinks_.clear();
            RollbackBatch();
            throw;
        }
        KeepBatch({}, e.file(), std::chrono::steady_clock::now() - began);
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

void Lookups::SetStraightforward(bool on) {
    straightforward_ = on;
    session_.SetReuseStatements(!on);
}

namespace {

// What reading one key into memory costs against what one lookup of a key costs, measured on
// generated months (bench/): a key read whole about 0.2 us among 30,000 and 0.6 us among
// 300,000; a lookup, each its own read of data.dll since a pass never holds that file, about
// 11 us. A pass reads the keys whole when it will ask more than this share of their number.
constexpr double kKeyReadPerLookup = 0.05;

} // namespace

void Lookups::LoadSnapshot() {
    Database& db = session_.Learned();
    Snapshot snapshot;
    db.ForEachText(learned::kAllLinkKeys,
                   [&](std::string_view key) { snapshot.links.Insert(key); });
    db.ForEachText(learned::kAllExemptionKeys,
                   [&](std::string_view key) { snapshot.exemptions.Insert(key); });
    snapshot_ = std::move(snapshot);
}

std::size_t Lookups::EstimatedLookups(const ClaimFile& file) {
    std::size_t lookups = 0;
    for (int p = 0; p < file.PatientCount(); ++p) {
        std::size_t diseases = 0, items = 0;
        for (std::size_t n = file.FirstLine(p) + 1; n < file.EndLine(p); ++n) {
            const std::string_view type = file.Lines()[n].substr(0, 3);
            if (type == "SY,")
                ++diseases;
            else if (type == "SI," || type == "IY," || type == "TO,")
                ++items;
        }
        lookups += items * (diseases + 1);
    }
    return lookups;
}

Lookups::Pass::Pass(Lookups& lookups, std::size_t expectedLookups) : lookups_(lookups) {
    if (lookups_.pass_)
        throw std::logic_error("A pass over claims is already running on these lookups");
    if (!lookups_.straightforward_) {
        batch_ = std::make_unique<ReadBatch>(lookups_.session_);
        Database& learned = lookups_.session_.Learned();
        const auto keys = [&](const char* sql) {
            return std::stoll(learned.GetTable(sql).FieldAsString(0));
        };
        // From a server every lookup crosses the network: one read of the keys, always.
        if (learned.OnServer() || static_cast<double>(expectedLookups) >
                                      static_cast<double>(keys(learned::kLinkKeysAtMost) +
                                                          keys(learned::kExemptionKeysAtMost)) *
                                          kKeyReadPerLookup)
            lookups_.LoadSnapshot();
    }
    // Only a pass that began is one: a failure above leaves the lookups as they were.
    if (!lookups_.straightforward_)
        lookups_.memo_.emplace();
    lookups_.pass_ = this;
    lookups_.storedHere_.clear();
    lookups_.batchRows_.clear();
}

Lookups::Pass::~Pass() {
    if (lookups_.pass_ == this)
        lookups_.EndPass(false);
}

void Lookups::Pass::Finish() { lookups_.EndPass(true); }

bool Lookups::Pass::HasSnapshot() const { return lookups_.snapshot_.has_value(); }

void Lookups::EndPass(bool commit) {
    // However the last try ends, the pass is over; what it could not store is derived again by
    // a later check.
    struct Over {
        Lookups& l;
        ~Over() {
            l.snapshot_.reset();
            l.memo_.reset();
            l.pass_ = nullptr;
            if (l.batchOpen_) {
                l.batchLinks_.clear();
                l.RollbackBatch();
            }
            l.kept_.clear();
            l.keptKeys_ = KeySet();
        }
    } over{*this};
    if (!commit)
        return;
    if (!kept_.empty())
        StoreInBatch({});
    CommitBatch();
    if (!kept_.empty() && notStored_)
        notStored_(kept_.size(), keptFile_);
}
