#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"

class Database;
class Lookups;
class ReadSnapshot;

// The diseases that would back an unbacked item, each from what the clinic already knows: the
// fix offered with a finding. Never guessed: an item of which nothing is known has none.
struct Candidate {
    // Best first: a link the clinic taught for the item, a link taught for the same drug of
    // another maker, the automatic learning's statistics, a disease the drug's indication names.
    enum class Source { Taught, SameDrug, Statistics, Indication };
    std::string code; // the disease's code, as a claim writes it (seven digits)
    std::string name; // its name in the disease master (Shift_JIS)
    Source source = Source::Taught;
    // Taught and SameDrug: the patients of the month's files whose claim holds the item and the
    // disease; Statistics: the patients the score rests on (0 when not known).
    int patients = 0;
    std::int64_t score = 0; // Statistics
    std::string otherDrug;  // SameDrug: the drug it was taught for (Shift_JIS)

    bool operator==(const Candidate&) const = default;
};

inline constexpr std::size_t kMostCandidates = 5;

// Finds the candidates of the items of a month's files, reading what it needs once: the learned
// links (whole, once), the claims' items and diseases (once), an item's statistics and
// indication (once per item). The learned data read stays until LearnedDataChanged. Failures
// raise what the lookups raise; statistics that cannot be read (no AutoStudy.SQ3, a server
// without them) add no candidate.
class CandidateFinder {
public:
    // How the statistics are read: each question by itself (a window, which keeps its finder while
    // the clerk works), or all of a pass over the files in one read transaction, as the lookups
    // of a pass read theirs (the CSV, the report).
    enum class Reads { EachByItself, OnePass };
    CandidateFinder(Lookups& lookups, std::vector<const ClaimFile*> files,
                    Reads reads = Reads::EachByItself);
    ~CandidateFinder();
    CandidateFinder(const CandidateFinder&) = delete;
    CandidateFinder& operator=(const CandidateFinder&) = delete;

    // At most kMostCandidates for the item (its code and name as the view has them), distinct
    // diseases, best first; the same for every claim that holds the item. The uncoded disease
    // is never one.
    const std::vector<Candidate>& For(ItemKind kind, const ClaimItem& item);
    // The candidates of every unbacked item of `claim`, ordered for that claim: among the taught
    // candidates (the item's own and the same drug's), then among the statistics', then the
    // indication's, a disease that would back more of the claim's unbacked items comes first (a
    // disease left out leaves every item it backs unbacked); ties keep the order of For.
    class OfClaim {
    public:
        // Item `index` of a kind of the claim; none for a backed item.
        const std::vector<Candidate>& For(ItemKind kind, std::size_t index) const;

    private:
        friend class CandidateFinder;
        std::vector<std::vector<Candidate>> lists_[3];
    };
    OfClaim Of(const Claim& claim);

    // What was taught changed: the links and statistics are read again when next needed.
    void LearnedDataChanged();

private:
    void ReadLinks();
    void ReadClaims();
    void ReadDiseaseNames();
    // By disease code, how many claims of the files hold the item beside it.
    std::unordered_map<std::string, int> Beside(const std::string& exemptionKey);
    std::vector<Candidate> Find(ItemKind kind, const ClaimItem& item);
    using BesideItem = std::function<const std::unordered_map<std::string, int>&()>;
    void AddTaught(const std::string& exemptionKey, const BesideItem& beside,
                   Candidate::Source source, const std::string& otherDrug,
                   std::vector<Candidate>& out);
    void AddStatistics(ItemKind kind, const ClaimItem& item, std::vector<Candidate>& out);
    void AddIndication(const ClaimItem& drug, std::vector<Candidate>& out);

    Lookups& lookups_;
    std::vector<const ClaimFile*> files_;
    // By exemption key, the diseases of its learned links, in code order.
    std::optional<std::unordered_map<std::string, std::vector<std::string>>> links_;
    // By exemption key, the claims (numbered over the files) that hold the item; by claim, its
    // disease codes.
    std::optional<std::unordered_map<std::string, std::vector<int>>> holders_;
    std::vector<std::vector<std::string>> claimDiseases_;
    // The disease master's names of two characters and more, by their first character (its two
    // bytes as one number), the longest first: what an indication text is read for.
    std::optional<std::unordered_map<unsigned, std::vector<std::pair<std::string, std::string>>>>
        diseaseNames_;
    std::unique_ptr<Database> statistics_;
    bool statisticsTried_ = false;
    Reads reads_;
    std::unique_ptr<ReadSnapshot> statisticsSnapshot_;
    // By exemption key.
    std::unordered_map<std::string, std::vector<Candidate>> found_;
};

// "急性上気道炎・頭痛" (Shift_JIS): the names, for the report's writing line.
std::string CandidateNames(const std::vector<Candidate>& candidates);
// "急性上気道炎（学習済み 3人）" (no patients said when none this month), "（同一成分 ロキソニン
// 錠６０ｍｇ）", "（統計 800・3人）",
// "（効能効果）" (Shift_JIS): a candidate with where it comes from, for the windows.
std::string CandidateWithSource(const Candidate& candidate);
// "4659007 急性上気道炎・1250001 頭痛" (Shift_JIS): codes and names, for the CSV and --detail.
std::string CandidateCodesAndNames(const std::vector<Candidate>& candidates);
