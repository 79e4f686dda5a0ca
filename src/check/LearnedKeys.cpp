#include "LearnedKeys.h"

#include <algorithm>
#include <string_view>

#include "claim/Claim.h"
#include "data/LearnedTables.h"
#include "data/LearningKeys.h"
#include "data/Session.h"
#include "db/Database.h"

namespace {

// Whether `sql` selects `tag` as the first column of a row that goes on with `rest`: the tags
// are read back as numbers, so the enums above must say what the statements write.
constexpr bool Writes(std::string_view sql, int tag, std::string_view rest) {
    const std::string_view select = "SELECT ";
    for (std::size_t at = sql.find(rest); at != std::string_view::npos;
         at = sql.find(rest, at + 1)) {
        // "SELECT <digit>, " before the rest.
        if (at < select.size() + 3)
            continue;
        const std::size_t begin = at - select.size() - 3;
        if (sql.substr(begin, select.size()) == select &&
            sql[begin + select.size()] == static_cast<char>('0' + tag) &&
            sql.substr(at - 2, 2) == ", ")
            return true;
    }
    return false;
}

constexpr bool WritesEverywhere(const Statement& s, int tag, std::string_view rest) {
    return (s.File().empty() || Writes(s.File(), tag, rest)) &&
           (s.Server().empty() || Writes(s.Server(), tag, rest));
}

static_assert(WritesEverywhere(learned::kKeysStoredSince,
                               static_cast<int>(learned::StoredSinceRow::Link),
                               "rowid, c1 FROM brain"));
static_assert(WritesEverywhere(learned::kKeysStoredSince,
                               static_cast<int>(learned::StoredSinceRow::LinkCount),
                               "count(c1), '' FROM brain"));
static_assert(WritesEverywhere(learned::kKeysStoredSince,
                               static_cast<int>(learned::StoredSinceRow::Exemption),
                               "rowid, c1 FROM musi"));
static_assert(WritesEverywhere(learned::kKeysStoredSince,
                               static_cast<int>(learned::StoredSinceRow::ExemptionCount),
                               "count(c1), '' FROM musi"));
static_assert(WritesEverywhere(learned::kKeysAmong, static_cast<int>(learned::KeyAmongRow::Link),
                               "c1 FROM brain"));
static_assert(WritesEverywhere(learned::kKeysAmong,
                               static_cast<int>(learned::KeyAmongRow::Exemption), "c1 FROM musi"));

// What reading one key into memory costs against what one lookup of a key costs, measured on
// generated months (bench/): a key read whole about 0.2 us among 30,000 and 0.6 us among
// 300,000; a lookup, each its own read of data.dll since a pass never holds that file, about
// 11 us. A pass reads the keys whole when it will ask more than this share of their number.
constexpr double kKeyReadPerLookup = 0.05;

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

bool LearnedKeys::KeyExists(const Statement& sql, const std::string& key) {
    keyParam_[0] = SqlParam::Text(key);
    return session_.Learned().HasRow(sql, keyParam_);
}

bool LearnedKeys::IsExempt(const std::string& exemptionKey) {
    if (snapshot_)
        return snapshot_->exemptions.Contains(exemptionKey);
    if (askedAhead_ && asked_.Contains(exemptionKey))
        return foundExemptions_.Contains(exemptionKey);
    return KeyExists(learned::kExemption, exemptionKey);
}

bool LearnedKeys::IsLinked(const std::string& learningKey) {
    if (snapshot_)
        return snapshot_->links.Contains(learningKey);
    if (askedAhead_ && asked_.Contains(learningKey))
        return foundLinks_.Contains(learningKey);
    return KeyExists(learned::kLink, learningKey);
}

void LearnedKeys::AskAhead(const Claim& claim, const SameDrugsOf& sameDrugs) {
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
            if (kind == ItemKind::Drug && sameDrugs)
                for (const std::string& other : sameDrugs(item.code))
                    ask(ExemptionKey(other, kind));
        }
    if (exemptions.empty())
        return;
    session_.Learned().ForEachNumberedText(
        learned::kKeysAmong,
        [&](std::int64_t table, std::string_view found) {
            (table == static_cast<std::int64_t>(learned::KeyAmongRow::Link) ? foundLinks_
                                                                            : foundExemptions_)
                .Insert(found);
        },
        {SqlParam::Text(ServerTextArray(links)), SqlParam::Text(ServerTextArray(exemptions))});
}

void LearnedKeys::ForgetKept(bool inPass) {
    if (inPass)
        snapshotStale_ = true;
    else
        snapshot_.reset();
}

void LearnedKeys::Stored(const std::string& key) {
    if (snapshot_)
        snapshot_->links.Insert(key);
    if (askedAhead_)
        foundLinks_.Insert(key);
}

bool LearnedKeys::Remember(const std::string& key) {
    if (!snapshot_ || snapshot_->fromServer)
        return false;
    snapshot_->links.Insert(key);
    return true;
}

void LearnedKeys::BeginPass(std::size_t expectedLookups) {
    Database& learned = session_.Learned();
    const auto keys = [&] {
        const std::optional<Snapshot>& kept = snapshot_;
        if (kept && kept->fromServer)
            return static_cast<double>(kept->linkRows + kept->exemptionRows);
        return static_cast<double>(learned.GetTable(learned::kLinkKeysAtMost).FieldAsInt64(0) +
                                   learned.GetTable(learned::kExemptionKeysAtMost).FieldAsInt64(0));
    };
    const auto expected = static_cast<double>(expectedLookups);
    // From a server every lookup crosses the network: the keys are read whole, or asked
    // claim by claim when that asks fewer.
    if (learned.OnServer()) {
        if (expectedLookups > 0 && expected >= keys())
            LoadSnapshot();
        else
            askAhead_ = true;
    } else if (expected > keys() * kKeyReadPerLookup) {
        LoadSnapshot();
    }
}

void LearnedKeys::EndPass() {
    // A server's keys stay for the window's next pass, unless a rollback or a deletion may have
    // left a key there that is not stored.
    if (!keepKeys_ || !snapshot_ || !snapshot_->fromServer || snapshotStale_)
        snapshot_.reset();
    snapshotStale_ = false;
    askAhead_ = askedAhead_ = false;
}

void LearnedKeys::LoadSnapshot() {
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

void LearnedKeys::LoadServerSnapshot() {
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

bool LearnedKeys::RefreshSnapshot() {
    Snapshot& s = *snapshot_;
    ResultTable t = session_.Learned().GetTable(
        learned::kKeysStoredSince, {SqlParam::Int(s.linksSeen), SqlParam::Int(s.exemptionsSeen)});
    std::int64_t links = -1, exemptions = -1;
    for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
        const auto row = static_cast<learned::StoredSinceRow>(t.FieldAsInt64(0));
        const std::int64_t number = t.FieldAsInt64(1);
        if (row == learned::StoredSinceRow::LinkCount)
            links = number;
        else if (row == learned::StoredSinceRow::ExemptionCount)
            exemptions = number;
        else if (!t.FieldIsNull(2)) {
            const std::string key = t.FieldAsString(2);
            if (row == learned::StoredSinceRow::Link) {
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
