#include "Lookups.h"

#include <stdexcept>

#include "claim/ClaimFile.h"
#include "common/Code.h"
#include "common/Sjis.h"
#include "data/IndicationTable.h"
#include "data/LearnedTables.h"
#include "data/MasterTables.h"
#include "data/Session.h"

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
    if (snapshot_)
        snapshot_->links.Insert(link.key);
}

void Lookups::StoreDerivedLinks(const std::vector<DerivedLink>& links) {
    Database& db = session_.Learned();
    if (!batchOpen_) {
        db.BeginTransaction();
        batchOpen_ = true;
        batchBegun_ = std::chrono::steady_clock::now();
    }
    try {
        for (const DerivedLink& link : links)
            StoreLink(link);
    } catch (...) {
        // Nothing of this batch is kept, so that later derivations can begin their own.
        batchOpen_ = false;
        try {
            db.Rollback();
        } catch (const std::exception&) {
            // The failure that got us here is the one worth reading.
        }
        throw;
    }
    // The straightforward way commits each link by itself, as the check once did.
    if (!pass_ || straightforward_ || std::chrono::steady_clock::now() - batchBegun_ >= kBatchMs)
        CommitBatch();
}

void Lookups::CommitBatch() {
    if (!batchOpen_)
        return;
    batchOpen_ = false;
    Database& db = session_.Learned();
    try {
        db.Commit();
    } catch (...) {
        try {
            db.Rollback();
        } catch (const std::exception&) {
            // The failed commit is the failure worth reading.
        }
        throw;
    }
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
}

Lookups::Pass::~Pass() {
    if (lookups_.pass_ == this)
        lookups_.EndPass(false);
}

void Lookups::Pass::Finish() { lookups_.EndPass(true); }

bool Lookups::Pass::HasSnapshot() const { return lookups_.snapshot_.has_value(); }

void Lookups::EndPass(bool commit) {
    snapshot_.reset();
    memo_.reset();
    pass_ = nullptr;
    if (batchOpen_) {
        if (commit) {
            CommitBatch();
        } else {
            batchOpen_ = false;
            try {
                session_.Learned().Rollback();
            } catch (const std::exception&) {
                // A pass ended by a failure: that failure is the one reported.
            }
        }
    }
}
