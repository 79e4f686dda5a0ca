#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"
#include "data/DataPlace.h"
#include "data/StatisticsNames.h"
#include "db/Database.h"

class Lookups;

// Which items a pass gathers: drugs alone unless more are asked for, as earlier versions did.
class LearnKinds {
public:
    LearnKinds() = default;
    explicit LearnKinds(std::initializer_list<ItemKind> kinds);
    static LearnKinds None() { return LearnKinds(std::initializer_list<ItemKind>{}); }
    bool Has(ItemKind kind) const { return (bits_ & Bit(kind)) != 0; }
    bool Empty() const { return bits_ == 0; }
    LearnKinds With(ItemKind kind) const;
    LearnKinds Without(LearnKinds other) const;
    // "procedures,drugs,materials", the kinds there in that order.
    std::string Text() const;
    bool operator==(const LearnKinds&) const = default;

private:
    static unsigned Bit(ItemKind kind) { return 1u << static_cast<unsigned>(kind); }
    unsigned bits_ = Bit(ItemKind::Drug);
};
// "drugs", "procedures" and "materials" separated by commas, in any order, each once. Raises
// std::invalid_argument saying what is wrong.
LearnKinds ParseLearnKinds(std::string_view text);

// What the automatic-learning window shows.
struct Proposal {
    // The heading (Shift_JIS): the drug, the procedure or material after its kind ("［診療行為］",
    // "［特定機材］"), "自動学習終了" or "データなし"
    std::string label;
    std::vector<std::string> lines; // disease - score, "+" after a line the disease rule chose
    std::vector<bool> selected;     // one per line
    // One per line: what its score rests on, "3人・2か月" (patients, passes), "" where that was
    // not counted (a row of an earlier version).
    std::vector<std::string> support;
};

// 登録 with no line selected: nothing is stored, and the item stays proposed.
class NothingToRegister : public std::runtime_error {
public:
    NothingToRegister();
};

// Statistics of a set of scores in 64-bit integers: the truncated mean, the variance around it
// in integer division, and the integer square root of that.
struct ScoreStatistics {
    std::int64_t mean = 0, variance = 0, deviation = 0;
};
ScoreStatistics StatisticsOf(const std::vector<std::int64_t>& scores);
// The same from the number of scores, their sum and the sum of their squares: the squares
// around the truncated mean m are sumSquares - 2 m sum + n m², exactly.
ScoreStatistics StatisticsOfSums(std::int64_t count, std::int64_t sum, std::int64_t sumSquares);
std::int64_t IntegerSquareRoot(std::int64_t v);

// The weight of a claim with n diseases: 100 div (n × n); 0 for no disease.
std::int64_t ClaimWeight(std::size_t diseases);

// A month as a pass counts it: the claim file's name (without its folder), the SHA-256 of its
// bytes, and, once counted, when (LocalTimeNow). The bytes tell the month: a file of the same
// name may be next month's, and a copy under another name is the same month.
struct CountedMonth {
    std::string name, checksum, when;
};

// A claim file read for a pass: what it holds, and the month it is (its name and checksum).
struct MonthFile {
    ClaimFile file;
    CountedMonth month;
};
// Reads the file as ClaimFile::Load does (ClaimFileError) and takes the checksum of its bytes.
MonthFile LoadMonthFile(const std::string& path);

// Whether to count once more a month that was counted before (`before`: its latest count).
// Asked after the pass counted nothing, outside its transaction; none answers no.
using CountAgain = std::function<bool(const CountedMonth& before)>;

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

    // The proposal of the statistics as they stand, through a connection of its own: the most
    // counted drug with its lines, less those whose key is a learned link of the place already
    // (its data.dll, or the server's brain read in the same snapshot). A drug all of whose lines
    // are linked is passed over for the next in count order, without writing anything; one
    // without any score row is still proposed, with no line, so that 次項目 can drop it. A line
    // whose score rests on a single patient is never selected.
    Proposal CurrentProposal();
    // Stores the selected lines of the current proposal as learned links through `learnDb`,
    // each unless the same link is there already, then drops the drug from the counts (its
    // scores stay); answers the next proposal. With lines proposed and none selected, raises
    // NothingToRegister and changes nothing; with no line proposed, answers the proposal again.
    Proposal Register(const std::vector<bool>& selected, Database& learnDb);
    // Drops the proposed drug, its scores and its count; answers the next proposal.
    Proposal NextItem();
    // Erases all statistics, the months counted too; answers the erased state ("データなし", no
    // line).
    Proposal Reset();

    // The current proposal's Auto rows, one per line (UTF-8, unchanged).
    const std::vector<std::string>& CandKeys() const { return candKeys_; }
    const std::vector<std::string>& CandDrugs() const { return candDrugs_; }
    const std::vector<std::string>& CandDiseases() const { return candDiseases_; }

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
    struct Gathered;
    void Write(const Gathered& gathered);
    void ScoreRowByRow(const Claim& claim, int patient, ItemKind kind, const ClaimItem& item);
    void Clear();
    Proposal Erased();

    DataPlace place_;
    std::unique_ptr<Database> autoDb_;
    std::vector<std::string> candKeys_, candDrugs_, candDiseases_;
    // UTF-8, as stored; none when no drug is proposed. A drug may be stored with an empty name
    // (a master row without one), and must still be the one that 次項目 drops.
    std::optional<std::string> proposedDrug_;
    bool straightforward_;
    LearnKinds kinds_;
    // The row-by-row pass's memory of the keys its pass, and its patient, scored already.
    std::unordered_set<std::string> passKeys_, patientKeys_;
    int rowPatient_ = -1;
};
