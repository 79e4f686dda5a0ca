#include "AutoLearning.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/LearningKeys.h"
#include "data/Session.h"
#include "db/Statements.h"
#include "db/Transaction.h"

namespace {

std::int64_t AsInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The statistics of every disease the drug was met with, over every drug's rows.
std::map<std::string, ScoreStatistics> DiseaseStatistics(TSQLiteDatabase& db,
                                                         const std::string& drug) {
    TSQLiteTable t = db.GetTable(statistics::kDiseaseSums, {SqlParam::Text(drug)});
    std::map<std::string, ScoreStatistics> statistics;
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        statistics[t.FieldAsString(0)] =
            StatisticsOfSums(AsInteger(t.FieldAsString(3)), AsInteger(t.FieldAsString(1)),
                             AsInteger(t.FieldAsString(2)));
    return statistics;
}

} // namespace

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

AutoLearning::AutoLearning(const std::filesystem::path& dataDir, bool straightforward)
    : path_(dataDir / kAutoStudyFileName),
      autoDb_(std::make_unique<TSQLiteDatabase>(path_.string())),
      straightforward_(straightforward) {
    autoDb_->GetTable(statistics::kSynchronousOff);
    if (straightforward) {
        autoDb_->SetReuseStatements(false);
        return;
    }
    // A missing or foreign file gets no index: the statistics' first statement reports it.
    if (autoDb_->GetTable(statistics::kTables).FieldAsString(0) == "2")
        for (const char* index : statistics::kIndexes)
            autoDb_->GetTable(index);
}

namespace {

// The collection pass over a file of its own: every drug of a claim with diseases that nothing
// backs goes to `unbacked`, with the claim's names looked up.
template <class Unbacked>
void CollectFromFile(const ClaimFile& file, Lookups& lookups, Unbacked unbacked) {
    std::optional<ReadBatch> batch;
    if (!lookups.Straightforward())
        batch.emplace(lookups.Session());
    for (int p = 0; p < file.PatientCount(); ++p) {
        Claim claim = InterpretPatient(file, p);
        LookUpNames(claim, lookups);
        // Without a disease a drug has nothing to be scored against.
        if (claim.diseases.empty())
            continue;
        for (ClaimItem& drug : claim.drugs) {
            drug.unbacked = !DrugTaught(claim, drug.code, lookups);
            if (!drug.unbacked)
                continue;
            const std::string exemptionKey = ExemptionKey(drug.code, ItemKind::Drug);
            std::vector<Lookups::DerivedLink> links;
            for (const std::size_t k : DiseasesInIndication(claim, drug.code, lookups))
                links.push_back({LearningKey(exemptionKey, claim.diseases[k].code), drug.name,
                                 claim.diseases[k].name});
            // One transaction per drug around its derived links, committed also when empty.
            lookups.StoreDerivedLinks(links);
            drug.unbacked = links.empty();
            if (drug.unbacked)
                unbacked(claim, drug);
        }
    }
}

} // namespace

Proposal AutoLearning::Collect(Lookups& lookups, const std::function<std::string()>& chooseFile,
                               const std::function<void()>& started) {
    const std::string path = chooseFile();
    if (path.empty())
        return Pass(lookups, nullptr);
    started();
    const ClaimFile file = ClaimFile::Load(path);
    RequireMedicalClaims(file);
    return Pass(lookups, &file);
}

Proposal AutoLearning::Collect(Lookups& lookups, const ClaimFile& file) {
    return Pass(lookups, &file);
}

Proposal AutoLearning::Pass(Lookups& lookups, const ClaimFile* file) {
    TSQLiteDatabase& db = *autoDb_;
    // For the length of the pass the file stays locked by this connection between its many
    // small commits, instead of being locked and unlocked around each one; the commits, and
    // what they make durable, are the same.
    bool exclusive = false;
    const auto unlock = [&] {
        if (exclusive) {
            exclusive = false;
            db.GetTable(statistics::kLockNormal);
            db.GetTable(statistics::kTables); // the lock goes at the next read
        }
    };
    db.BeginTransaction();
    try {
        if (file) {
            if (!straightforward_) {
                db.GetTable(statistics::kLockExclusive);
                exclusive = true;
            }
            CollectFromFile(*file, lookups, [this](const Claim& claim, const ClaimItem& drug) {
                Score(claim, drug);
            });
        }
        db.Commit();
        unlock();
    } catch (...) {
        // Whatever the failure left open is given up, so that the next pass, registration,
        // next item or reset can begin its own, and the proposals' connection can read.
        try {
            db.Rollback();
            unlock();
        } catch (const std::exception&) {
            // The failure that got us here is the one worth reading.
        }
        throw;
    }
    db.GetTable(statements::kVacuum);
    return PrintList();
}

void AutoLearning::Score(const Claim& claim, const ClaimItem& drug) {
    TSQLiteDatabase& db = *autoDb_;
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
            // Every new pair is durable at once.
            db.Commit();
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
    TSQLiteDatabase db(path_.string());
    TSQLiteTable counted = db.GetTable(statistics::kMostCounted);
    if (counted.RowCount() == 0) {
        proposal.label = SJIS("自動学習終了");
        db.Close();
        return proposal;
    }
    proposedDrug_ = counted.FieldAsString(counted.FieldIndex("c1"));
    proposal.label = Utf8ToSjis(*proposedDrug_);

    TSQLiteTable rows = db.GetTable(statistics::kDrugRows, {SqlParam::Text(*proposedDrug_)});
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
                diseases = DiseaseStatistics(db, *proposedDrug_);
            const ScoreStatistics d = (*diseases)[disease];
            if (x > d.mean + 2 * d.deviation) {
                line += "+";
                selected = true;
            }
        }
        proposal.lines.push_back(std::move(line));
        proposal.selected.push_back(selected);
    }
    db.Close();
    return proposal;
}

Proposal AutoLearning::Register(const std::vector<bool>& selected, TSQLiteDatabase& learnDb) {
    if (candKeys_.empty())
        return PrintList();
    {
        Transaction links(learnDb);
        for (std::size_t i = 0; i < candKeys_.size(); ++i)
            if (i < selected.size() && selected[i])
                learnDb.ExecSQL(learned::kInsertLink,
                                {SqlParam::Text(candKeys_[i]), SqlParam::Text(candDrugs_[i]),
                                 SqlParam::Text(candDiseases_[i])});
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
        autoDb_->ExecSQL(statistics::kDeleteAllScores);
        autoDb_->ExecSQL(statistics::kDeleteAllCounts);
        transaction.Commit();
    }
    autoDb_->GetTable(statements::kVacuum);
    Clear();
    return Erased();
}

Proposal AutoLearning::Erased() {
    Proposal proposal;
    proposal.label = SJIS("データなし");
    return proposal;
}
