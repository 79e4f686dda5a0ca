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
#include "data/LearningKeys.h"
#include "data/MasterTables.h"
#include "data/Session.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"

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

Lookups::Lookups(DataSession& session, CheckRules rules) : session_(session), rules_(rules) {}

Lookups::~Lookups() = default;

std::string Lookups::Name(const char* sql, const std::string& code, const std::string& notFound) {
    FileDatabase& db = session_.Masters();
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
        ResultTable t =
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
        const std::set<std::string> columns = masters::ColumnNamesOf(
            session_.Masters(), masters::MasterOf(ItemKind::Procedure).table);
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

bool Lookups::KeyExists(const Statement& sql, const std::string& key) {
    keyParam_[0] = SqlParam::Text(key);
    return session_.Learned().HasRow(sql, keyParam_);
}

bool Lookups::IsExempt(const std::string& exemptionKey) {
    if (snapshot_)
        return snapshot_->exemptions.Contains(exemptionKey);
    if (askedAhead_ && asked_.Contains(exemptionKey))
        return foundExemptions_.Contains(exemptionKey);
    return KeyExists(learned::kExemption, exemptionKey);
}

bool Lookups::IsLinked(const std::string& learningKey) {
    if (keptKeys_.Size() > 0 && keptKeys_.Contains(learningKey))
        return true;
    if (snapshot_)
        return snapshot_->links.Contains(learningKey);
    if (askedAhead_ && asked_.Contains(learningKey))
        return foundLinks_.Contains(learningKey);
    return KeyExists(learned::kLink, learningKey);
}

namespace {

// Texts as one array value in the server's text form: each quoted, its quotes and backslashes
// escaped.
std::string ServerTextArray(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (const std::string& text : texts) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (const char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

} // namespace

void Lookups::AskAhead(const Claim& claim) {
    if (!askAhead_)
        return;
    asked_ = KeySet();
    foundLinks_ = KeySet();
    foundExemptions_ = KeySet();
    askedAhead_ = true;
    std::vector<std::string> links, exemptions;
    std::string key;
    const auto ask = [&](const std::string& exemptionKey) {
        if (asked_.Contains(exemptionKey))
            return;
        asked_.Insert(exemptionKey);
        exemptions.push_back(exemptionKey);
        for (const Disease& d : claim.diseases) {
            LearningKeyInto(key, exemptionKey, d.code);
            if (!asked_.Contains(key)) {
                asked_.Insert(key);
                links.push_back(key);
            }
        }
    };
    for (const ItemKind kind : kItemKinds)
        for (const ClaimItem& item : claim.Items(kind)) {
            ask(ExemptionKey(item.code, kind));
            // The check may ask what was taught for the same drug of another maker too.
            if (kind == ItemKind::Drug && rules_.sameDrug)
                for (const std::string& other : SameDrugs(item.code))
                    ask(ExemptionKey(other, kind));
        }
    if (exemptions.empty())
        return;
    session_.Learned().ForEachNumberedText(
        learned::kKeysAmong,
        [&](std::int64_t table, std::string_view found) {
            (table == 0 ? foundLinks_ : foundExemptions_).Insert(found);
        },
        {SqlParam::Text(ServerTextArray(links)), SqlParam::Text(ServerTextArray(exemptions))});
}

void Lookups::ForgetKeptKeys() {
    if (pass_)
        snapshotStale_ = true;
    else
        snapshot_.reset();
}

std::vector<std::string> Lookups::AskSameDrugs(const std::string& drugCode) {
    std::vector<std::string> others;
    FileDatabase& db = session_.Masters();
    const auto hasColumn = [&] {
        return masters::ColumnNamesOf(db, masters::MasterOf(ItemKind::Drug).table)
                   .count(masters::kGeneralNameColumn) > 0;
    };
    if (memo_ && !memo_->generalNameColumn)
        memo_->generalNameColumn = hasColumn();
    if (!(memo_ ? *memo_->generalNameColumn : hasColumn()))
        return others;
    const auto number = CodeNumber(drugCode);
    if (!number)
        return others;
    const std::optional<std::string> general =
        db.FirstField(masters::kGeneralNameOf, {SqlParam::Int(*number)});
    if (!general || general->empty())
        return others;
    ResultTable t = db.GetTable(masters::kDrugsOfGeneralName, {SqlParam::Text(*general)});
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        if (std::string code = t.FieldAsString(0); code != std::to_string(*number))
            others.push_back(std::move(code));
    return others;
}

const std::vector<std::string>& Lookups::SameDrugs(const std::string& drugCode) {
    if (!memo_)
        return sameDrugs_ = AskSameDrugs(drugCode);
    if (const auto asked = memo_->sameDrugs.find(drugCode); asked != memo_->sameDrugs.end())
        return asked->second;
    return memo_->sameDrugs.emplace(drugCode, AskSameDrugs(drugCode)).first->second;
}

std::string Lookups::Indication(const std::string& drugCode) {
    return Remembered(&Memo::indications, drugCode, [&] {
        FileDatabase& db = session_.Indications();
        if (const auto number = CodeNumber(drugCode))
            if (const auto text = db.FirstField(indications::kIndication, {SqlParam::Int(*number)}))
                return Utf8ToSjis(*text);
        return SJIS("データが不足している場合");
    });
}

void Lookups::WriteLinks(const std::vector<DerivedLink>& links) {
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
    for (const DerivedLink& link : links) {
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
            store.push_back(std::stoll(same.FieldAsString(0)) <= storedHere_[row.id]);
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
        if (snapshot_)
            snapshot_->links.Insert(links[i].key);
        if (askedAhead_)
            foundLinks_.Insert(links[i].key);
    }
}

void Lookups::RollbackBatch() {
    batchOpen_ = false;
    unwritten_.clear();
    if (!batchRows_.empty())
        snapshotStale_ = true;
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
    if (batchOpen_ && db.OnServer()) {
        // Written with the batch's commit, in one go: a server is asked once per batch, not per
        // link. Until then they back their drugs as stored ones would. A file takes them at once,
        // which costs it nothing more and keeps its batches as long as the pass's work.
        for (DerivedLink& link : links) {
            keptKeys_.Insert(link.key);
            unwritten_.push_back(std::move(link));
        }
    } else {
        // The batch's first links are written at once, so that a store that cannot be done
        // fails where it was met.
        try {
            if (!batchOpen_) {
                db.BeginTransaction();
                batchOpen_ = true;
                batchBegun_ = began;
            }
            WriteLinks(links);
            batchLinks_.insert(batchLinks_.end(), links.begin(), links.end());
        } catch (const DatabaseError& e) {
            if (!pass_ || !e.InUse()) {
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
    std::vector<DerivedLink> unwritten = std::move(unwritten_);
    unwritten_.clear();
    try {
        WriteLinks(unwritten);
        batchLinks_.insert(batchLinks_.end(), unwritten.begin(), unwritten.end());
        unwritten.clear();
        session_.Learned().Commit();
    } catch (const DatabaseError& e) {
        if (!pass_ || !e.InUse()) {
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
    if (db.OnServer()) {
        if (!snapshot_ || !RefreshSnapshot())
            LoadServerSnapshot();
        return;
    }
    Snapshot snapshot;
    db.ForEachText(learned::kAllLinkKeys,
                   [&](std::string_view key) { snapshot.links.Insert(key); });
    db.ForEachText(learned::kAllExemptionKeys,
                   [&](std::string_view key) { snapshot.exemptions.Insert(key); });
    snapshot_ = std::move(snapshot);
}

void Lookups::LoadServerSnapshot() {
    snapshot_.reset();
    Database& db = session_.Learned();
    Snapshot snapshot;
    snapshot.fromServer = true;
    db.ForEachNumberedText(learned::kAllLinkRows, [&](std::int64_t rowid, std::string_view key) {
        snapshot.links.Insert(key);
        snapshot.linksSeen = std::max(snapshot.linksSeen, rowid);
        ++snapshot.linkRows;
    });
    db.ForEachNumberedText(learned::kAllExemptionRows,
                           [&](std::int64_t rowid, std::string_view key) {
                               snapshot.exemptions.Insert(key);
                               snapshot.exemptionsSeen = std::max(snapshot.exemptionsSeen, rowid);
                               ++snapshot.exemptionRows;
                           });
    snapshot_ = std::move(snapshot);
}

bool Lookups::RefreshSnapshot() {
    Snapshot& s = *snapshot_;
    ResultTable t = session_.Learned().GetTable(
        learned::kKeysStoredSince, {SqlParam::Int(s.linksSeen), SqlParam::Int(s.exemptionsSeen)});
    std::int64_t links = -1, exemptions = -1;
    for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
        const int table = std::stoi(t.FieldAsString(0));
        const std::int64_t number = std::stoll(t.FieldAsString(1));
        if (table == 1)
            links = number;
        else if (table == 3)
            exemptions = number;
        else if (!t.FieldIsNull(2)) {
            const std::string key = t.FieldAsString(2);
            if (table == 0) {
                s.links.Insert(key);
                s.linksSeen = std::max(s.linksSeen, number);
                ++s.linkRows;
            } else {
                s.exemptions.Insert(key);
                s.exemptionsSeen = std::max(s.exemptionsSeen, number);
                ++s.exemptionRows;
            }
        }
    }
    return links == s.linkRows && exemptions == s.exemptionRows;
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
        const auto keys = [&] {
            const std::optional<Snapshot>& kept = lookups_.snapshot_;
            if (kept && kept->fromServer)
                return static_cast<double>(kept->linkRows + kept->exemptionRows);
            return static_cast<double>(
                std::stoll(learned.GetTable(learned::kLinkKeysAtMost).FieldAsString(0)) +
                std::stoll(learned.GetTable(learned::kExemptionKeysAtMost).FieldAsString(0)));
        };
        const auto expected = static_cast<double>(expectedLookups);
        // From a server every lookup crosses the network: the keys are read whole, or asked
        // claim by claim when that asks fewer.
        if (learned.OnServer()) {
            if (expectedLookups > 0 && expected >= keys())
                lookups_.LoadSnapshot();
            else
                lookups_.askAhead_ = true;
        } else if (expected > keys() * kKeyReadPerLookup) {
            lookups_.LoadSnapshot();
        }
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
            // A server's keys stay for the window's next pass, unless a rollback or a deletion
            // may have left a key there that is not stored.
            if (!l.keepKeys_ || !l.snapshot_ || !l.snapshot_->fromServer || l.snapshotStale_)
                l.snapshot_.reset();
            l.snapshotStale_ = false;
            l.askAhead_ = l.askedAhead_ = false;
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
