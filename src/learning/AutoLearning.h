#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"
#include "data/DataPlace.h"
#include "data/StatisticsNames.h"
#include "db/Database.h"
#include "learning/LearnKinds.h"
#include "learning/MonthFile.h"
#include "learning/Proposals.h"
#include "learning/ScoreStatistics.h"

class Lookups;

// The automatic learning without its window: the statistics in AutoStudy.SQ3 (scores of drugs
// met unbacked together with diseases, and how often each drug was met), gathered by the
// collection pass over a claim file, and the proposals made from them, one drug at a time.
class AutoLearning {
public:
    // Opens AutoDb on the place's statistics: AutoStudy.SQ3 of the folder (created empty when
    // missing, as every database file of the program), its indexes ensured when both tables are
    // there; or the server's tables. Raises DatabaseError.
    // `straightforward`: statements prepared per use and no index, as the benchmark compares
    // against; never for use.
    explicit AutoLearning(const DataPlace& place, bool straightforward = false);

    // What the next passes gather; drugs alone until told.
    void SetKinds(LearnKinds kinds) { kinds_ = kinds; }
    LearnKinds Kinds() const { return kinds_; }

    // The collection pass. `chooseFile` answers the claim file, or "" when the user cancels;
    // `started` runs once a file is chosen, before the work. The pass reads the file into data
    // of its own: whatever a window shows stays as it is. A file that holds no medical claims is
    // refused (NotMedicalClaimFile) before anything is written. For every patient with at least
    // one disease, the names of its diseases and of the items of the kinds asked for looked up,
    // every such item is tested as the check tests it (a drug: its links, its exemption, its
    // indication, storing the links the indication derives in the batches of a Lookups::Pass;
    // a procedure or material: its exemption, its links); every item still unbacked is scored
    // against the claim's diseases and counted under its GroupName. The pass is one transaction
    // on AutoStudy.SQ3, from the chosen file to its end, and records the month (CountedMonth)
    // in it with the counts: on a failure (a file without patients included) the statistics
    // stay exactly as they were, and it is raised. Months are counted kind by kind: the kinds a
    // month was not counted for are counted at once; those it was are counted again only when
    // `countAgain` says so (in a transaction of their own), otherwise nothing of them is
    // counted, nothing derived. It ends with the proposal of the statistics as they then stand.
    Proposal Collect(Lookups& lookups, const std::function<std::string()>& chooseFile,
                     const std::function<void()>& started, const CountAgain& countAgain = {});
    // The same pass over a file its caller loaded and accepted (RequireMedicalClaims).
    Proposal Collect(Lookups& lookups, const MonthFile& month, const CountAgain& countAgain = {});

    // The proposals (Proposals): the one of the statistics as they stand, and what the clerk
    // does with it.
    Proposal CurrentProposal() { return proposals_.Current(); }
    Proposal Register(const std::vector<bool>& selected, Database& learnDb) {
        return proposals_.Register(selected, learnDb);
    }
    Proposal NextItem() { return proposals_.NextItem(); }
    Proposal Reset() { return proposals_.Reset(); }
    const std::vector<std::string>& CandKeys() const { return proposals_.CandKeys(); }
    const std::vector<std::string>& CandDrugs() const { return proposals_.CandDrugs(); }
    const std::vector<std::string>& CandDiseases() const { return proposals_.CandDiseases(); }

private:
    // The pass over a loaded file, or the cancelled one (no file): the proposals afresh.
    Proposal Pass(Lookups& lookups, const MonthFile* month, const CountAgain& countAgain);
    // One transaction of the pass: the month counted for `kinds`; unless `again`, only for the
    // kinds it was not counted for before, answering the latest count of the others and which
    // they are.
    struct Counted {
        CountedMonth before;
        LearnKinds kinds;
    };
    std::optional<Counted> Count(Lookups& lookups, const MonthFile& month, LearnKinds kinds,
                                 bool again);

    std::unique_ptr<Database> autoDb_;
    bool straightforward_;
    LearnKinds kinds_;
    Proposals proposals_;
};
