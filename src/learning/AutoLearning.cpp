#include "AutoLearning.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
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
#include "data/LearningKeys.h"
#include "data/ReadSnapshot.h"
#include "data/Session.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "db/Upkeep.h"

namespace {

std::int64_t AsInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The statistics of every disease the drug was met with, over every drug's rows.
std::map<std::string, ScoreStatistics> DiseaseStatistics(Database& db, const std::string& drug) {
    TSQLiteTable t = db.GetTable(statistics::kDiseaseSums, {SqlParam::Text(drug)});
    std::map<std::string, ScoreStatistics> statistics;
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        statistics[t.FieldAsString(0)] =
            StatisticsOfSums(AsInteger(t.FieldAsString(3)), AsInteger(t.FieldAsString(1)),
                             AsInteger(t.FieldAsString(2)));
    return statistics;
}

} // namespace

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
    if (straightforward) {
        autoDb_->SetReuseStatements(false);
        return;
    }
    // A missing or foreign file gets no index: the statistics' first statement reports it.
    if (autoDb_->GetTable(statistics::kTables).FieldAsString(0) == "2") {
        autoDb_->GetTable(statistics::kDropKeyIndex);
        for (const char* index : statistics::kAutoIndexes)
            autoDb_->GetTable(index);
        autoDb_->GetTable(statistics::kCountIndex);
    }
}

namespace {

// From this many new score rows on, a pass that more than doubles Auto builds its indexes
// afresh after the inserts.
constexpr std::size_t kRebuildAtLeast = 10000;

// The pages a pass's write touches stay in memory until its commit: spilt to the file one by
// one, each new row would cost a write and a read of its index pages. The cache is given back
// afterwards, since the window keeps the connection.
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

// The collection pass over a file of its own: every drug of a claim with diseases that nothing
// backs goes to `unbacked`, with the claim's names looked up.
template <class Unbacked>
void CollectFromFile(const ClaimFile& file, Lookups& lookups, Unbacked unbacked) {
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    for (int p = 0; p < file.PatientCount(); ++p) {
        Claim claim = InterpretPatient(file, p);
        // Only what the statistics keep: the names of the diseases and of the drugs.
        LookUpDiseaseNames(claim, lookups);
        for (ClaimItem& drug : claim.drugs)
            drug.name = lookups.ItemName(ItemKind::Drug, drug.code);
        // Without a disease a drug has nothing to be scored against.
        if (claim.diseases.empty())
            continue;
        lookups.AskAhead(claim);
        for (ClaimItem& drug : claim.drugs) {
            drug.unbacked = !DrugTaught(claim, drug.code, lookups);
            if (!drug.unbacked)
                continue;
            const std::string exemptionKey = ExemptionKey(drug.code, ItemKind::Drug);
            std::vector<Lookups::DerivedLink> links;
            for (const std::size_t k : DiseasesInIndication(claim, drug.code, lookups))
                links.push_back({LearningKey(exemptionKey, claim.diseases[k].code), drug.name,
                                 claim.diseases[k].name});
            // A drug's derived links are stored together or not at all.
            lookups.StoreDerivedLinks(links);
            drug.unbacked = links.empty();
            if (drug.unbacked)
                unbacked(claim, drug);
        }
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
    KeySet oldKeys, oldDrugs;                           // rows of the file before the pass
    std::vector<std::int64_t> addedScores, addedCounts; // by the numbers of oldKeys, oldDrugs
    // Where the rows of each old key are: the first rowid by its number, any later one of the
    // same key (a file that holds a key twice) beside it.
    std::vector<std::int64_t> oldRowids;
    std::unordered_multimap<std::size_t, std::int64_t> moreRowids;
    KeySet names; // the UTF-8 names of new rows
    struct NewScore {
        std::uint32_t drug, disease; // numbers in names
        std::int64_t score;
    };
    KeySet newKeys;
    std::vector<NewScore> newScores; // by the numbers of newKeys: in the order first met
    KeySet newDrugs;
    std::vector<std::int64_t> newCounts; // times met, by the numbers of newDrugs
    // The UTF-8 name, in names, of a Shift_JIS name met before.
    std::unordered_map<std::string, std::uint32_t> utf8Names;

    void OldRow(std::int64_t rowid, std::string_view key) {
        const std::size_t number = oldKeys.Insert(key);
        if (number == oldRowids.size())
            oldRowids.push_back(rowid);
        else
            moreRowids.emplace(number, rowid);
    }
    std::uint32_t Name(const std::string& sjis) {
        const auto at = utf8Names.find(sjis);
        if (at != utf8Names.end())
            return at->second;
        const auto number = static_cast<std::uint32_t>(names.Insert(SjisToUtf8(sjis)));
        utf8Names.emplace(sjis, number);
        return number;
    }
    void Score(std::string_view key, std::uint32_t drug, std::uint32_t disease,
               std::int64_t weight) {
        if (const std::size_t old = oldKeys.Find(key); old != KeySet::kNone) {
            addedScores[old] += weight;
            return;
        }
        const std::size_t number = newKeys.Insert(key);
        if (number == newScores.size())
            newScores.push_back({drug, disease, weight});
        else
            newScores[number].score += weight;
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
        // The question, if any, comes between two transactions: nobody waits on the clerk.
        for (bool again = false;; again = true) {
            const std::optional<CountedMonth> before = Count(lookups, *month, again);
            if (!before)
                break;
            if (!countAgain || !countAgain(*before))
                return PrintList();
        }
    }
    if ((straightforward_ && !autoDb_->OnServer()) || CompactionDue(*autoDb_))
        autoDb_->GetTable(statements::kVacuum);
    return PrintList();
}

std::optional<CountedMonth> AutoLearning::Count(Lookups& lookups, const MonthFile& month,
                                                bool again) {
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
        db.ExecSQL(statistics::kCreateMonths);
    if (!again) {
        const TSQLiteTable last =
            db.GetTable(statistics::kLastCount, {SqlParam::Text(month.month.checksum)});
        if (last.RowCount() > 0)
            return CountedMonth{last.FieldAsString(0), month.month.checksum, last.FieldAsString(1)};
    }
    if (straightforward_) {
        CollectFromFile(file, lookups, [this](const Claim& claim, const ClaimItem& drug) {
            ScoreRowByRow(claim, drug);
        });
    } else {
        Gathered gathered;
        db.ForEachNumberedText(statistics::kAllKeys, [&](std::int64_t rowid, std::string_view key) {
            gathered.OldRow(rowid, key);
        });
        db.ForEachText(statistics::kAllCountedDrugs,
                       [&](std::string_view drug) { gathered.oldDrugs.Insert(drug); });
        gathered.addedScores.assign(gathered.oldKeys.Size(), 0);
        gathered.addedCounts.assign(gathered.oldDrugs.Size(), 0);
        std::string key;
        CollectFromFile(file, lookups, [&](const Claim& claim, const ClaimItem& drug) {
            const std::int64_t weight = ClaimWeight(claim.diseases.size());
            const std::string exemptionKey = ExemptionKey(drug.code, ItemKind::Drug);
            const std::uint32_t drugName = gathered.Name(drug.name);
            for (const Disease& d : claim.diseases) {
                LearningKeyInto(key, exemptionKey, d.code);
                gathered.Score(key, drugName, gathered.Name(d.name), weight);
            }
            gathered.Count(drugName);
        });
        Write(gathered);
    }
    db.ExecSQL(statistics::kInsertMonth,
               {SqlParam::Text(month.month.name), SqlParam::Text(month.month.checksum),
                SqlParam::Text(LocalTimeNow())});
    transaction.Commit();
    return std::nullopt;
}

void AutoLearning::Write(const Gathered& g) {
    Database& db = *autoDb_;
    // The values of every row are views into the gathered keys and names.
    {
        std::size_t k = 0;
        // The further rows of key k, once its first row is written.
        std::optional<decltype(g.moreRowids.equal_range(0))> more;
        db.ExecEach(statistics::kAddScoreAt, [&](SqlParams& two) {
            for (; k < g.addedScores.size(); ++k) {
                if (g.addedScores[k] == 0)
                    continue; // adding nothing changes nothing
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
                two = {SqlParam::Int(g.addedScores[k]), SqlParam::Int(rowid)};
                return true;
            }
            return false;
        });
    }
    // Many new rows go in faster without the indexes on Auto, which are then built once from
    // sorted keys instead of growing row by row; the pass's transaction undoes it all on a
    // failure.
    const bool rebuild =
        g.newScores.size() >= kRebuildAtLeast && g.newScores.size() > g.oldKeys.Size();
    if (rebuild)
        for (const char* drop : statistics::kDropAutoIndexes)
            db.ExecSQL(drop);
    std::size_t k = 0;
    db.ExecEach(statistics::kInsertScore, [&](SqlParams& four) {
        if (k == g.newScores.size())
            return false;
        const Gathered::NewScore& row = g.newScores[k];
        four = {SqlParam::View(g.newKeys.Key(k)), SqlParam::View(g.names.Key(row.drug)),
                SqlParam::View(g.names.Key(row.disease)), SqlParam::Int(row.score)};
        ++k;
        return true;
    });
    if (rebuild)
        for (const char* index : statistics::kAutoIndexes)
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
// as the drug is met.
void AutoLearning::ScoreRowByRow(const Claim& claim, const ClaimItem& drug) {
    Database& db = *autoDb_;
    const std::int64_t weight = ClaimWeight(claim.diseases.size());
    const std::string exemptionKey = ExemptionKey(drug.code, ItemKind::Drug);
    const std::string drugName = SjisToUtf8(drug.name);
    for (const Disease& d : claim.diseases) {
        const std::string key = LearningKey(exemptionKey, d.code);
        if (db.HasRow(statistics::kScore, {SqlParam::Text(key)})) {
            db.ExecSQL(statistics::kAddScore, {SqlParam::Int(weight), SqlParam::Text(key)});
        } else {
            db.ExecSQL(statistics::kInsertScore,
                       {SqlParam::Text(key), SqlParam::Text(drugName),
                        SqlParam::Text(SjisToUtf8(d.name)), SqlParam::Int(weight)});
            db.Commit(); // as the pass was first written: a commit after every new pair
            db.BeginTransaction();
        }
    }
    if (db.HasRow(statistics::kCount, {SqlParam::Text(drugName)}))
        db.ExecSQL(statistics::kAddCount, {SqlParam::Text(drugName)});
    else
        db.ExecSQL(statistics::kInsertCount, {SqlParam::Text(drugName)});
}

void AutoLearning::Clear() {
    candKeys_.clear();
    candDrugs_.clear();
    candDiseases_.clear();
    proposedDrug_.reset();
}

Proposal AutoLearning::PrintList() {
    Clear();
    Proposal proposal;
    const std::unique_ptr<Database> db = OpenStatistics(place_);
    // The drug and its rows as one pass left them, not half of another's.
    ReadSnapshot snapshot(*db);
    TSQLiteTable counted = db->GetTable(statistics::kMostCounted);
    if (counted.RowCount() == 0) {
        proposal.label = SJIS("自動学習終了");
        snapshot.End();
        db->Close();
        return proposal;
    }
    proposedDrug_ = counted.FieldAsString(counted.FieldIndex("c1"));
    proposal.label = Utf8ToSjis(*proposedDrug_);

    TSQLiteTable rows = db->GetTable(statistics::kDrugRows, {SqlParam::Text(*proposedDrug_)});
    std::vector<std::int64_t> scores;
    const int c1 = rows.RowCount() > 0 ? rows.FieldIndex("c1") : 0;
    const int c2 = rows.RowCount() > 0 ? rows.FieldIndex("c2") : 0;
    const int c3 = rows.RowCount() > 0 ? rows.FieldIndex("c3") : 0;
    const int c4 = rows.RowCount() > 0 ? rows.FieldIndex("c4") : 0;
    std::vector<std::array<std::string, 4>> fields;
    for (int r = 0; r < rows.RowCount(); ++r, rows.Next()) {
        fields.push_back({rows.FieldAsString(c1), rows.FieldAsString(c2), rows.FieldAsString(c3),
                          rows.FieldAsString(c4)});
        scores.push_back(AsInteger(fields.back()[3]));
    }
    // A drug counted without any score (a file changed by hand) is proposed with no line, so
    // that next item can drop it.
    const ScoreStatistics drug = StatisticsOf(scores);
    const std::int64_t threshold = drug.mean / 3;
    const std::int64_t margin = (drug.deviation * 3) / 2;
    std::optional<std::map<std::string, ScoreStatistics>> diseases; // read when first needed
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::int64_t x = scores[i];
        if (i > 3 && x < threshold)
            break;
        const auto& [key, drugName, disease, score] = fields[i];
        candKeys_.push_back(key);
        candDrugs_.push_back(drugName);
        candDiseases_.push_back(disease);
        std::string line = Utf8ToSjis(disease) + " - " + score;
        bool selected = x > drug.mean + margin;
        if (!selected) {
            if (!diseases)
                diseases = DiseaseStatistics(*db, *proposedDrug_);
            const ScoreStatistics d = (*diseases)[disease];
            if (x > d.mean + 2 * d.deviation) {
                line += "+";
                selected = true;
            }
        }
        proposal.lines.push_back(std::move(line));
        proposal.selected.push_back(selected);
    }
    snapshot.End();
    db->Close();
    return proposal;
}

Proposal AutoLearning::Register(const std::vector<bool>& selected, Database& learnDb) {
    if (candKeys_.empty())
        return PrintList();
    {
        // A link already there is not stored again: a proposal met again, or a registration
        // killed after its links and before the count went, registers nothing twice.
        // Asked all at once and stored all at once: a server is waited for twice, not per link.
        Transaction links(learnDb);
        std::vector<std::size_t> chosen, absent;
        for (std::size_t i = 0; i < candKeys_.size(); ++i)
            if (i < selected.size() && selected[i])
                chosen.push_back(i);
        const auto row = [&](std::size_t i) {
            return SqlParams{SqlParam::View(candKeys_[i]), SqlParam::View(candDrugs_[i]),
                             SqlParam::View(candDiseases_[i])};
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
            [&](TSQLiteTable same) {
                const std::size_t i = chosen[answered++];
                if (same.FieldAsString(0) == "0" &&
                    storing.emplace(candKeys_[i], candDrugs_[i], candDiseases_[i]).second)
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
    return PrintList();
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
    return PrintList();
}

Proposal AutoLearning::Reset() {
    {
        Transaction transaction(*autoDb_);
        if (!autoDb_->OnServer())
            autoDb_->ExecSQL(statistics::kCreateMonths);
        autoDb_->ExecSQL(statistics::kDeleteAllScores);
        autoDb_->ExecSQL(statistics::kDeleteAllCounts);
        autoDb_->ExecSQL(statistics::kDeleteAllMonths);
        transaction.Commit();
    }
    if (CompactionDue(*autoDb_))
        autoDb_->GetTable(statements::kVacuum);
    Clear();
    return Erased();
}

Proposal AutoLearning::Erased() {
    Proposal proposal;
    proposal.label = SJIS("データなし");
    return proposal;
}
