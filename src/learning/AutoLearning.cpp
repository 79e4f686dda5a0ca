#include "AutoLearning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "common/FileBytes.h"
#include "common/KeySet.h"
#include "common/LocalTime.h"
#include "common/Sha256.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/LearnedTables.h"
#include "data/LearningKeys.h"
#include "data/ReadSnapshot.h"
#include "data/Session.h"
#include "db/DatabaseError.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "db/Upkeep.h"

namespace {

std::int64_t AsInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The statistics of every disease the item was met with, over every row of its kind.
std::map<std::string, ScoreStatistics> DiseaseStatistics(Database& db, const std::string& item) {
    ResultTable t = db.GetTable(statistics::kDiseaseSums, {SqlParam::Text(item)});
    std::map<std::string, ScoreStatistics> statistics;
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        statistics[t.FieldAsString(0)] =
            StatisticsOfSums(AsInteger(t.FieldAsString(3)), AsInteger(t.FieldAsString(1)),
                             AsInteger(t.FieldAsString(2)));
    return statistics;
}

// A line of a proposal: one Auto row of the drug, as stored.
struct LineRow {
    std::string key, drug, disease, scoreText;
    std::int64_t score = 0;
    std::optional<std::int64_t> patients, months; // none: not counted (an earlier version's row)
};

// The lines of a drug's proposal, highest score first: the first four, then those of at least a
// third of the mean; with the statistics of all its rows, which the drug rule compares with.
struct ItemLines {
    std::vector<LineRow> rows;
    ScoreStatistics drug;
    std::int64_t margin = 0; // above the mean by more than this, a line stands out
};

ItemLines LinesOf(Database& db, const std::string& item) {
    ResultTable t = db.GetTable(statistics::kDrugRows, {SqlParam::Text(item)});
    const auto number = [&](int c) {
        return t.FieldIsNull(c) ? std::optional<std::int64_t>()
                                : std::optional<std::int64_t>(AsInteger(t.FieldAsString(c)));
    };
    std::vector<LineRow> all;
    std::vector<std::int64_t> scores;
    all.reserve(static_cast<std::size_t>(t.RowCount()));
    scores.reserve(static_cast<std::size_t>(t.RowCount()));
    for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
        all.push_back({t.FieldAsString(0), t.FieldAsString(1), t.FieldAsString(2),
                       t.FieldAsString(3), AsInteger(t.FieldAsString(3)), number(4), number(5)});
        scores.push_back(all.back().score);
    }
    ItemLines lines;
    lines.drug = StatisticsOf(scores);
    lines.margin = (lines.drug.deviation * 3) / 2;
    const std::int64_t threshold = lines.drug.mean / 3;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 3 && all[i].score < threshold)
            break;
        lines.rows.push_back(std::move(all[i]));
    }
    return lines;
}

// Leaves out the lines whose key is a learned link already: taught, they need no proposal.
// A server is asked all at once, waited for once rather than per line; a file only whether
// each key is there, without a result to build.
void LeaveOutLinked(Database& learnedData, std::vector<LineRow>& rows) {
    std::vector<LineRow> kept;
    if (!learnedData.OnServer()) {
        for (LineRow& row : rows)
            if (!learnedData.HasRow(learned::kLink, {SqlParam::View(row.key)}))
                kept.push_back(std::move(row));
        rows = std::move(kept);
        return;
    }
    std::size_t asked = 0, answered = 0;
    learnedData.QueryEach(
        learned::kLink,
        [&](SqlParams& params) {
            if (asked == rows.size())
                return false;
            params = {SqlParam::View(rows[asked++].key)};
            return true;
        },
        [&](ResultTable link) {
            LineRow& row = rows[answered++];
            if (link.RowCount() == 0)
                kept.push_back(std::move(row));
        });
    rows = std::move(kept);
}

// Months.c2 of a month counted for a kind: a drug's is the checksum alone, as before kinds.
std::string MonthKey(const std::string& checksum, ItemKind kind) {
    return kind == ItemKind::Drug ? checksum : checksum + KindTag(kind);
}

// A name as GroupName stored it, without the mark, in Shift_JIS.
std::string Unmarked(const std::string& groupName) {
    return Utf8ToSjis(SplitGroupName(groupName).second);
}

// The label of a proposed item: a drug's name as ever, another kind's after the kind.
std::string ProposalLabel(const std::string& groupName) {
    const auto [kind, name] = SplitGroupName(groupName);
    switch (kind) {
    case ItemKind::Procedure:
        return SJIS("［診療行為］") + Utf8ToSjis(name);
    case ItemKind::Material:
        return SJIS("［特定機材］") + Utf8ToSjis(name);
    case ItemKind::Drug:
        break;
    }
    return Utf8ToSjis(name);
}

constexpr struct {
    ItemKind kind;
    const char* word;
} kKindWords[] = {{ItemKind::Procedure, "procedures"},
                  {ItemKind::Drug, "drugs"},
                  {ItemKind::Material, "materials"}};

} // namespace

NothingToRegister::NothingToRegister()
    : std::runtime_error("no line of the proposal is selected: nothing was registered, and the "
                         "item is still proposed") {}

LearnKinds::LearnKinds(std::initializer_list<ItemKind> kinds) : bits_(0) {
    for (const ItemKind kind : kinds)
        bits_ |= Bit(kind);
}

LearnKinds LearnKinds::With(ItemKind kind) const {
    LearnKinds more = *this;
    more.bits_ |= Bit(kind);
    return more;
}

LearnKinds LearnKinds::Without(LearnKinds other) const {
    LearnKinds left = *this;
    left.bits_ &= ~other.bits_;
    return left;
}

std::string LearnKinds::Text() const {
    std::string text;
    for (const auto& [kind, word] : kKindWords)
        if (Has(kind))
            text += (text.empty() ? "" : ",") + std::string(word);
    return text;
}

LearnKinds ParseLearnKinds(std::string_view text) {
    LearnKinds kinds = LearnKinds::None();
    std::size_t from = 0;
    do {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view word = text.substr(from, comma - from);
        const auto known = std::find_if(std::begin(kKindWords), std::end(kKindWords),
                                        [&](const auto& k) { return word == k.word; });
        if (known == std::end(kKindWords))
            throw std::invalid_argument(word.empty()
                                            ? "a kind is missing in \"" + std::string(text) + "\""
                                            : "unknown kind \"" + std::string(word) +
                                                  "\" (drugs, procedures or materials)");
        if (kinds.Has(known->kind))
            throw std::invalid_argument("\"" + std::string(word) + "\" is named twice");
        kinds = kinds.With(known->kind);
        from = comma + 1;
    } while (from <= text.size());
    return kinds;
}

MonthFile LoadMonthFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const FileReadError& e) {
        throw ClaimFileError(path, e.what());
    }
    CountedMonth month{std::filesystem::path(path).filename().string(), Sha256Hex(bytes), {}};
    return {ClaimFile::FromBytes(std::move(bytes), path), std::move(month)};
}

std::int64_t IntegerSquareRoot(std::int64_t v) {
    if (v <= 0)
        return 0;
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r > v / r)
        --r;
    while ((r + 1) <= v / (r + 1))
        ++r;
    return r;
}

ScoreStatistics StatisticsOf(const std::vector<std::int64_t>& scores) {
    ScoreStatistics s;
    if (scores.empty())
        return s;
    const auto n = static_cast<std::int64_t>(scores.size());
    std::int64_t sum = 0;
    for (std::int64_t x : scores)
        sum += x;
    s.mean = sum / n;
    std::int64_t squares = 0;
    for (std::int64_t x : scores)
        squares += (x - s.mean) * (x - s.mean);
    s.variance = squares / n;
    s.deviation = IntegerSquareRoot(s.variance);
    return s;
}

ScoreStatistics StatisticsOfSums(std::int64_t count, std::int64_t sum, std::int64_t sumSquares) {
    ScoreStatistics s;
    if (count <= 0)
        return s;
    s.mean = sum / count;
    s.variance = (sumSquares - 2 * s.mean * sum + count * s.mean * s.mean) / count;
    s.deviation = IntegerSquareRoot(s.variance);
    return s;
}

std::int64_t ClaimWeight(std::size_t diseases) {
    if (diseases == 0)
        return 0;
    const auto n = static_cast<std::int64_t>(diseases);
    return n > 10 ? 0 : 100 / (n * n);
}

AutoLearning::AutoLearning(const DataPlace& place, bool straightforward)
    : place_(place), autoDb_(OpenStatistics(place)), straightforward_(straightforward) {
    // A server keeps its statistics durable and made its indexes when it was set up.
    if (autoDb_->OnServer()) {
        autoDb_->SetReuseStatements(!straightforward);
        return;
    }
    EnsureStatisticsColumns(*autoDb_);
    if (straightforward) {
        autoDb_->SetReuseStatements(false);
        return;
    }
    // A missing or foreign file gets no index: the statistics' first statement reports it.
    if (autoDb_->GetTable(statistics::kTables).FieldAsString(0) == "2") {
        autoDb_->GetTable(statistics::kDropKeyIndex);
        for (const IndexSchema& index : statistics::kIndexes)
            autoDb_->GetTable(index.CreateInFile());
    }
}

namespace {

// From this many new score rows on, a pass that more than doubles Auto builds its indexes
// afresh after the inserts.
constexpr std::size_t kRebuildAtLeast = 10000;

// The pages a pass's write touches stay in memory until its commit: spilt to the file one by
// one, each new row would cost a write and a read of its index pages (a write that builds the
// indexes afresh needs none of that: Write). The cache is given back afterwards, since the
// window keeps the connection.
class LargeCache {
public:
    explicit LargeCache(Database& db)
        : db_(db), before_(std::stoll(db.GetTable(statistics::kCacheSize).FieldAsString(0))) {
        db_.ExecSQL(statistics::kLargeCache);
    }
    ~LargeCache() {
        try {
            db_.ExecSQL("PRAGMA cache_size = " + std::to_string(before_) + ";");
        } catch (const std::exception&) {
            // The cache stays large until the connection closes; nothing is lost.
        }
    }
    LargeCache(const LargeCache&) = delete;
    LargeCache& operator=(const LargeCache&) = delete;

private:
    Database& db_;
    long long before_;
};

// Compacts the statistics file, onto large pages when it is not on them yet.
void Compact(Database& db) {
    db.ExecSQL(statistics::kLargePages);
    db.GetTable(statements::kVacuum);
}

// A file that holds next to nothing goes onto large pages before a pass fills it: compacting it
// costs nothing. Only a gain: when another program keeps it from being compacted now, the pass
// goes on with the pages it has.
void LargePagesWhileSmall(Database& db) {
    const auto number = [&](const char* sql) {
        return std::stoll(db.GetTable(sql).FieldAsString(0));
    };
    if (number(statistics::kPageSize) >= statistics::kLargePageSize ||
        number(statistics::kPageCount) > statistics::kSmallFilePages)
        return;
    try {
        Compact(db);
    } catch (const DatabaseError&) {
    }
}

// The collection pass over a file of its own: every item of the kinds asked for, on a claim with
// diseases, that the check leaves unbacked goes to `unbacked` with its claim and the claim's
// patient number, the claim's names looked up. Per claim the procedures, the drugs, then the
// materials, as the check flags them; the check decides, and stores the links it derives in the
// batches of the pass, as every other pass does.
template <class Unbacked>
void CollectFromFile(const ClaimFile& file, Lookups& lookups, LearnKinds kinds, Unbacked unbacked) {
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    for (int p = 0; p < file.PatientCount(); ++p) {
        Claim claim = InterpretPatient(file, p);
        // Without a disease an item has nothing to be scored against.
        if (claim.diseases.empty())
            continue;
        // Only what the statistics keep: the names of the diseases and of the items.
        LookUpDiseaseNames(claim, lookups);
        for (const ItemKind kind : kItemKinds)
            if (kinds.Has(kind))
                for (ClaimItem& item : claim.Items(kind))
                    item.name = lookups.ItemName(kind, item.code);
        CheckClaim(claim, lookups);
        for (const ItemKind kind : kItemKinds)
            if (kinds.Has(kind))
                for (const ClaimItem& item : claim.Items(kind))
                    if (item.unbacked)
                        unbacked(claim, p, kind, item);
    }
    pass.Finish();
}

} // namespace

// What one pass adds to the statistics, gathered in memory and written once at its end: the
// scores and counts to add to rows that were there, and the new rows in the order in which the
// row-by-row pass would have inserted them, so that the end state is the same row for row. A
// month brings hundreds of thousands of scores over a few thousand names: keys and names are
// held once each, in key sets, and what belongs to them in arrays by their numbers.
struct AutoLearning::Gathered {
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

    void OldRow(std::int64_t rowid, std::string_view key) {
        const std::size_t number = oldKeys.Insert(key);
        if (number == oldRowids.size())
            oldRowids.push_back(rowid);
        else
            moreRowids.emplace(number, rowid);
    }
    std::uint32_t Name(const std::string& sjis, ItemKind kind = ItemKind::Drug) {
        auto& met = utf8Names[kind == ItemKind::Drug ? 0 : kind == ItemKind::Procedure ? 1 : 2];
        const auto at = met.find(sjis);
        if (at != met.end())
            return at->second;
        const auto number =
            static_cast<std::uint32_t>(names.Insert(GroupName(kind, SjisToUtf8(sjis))));
        met.emplace(sjis, number);
        return number;
    }
    void Score(std::string_view key, std::uint32_t drug, std::uint32_t disease, std::int64_t weight,
               int patient) {
        if (const std::size_t old = oldKeys.Find(key); old != KeySet::kNone) {
            addedScores[old].Add(weight, patient);
            return;
        }
        const std::size_t number = newKeys.Insert(key);
        if (number == newScores.size())
            newScores.push_back({drug, disease, {}});
        newScores[number].added.Add(weight, patient);
    }
    void Count(std::uint32_t drug) {
        const std::string_view name = names.Key(drug);
        if (const std::size_t old = oldDrugs.Find(name); old != KeySet::kNone) {
            ++addedCounts[old];
            return;
        }
        const std::size_t number = newDrugs.Insert(name);
        if (number == newCounts.size())
            newCounts.push_back(1);
        else
            ++newCounts[number];
    }
};

Proposal AutoLearning::Collect(Lookups& lookups, const std::function<std::string()>& chooseFile,
                               const std::function<void()>& started, const CountAgain& countAgain) {
    const std::string path = chooseFile();
    if (path.empty())
        return Pass(lookups, nullptr, countAgain);
    started();
    const MonthFile month = LoadMonthFile(path);
    RequireMedicalClaims(month.file);
    return Pass(lookups, &month, countAgain);
}

Proposal AutoLearning::Collect(Lookups& lookups, const MonthFile& month,
                               const CountAgain& countAgain) {
    return Pass(lookups, &month, countAgain);
}

Proposal AutoLearning::Pass(Lookups& lookups, const MonthFile* month,
                            const CountAgain& countAgain) {
    if (month) {
        RequirePatients(month->file);
        if (!straightforward_ && !autoDb_->OnServer())
            LargePagesWhileSmall(*autoDb_);
        // The question, if any, comes between two transactions: nobody waits on the clerk.
        const std::optional<Counted> counted = Count(lookups, *month, kinds_, false);
        if (counted) {
            if (!countAgain || !countAgain(counted->before))
                return CurrentProposal();
            Count(lookups, *month, counted->kinds, true);
        }
    }
    if (straightforward_ && !autoDb_->OnServer())
        autoDb_->GetTable(statements::kVacuum);
    else if (CompactionDue(*autoDb_))
        Compact(*autoDb_);
    return CurrentProposal();
}

std::optional<AutoLearning::Counted> AutoLearning::Count(Lookups& lookups, const MonthFile& month,
                                                         LearnKinds kinds, bool again) {
    const ClaimFile& file = month.file;
    Database& db = *autoDb_;
    std::optional<LargeCache> cache;
    if (!straightforward_ && !db.OnServer())
        cache.emplace(db);
    // One transaction from the chosen file to the end of the pass: a pass that fails or is
    // killed leaves the statistics as they were, and one that commits has recorded its month,
    // so that running it again, whether its answer came or not, counts the month once. It
    // begins as a writer, so another program's write waits for it, a pass of the same month
    // included.
    Transaction transaction(db);
    // A file of the program's own, made before months were recorded; a server's set-up made it.
    if (!db.OnServer())
        db.ExecSQL(statistics::kMonthsTable.CreateInFile());
    std::optional<Counted> before;
    if (!again) {
        for (const ItemKind kind : kItemKinds) {
            if (!kinds.Has(kind))
                continue;
            const ResultTable last = db.GetTable(
                statistics::kLastCount, {SqlParam::Text(MonthKey(month.month.checksum, kind))});
            if (last.RowCount() == 0)
                continue;
            if (!before)
                before = Counted{CountedMonth{last.FieldAsString(0), month.month.checksum,
                                              last.FieldAsString(1)},
                                 LearnKinds::None()};
            before->kinds = before->kinds.With(kind);
        }
        if (before) {
            kinds = kinds.Without(before->kinds);
            if (kinds.Empty())
                return before;
        }
    }
    if (straightforward_) {
        passKeys_.clear();
        patientKeys_.clear();
        rowPatient_ = -1;
        CollectFromFile(
            file, lookups, kinds,
            [this](const Claim& claim, int patient, ItemKind kind, const ClaimItem& item) {
                ScoreRowByRow(claim, patient, kind, item);
            });
    } else {
        Gathered gathered;
        db.ForEachNumberedText(statistics::kAllKeys, [&](std::int64_t rowid, std::string_view key) {
            gathered.OldRow(rowid, key);
        });
        db.ForEachText(statistics::kAllCountedDrugs,
                       [&](std::string_view drug) { gathered.oldDrugs.Insert(drug); });
        gathered.addedScores.assign(gathered.oldKeys.Size(), {});
        gathered.addedCounts.assign(gathered.oldDrugs.Size(), 0);
        std::string key;
        // The names of a claim's diseases are the same for all its items of a kind: looked up
        // once per claim and kind, not once per item.
        int namedPatient = -1;
        ItemKind namedKind = ItemKind::Drug;
        std::vector<std::uint32_t> diseaseNames;
        CollectFromFile(file, lookups, kinds,
                        [&](const Claim& claim, int patient, ItemKind kind, const ClaimItem& item) {
                            if (patient != namedPatient || kind != namedKind) {
                                diseaseNames.clear();
                                for (const Disease& d : claim.diseases)
                                    diseaseNames.push_back(gathered.Name(d.name, kind));
                                namedPatient = patient;
                                namedKind = kind;
                            }
                            const std::int64_t weight = ClaimWeight(claim.diseases.size());
                            const std::string exemptionKey = ExemptionKey(item.code, kind);
                            const std::uint32_t itemName = gathered.Name(item.name, kind);
                            for (std::size_t k = 0; k < claim.diseases.size(); ++k) {
                                LearningKeyInto(key, exemptionKey, claim.diseases[k].code);
                                gathered.Score(key, itemName, diseaseNames[k], weight, patient);
                            }
                            gathered.Count(itemName);
                        });
        Write(gathered);
    }
    for (const ItemKind kind : kItemKinds)
        if (kinds.Has(kind))
            db.ExecSQL(statistics::kInsertMonth,
                       {SqlParam::Text(month.month.name),
                        SqlParam::Text(MonthKey(month.month.checksum, kind)),
                        SqlParam::Text(LocalTimeNow())});
    transaction.Commit();
    return before;
}

void AutoLearning::Write(const Gathered& g) {
    Database& db = *autoDb_;
    // The values of every row are views into the gathered keys and names.
    {
        std::size_t k = 0;
        // The further rows of key k, once its first row is written.
        std::optional<decltype(g.moreRowids.equal_range(0))> more;
        db.ExecEach(statistics::kAddScoreAt, [&](SqlParams& four) {
            for (; k < g.addedScores.size(); ++k) {
                const Gathered::Added& added = g.addedScores[k];
                if (added.patients == 0)
                    continue; // not scored: nothing changes
                std::int64_t rowid = 0;
                if (!more) {
                    rowid = g.oldRowids[k];
                    more = g.moreRowids.equal_range(k);
                } else if (more->first != more->second) {
                    rowid = (more->first++)->second;
                } else {
                    more.reset();
                    continue;
                }
                four = {SqlParam::Int(added.score), SqlParam::Int(added.patients), SqlParam::Int(1),
                        SqlParam::Int(rowid)};
                return true;
            }
            return false;
        });
    }
    // Many new rows go into a file faster without the indexes on Auto, which are then built
    // once from sorted keys instead of growing row by row; the pass's transaction undoes it all
    // on a failure. A server keeps its indexes: dropping one would shut every other terminal
    // out of the table until the pass ends.
    const bool rebuild = !db.OnServer() && g.newScores.size() >= kRebuildAtLeast &&
                         g.newScores.size() > g.oldKeys.Size();
    if (rebuild) {
        for (const std::string& drop : statistics::kDropAutoIndexes)
            db.ExecSQL(drop);
        db.ExecSQL(statistics::kAppendCache);
    }
    std::size_t k = 0;
    db.ExecEach(statistics::kInsertScore, [&](SqlParams& six) {
        if (k == g.newScores.size())
            return false;
        const Gathered::NewScore& row = g.newScores[k];
        six = {SqlParam::View(g.newKeys.Key(k)),         SqlParam::View(g.names.Key(row.drug)),
               SqlParam::View(g.names.Key(row.disease)), SqlParam::Int(row.added.score),
               SqlParam::Int(row.added.patients),        SqlParam::Int(1)};
        ++k;
        return true;
    });
    if (rebuild)
        for (const Statement& index : statistics::kAutoIndexes)
            db.GetTable(index);
    k = 0;
    db.ExecEach(statistics::kAddCounts, [&](SqlParams& two) {
        for (; k < g.addedCounts.size(); ++k)
            if (g.addedCounts[k] != 0) {
                two = {SqlParam::Int(g.addedCounts[k]), SqlParam::View(g.oldDrugs.Key(k))};
                ++k;
                return true;
            }
        return false;
    });
    k = 0;
    db.ExecEach(statistics::kInsertCounted, [&](SqlParams& two) {
        if (k == g.newCounts.size())
            return false;
        two = {SqlParam::View(g.newDrugs.Key(k)), SqlParam::Int(g.newCounts[k] - 1)};
        ++k;
        return true;
    });
}

// The straightforward way, for the benchmark only: every score looked up, updated or inserted
// as the item is met; a patient and a pass are counted with the first score they add to a key.
void AutoLearning::ScoreRowByRow(const Claim& claim, int patient, ItemKind kind,
                                 const ClaimItem& item) {
    Database& db = *autoDb_;
    if (patient != rowPatient_) {
        patientKeys_.clear();
        rowPatient_ = patient;
    }
    const std::int64_t weight = ClaimWeight(claim.diseases.size());
    const std::string exemptionKey = ExemptionKey(item.code, kind);
    const std::string itemName = GroupName(kind, SjisToUtf8(item.name));
    for (const Disease& d : claim.diseases) {
        const std::string key = LearningKey(exemptionKey, d.code);
        const bool newPatient = patientKeys_.insert(key).second;
        const bool newPass = passKeys_.insert(key).second;
        if (db.HasRow(statistics::kScore, {SqlParam::Text(key)})) {
            db.ExecSQL(statistics::kAddScore,
                       {SqlParam::Int(weight), SqlParam::Int(newPatient ? 1 : 0),
                        SqlParam::Int(newPass ? 1 : 0), SqlParam::Text(key)});
        } else {
            db.ExecSQL(statistics::kInsertScore,
                       {SqlParam::Text(key), SqlParam::Text(itemName),
                        SqlParam::Text(GroupName(kind, SjisToUtf8(d.name))), SqlParam::Int(weight),
                        SqlParam::Int(1), SqlParam::Int(1)});
            db.Commit(); // as the pass was first written: a commit after every new pair
            db.BeginTransaction();
        }
    }
    if (db.HasRow(statistics::kCount, {SqlParam::Text(itemName)}))
        db.ExecSQL(statistics::kAddCount, {SqlParam::Text(itemName)});
    else
        db.ExecSQL(statistics::kInsertCount, {SqlParam::Text(itemName)});
}

void AutoLearning::Clear() {
    candKeys_.clear();
    candDrugs_.clear();
    candDiseases_.clear();
    proposedDrug_.reset();
}

Proposal AutoLearning::CurrentProposal() {
    Clear();
    Proposal proposal;
    const std::unique_ptr<Database> db = OpenStatistics(place_);
    // The drug and its rows as one pass left them, not half of another's.
    ReadSnapshot snapshot(*db);
    // The learned links: on a server in the same database, read in the same snapshot; in a
    // folder data.dll, its reads in one transaction of their own rather than one each.
    std::unique_ptr<Database> learnedFile;
    std::optional<ReadSnapshot> learnedSnapshot;
    const auto learnedData = [&]() -> Database& {
        if (db->OnServer())
            return *db;
        if (!learnedFile) {
            learnedFile = OpenExistingLearned(place_);
            learnedSnapshot.emplace(*learnedFile);
        }
        return *learnedFile;
    };
    for (std::int64_t rank = 0;; ++rank) {
        const std::optional<std::string> item =
            db->FirstField(statistics::kCountedAt, {SqlParam::Int(rank)});
        if (!item) {
            proposal.label = SJIS("自動学習終了");
            break;
        }
        ItemLines lines = LinesOf(*db, *item);
        // A drug counted without any score (a file changed by hand) is proposed with no line, so
        // that next item can drop it. One whose every line was taught already waits, counted,
        // for a month that scores it with another disease.
        if (!lines.rows.empty()) {
            LeaveOutLinked(learnedData(), lines.rows);
            if (lines.rows.empty())
                continue;
        }
        proposedDrug_ = *item;
        proposal.label = ProposalLabel(*item);
        std::optional<std::map<std::string, ScoreStatistics>> diseases; // read when first needed
        for (const LineRow& row : lines.rows) {
            candKeys_.push_back(row.key);
            candDrugs_.push_back(row.drug);
            candDiseases_.push_back(row.disease);
            std::string line = Unmarked(row.disease) + " - " + row.scoreText;
            // A score that a single patient's claims make is no pattern yet, however high.
            const bool single = row.patients && *row.patients < 2;
            bool selected = !single && row.score > lines.drug.mean + lines.margin;
            if (!selected && !single) {
                if (!diseases)
                    diseases = DiseaseStatistics(*db, *item);
                const ScoreStatistics d = (*diseases)[row.disease];
                if (row.score > d.mean + 2 * d.deviation) {
                    line += "+";
                    selected = true;
                }
            }
            proposal.lines.push_back(std::move(line));
            proposal.selected.push_back(selected);
            proposal.support.push_back(row.patients && row.months
                                           ? Utf8ToSjis(std::to_string(*row.patients) + "人・" +
                                                        std::to_string(*row.months) + "か月")
                                           : std::string());
        }
        break;
    }
    snapshot.End();
    db->Close();
    if (learnedFile) {
        learnedSnapshot->End();
        learnedFile->Close();
    }
    return proposal;
}

Proposal AutoLearning::Register(const std::vector<bool>& selected, Database& learnDb) {
    if (candKeys_.empty())
        return CurrentProposal();
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < candKeys_.size(); ++i)
        if (i < selected.size() && selected[i])
            chosen.push_back(i);
    // Dropping the drug unasked would lose its proposal: the clerk goes on with 次項目.
    if (chosen.empty())
        throw NothingToRegister();
    {
        // A link already there is not stored again: a proposal met again, or a registration
        // killed after its links and before the count went, registers nothing twice.
        // Asked all at once and stored all at once: a server is waited for twice, not per link.
        Transaction links(learnDb);
        std::vector<std::size_t> absent;
        // A procedure or material and its disease are stored under their own names, as the
        // learning dialog stores them: the marks only keep the statistics of kinds apart.
        const auto row = [&](std::size_t i) {
            return SqlParams{SqlParam::View(candKeys_[i]),
                             SqlParam::View(SplitGroupName(candDrugs_[i]).second),
                             SqlParam::View(SplitGroupName(candDiseases_[i]).second)};
        };
        std::size_t asked = 0, answered = 0;
        // A link chosen twice is stored once, as the second would have found the first.
        std::set<std::tuple<std::string_view, std::string_view, std::string_view>> storing;
        learnDb.QueryEach(
            learned::kCountSameLink,
            [&](SqlParams& params) {
                if (asked == chosen.size())
                    return false;
                params = row(chosen[asked++]);
                return true;
            },
            [&](ResultTable same) {
                const std::size_t i = chosen[answered++];
                if (same.FieldAsString(0) == "0" &&
                    storing
                        .emplace(candKeys_[i], SplitGroupName(candDrugs_[i]).second,
                                 SplitGroupName(candDiseases_[i]).second)
                        .second)
                    absent.push_back(i);
            });
        std::size_t next = 0;
        learnDb.ExecEach(learned::kInsertLink, [&](SqlParams& params) {
            if (next == absent.size())
                return false;
            params = row(absent[next++]);
            return true;
        });
        links.Commit();
    }
    {
        Transaction counts(*autoDb_);
        autoDb_->ExecSQL(statistics::kDeleteCount, {SqlParam::Text(candDrugs_[0])});
        counts.Commit();
    }
    return CurrentProposal();
}

Proposal AutoLearning::NextItem() {
    if (proposedDrug_) {
        // The proposed drug is the drug of every line; with no line it is still the one to drop.
        const std::string drug = candDrugs_.empty() ? *proposedDrug_ : candDrugs_[0];
        Transaction transaction(*autoDb_);
        autoDb_->ExecSQL(statistics::kDeleteDrugScores, {SqlParam::Text(drug)});
        autoDb_->ExecSQL(statistics::kDeleteCount, {SqlParam::Text(drug)});
        transaction.Commit();
    }
    return CurrentProposal();
}

Proposal AutoLearning::Reset() {
    {
        Transaction transaction(*autoDb_);
        if (!autoDb_->OnServer())
            autoDb_->ExecSQL(statistics::kMonthsTable.CreateInFile());
        autoDb_->ExecSQL(statistics::kDeleteAllScores);
        autoDb_->ExecSQL(statistics::kDeleteAllCounts);
        autoDb_->ExecSQL(statistics::kDeleteAllMonths);
        transaction.Commit();
    }
    if (CompactionDue(*autoDb_))
        Compact(*autoDb_);
    Clear();
    return Erased();
}

Proposal AutoLearning::Erased() {
    Proposal proposal;
    proposal.label = SJIS("データなし");
    return proposal;
}
