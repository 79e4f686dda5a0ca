#include "Proposals.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "common/Sjis.h"
#include "data/LearnedTables.h"
#include "data/ReadSnapshot.h"
#include "data/StatisticsNames.h"
#include "data/StatisticsTables.h"
#include "db/Transaction.h"
#include "db/Upkeep.h"
#include "learning/ScoreStatistics.h"
#include "learning/StatisticsWrite.h"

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

} // namespace

NothingToRegister::NothingToRegister()
    : std::runtime_error("no line of the proposal is selected: nothing was registered, and the "
                         "item is still proposed") {}

Proposals::Proposals(const DataPlace& place, Database& statistics)
    : place_(place), autoDb_(statistics) {}

void Proposals::Clear() {
    candKeys_.clear();
    candDrugs_.clear();
    candDiseases_.clear();
    proposedDrug_.reset();
}

Proposal Proposals::Current() {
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

Proposal Proposals::Register(const std::vector<bool>& selected, Database& learnDb) {
    if (candKeys_.empty())
        return Current();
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
                if (same.FieldAsInt64(0) == 0 &&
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
        Transaction counts(autoDb_);
        autoDb_.ExecSQL(statistics::kDeleteCount, {SqlParam::Text(candDrugs_[0])});
        counts.Commit();
    }
    return Current();
}

Proposal Proposals::NextItem() {
    if (proposedDrug_) {
        // The proposed drug is the drug of every line; with no line it is still the one to drop.
        const std::string drug = candDrugs_.empty() ? *proposedDrug_ : candDrugs_[0];
        Transaction transaction(autoDb_);
        autoDb_.ExecSQL(statistics::kDeleteDrugScores, {SqlParam::Text(drug)});
        autoDb_.ExecSQL(statistics::kDeleteCount, {SqlParam::Text(drug)});
        transaction.Commit();
    }
    return Current();
}

Proposal Proposals::Reset() {
    {
        Transaction transaction(autoDb_);
        if (!autoDb_.OnServer())
            autoDb_.ExecSQL(statistics::kMonthsTable.CreateInFile());
        autoDb_.ExecSQL(statistics::kDeleteAllScores);
        autoDb_.ExecSQL(statistics::kDeleteAllCounts);
        autoDb_.ExecSQL(statistics::kDeleteAllMonths);
        transaction.Commit();
    }
    if (CompactionDue(autoDb_))
        CompactStatistics(autoDb_);
    Clear();
    return Erased();
}

Proposal Proposals::Erased() {
    Proposal proposal;
    proposal.label = SJIS("データなし");
    return proposal;
}
