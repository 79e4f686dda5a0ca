#include "AutoLearning.h"

#include <vector>

#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "common/LocalTime.h"
#include "data/LearningKeys.h"
#include "data/StatisticsTables.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "db/Upkeep.h"
#include "learning/RowByRowScores.h"
#include "learning/StatisticsWrite.h"

namespace {

// Months.c2 of a month counted for a kind: a drug's is the checksum alone, as before kinds.
std::string MonthKey(const std::string& checksum, ItemKind kind) {
    return kind == ItemKind::Drug ? checksum : checksum + KindTag(kind);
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

AutoLearning::AutoLearning(const DataPlace& place, bool straightforward)
    : autoDb_(OpenStatistics(place)), straightforward_(straightforward),
      proposals_(place, *autoDb_) {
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
    if (autoDb_->GetTable(statistics::kTables).FieldAsInt64(0) ==
        static_cast<std::int64_t>(statistics::kFile.RequiredTables().size())) {
        autoDb_->GetTable(statistics::kDropKeyIndex);
        for (const IndexSchema& index : statistics::kIndexes)
            autoDb_->GetTable(index.CreateInFile());
    }
}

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
        CompactStatistics(*autoDb_);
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
        RowByRowScores scores(db);
        CollectFromFile(file, lookups, kinds,
                        [&](const Claim& claim, int patient, ItemKind kind, const ClaimItem& item) {
                            scores.Score(claim, patient, kind, item);
                        });
    } else {
        GatheredScores gathered;
        gathered.ReadOld(db);
        // Destroyed before the transaction: a failure on either side stops its thread first.
        StatisticsWriter writer(db, gathered);
        std::string key;
        // The names of a claim's diseases are the same for all its items of a kind: looked up
        // once per claim and kind, not once per item.
        int namedPatient = -1;
        ItemKind namedKind = ItemKind::Drug;
        std::vector<std::uint32_t> diseaseNames;
        CollectFromFile(file, lookups, kinds,
                        [&](const Claim& claim, int patient, ItemKind kind, const ClaimItem& item) {
                            if (patient != namedPatient)
                                writer.PatientDone();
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
        writer.Finish();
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
