/*
 * Gathers, for an item no disease backs, up to kMostCandidates diseases that could back it. Find
 * appends candidates source by source, from taught links to statistics to the indication text, and
 * keeps the first one met for each disease code; For caches that list by exemption key. Of copies
 * the cached lists for one claim and reorders them by how many of its unbacked items share a
 * disease. Links, claims, disease names and the statistics connection are each loaded at first
 * need, and LearnedDataChanged drops what rests on learned data. The functions at the end turn
 * candidates into Shift_JIS display text.
 */
#include "Candidates.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "check/Lookups.h"
#include "common/Code.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/DataPlace.h"
#include "data/LearnedTables.h"
#include "data/LearningKeys.h"
#include "data/MasterTables.h"
#include "data/ReadSnapshot.h"
#include "data/Session.h"
#include "data/StatisticsNames.h"
#include "data/StatisticsTables.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"

namespace {

// A learned link's key cut into its exemption key and its disease code: none for a key of
// another shape.
std::optional<std::pair<std::string_view, std::string_view>> SplitLinkKey(std::string_view key) {
    // The dash stays with the first part and the closing "SY" is cut off: "123-4659007SY" gives
    // "123-" and "4659007". Both views point into the caller's key, so they must not outlive it.
    const std::size_t dash = key.find('-');
    // The length test puts "SY" wholly behind the dash and keeps the subtraction below from
    // wrapping; "123-SY" still passes, with an empty disease code.
    if (dash == std::string_view::npos || key.size() < dash + 3 || !key.ends_with("SY"))
        return std::nullopt;
    return std::pair{key.substr(0, dash + 1), key.substr(dash + 1, key.size() - dash - 3)};
}

// A disease master's code as claims write it: seven digits, leading zeros kept.
std::string DiseaseCodeText(const std::string& number) {
    // "1234" becomes "0001234". Text holding anything but digits, or already seven long, passes
    // unchanged, while an empty text becomes seven zeros.
    if (number.size() >= 7 || number.find_first_not_of("0123456789") != std::string::npos)
        return number;
    return std::string(7 - number.size(), '0') + number;
}

// The gap between the two ranges, 0xA0 to 0xDF, holds the single-byte half-width katakana, which
// must advance a scan by one byte and not two.
bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The double-byte character at `at` as one number.
unsigned FirstCharacter(const std::string& text, std::size_t at) {
    // The casts keep a byte above 0x7F from being sign-extended: 0x8B followed by 0x7D gives
    // 0x8B7D. The caller sees to it that a second byte follows.
    return static_cast<unsigned>(static_cast<unsigned char>(text[at])) << 8 |
           static_cast<unsigned char>(text[at + 1]);
}

// What Lookups::Indication answers for a drug without an indication.
constexpr const char* kNoIndication = "データが不足している場合";

} // namespace

// The lookups and the claim files are only referred to, not owned, and the files are not read
// until a count is first needed, so both must outlive the finder.
CandidateFinder::CandidateFinder(Lookups& lookups, std::vector<const ClaimFile*> files, Reads reads)
    : lookups_(lookups), files_(std::move(files)), reads_(reads) {}

// Defined here and not in the header, where Database and ReadSnapshot are only declared:
// destroying the unique_ptr members needs the complete types.
CandidateFinder::~CandidateFinder() = default;

// Claims, their counts and the master's disease names stay, since teaching does not alter them.
// References handed out by For are dead after this call, because the cache they point into is
// cleared.
void CandidateFinder::LearnedDataChanged() {
    links_.reset();
    // The snapshot was made on the statistics connection, so it goes first.
    statisticsSnapshot_.reset();
    statistics_.reset();
    statisticsTried_ = false;
    found_.clear();
}

void CandidateFinder::ReadLinks() {
    // Kept only when read whole: a failure half-way is met again at the next call, never taken
    // for links that are not there.
    std::unordered_map<std::string, std::vector<std::string>> links;
    lookups_.Session().Learned().ForEachText(learned::kAllLinkKeys, [&](std::string_view key) {
        if (const auto parts = SplitLinkKey(key)) {
            std::vector<std::string>& diseases = links[std::string(parts->first)];
            diseases.emplace_back(parts->second);
        }
    });
    // Sorting brings repeated codes together for unique, and the code order left here is what
    // later breaks ties between equal patient counts.
    for (auto& [key, diseases] : links) {
        std::sort(diseases.begin(), diseases.end());
        diseases.erase(std::unique(diseases.begin(), diseases.end()), diseases.end());
    }
    links_ = std::move(links);
}

void CandidateFinder::ReadClaims() {
    std::unordered_map<std::string, std::vector<int>> holders;
    std::vector<std::vector<std::string>> claimDiseases;
    for (const ClaimFile* file : files_)
        for (int p = 0; p < file->PatientCount(); ++p) {
            const Claim claim = InterpretPatient(*file, p);
            // The number counts on across the files and is the claim's index in claimDiseases,
            // which is how holders and diseases are joined again in Beside.
            const int number = static_cast<int>(claimDiseases.size());
            std::set<std::string> diseases;
            for (const Disease& d : claim.diseases)
                diseases.insert(d.code);
            claimDiseases.emplace_back(diseases.begin(), diseases.end());
            // Sets are used for items and diseases alike, so one written twice on a claim still
            // counts that claim once.
            std::set<std::string> items;
            for (const ItemKind kind : kItemKinds)
                for (const ClaimItem& item : claim.Items(kind))
                    items.insert(ExemptionKey(item.code, kind));
            for (const std::string& key : items)
                holders[key].push_back(number);
        }
    // Both members are filled only after every claim was read. Beside tests holders_ alone, so it
    // is set last and a failure before it leads to a full new reading.
    claimDiseases_ = std::move(claimDiseases);
    holders_ = std::move(holders);
}

std::unordered_map<std::string, int> CandidateFinder::Beside(const std::string& exemptionKey) {
    if (!holders_)
        ReadClaims();
    // If claims 0 and 2 hold the item, with diseases {A, B} and {B}, the result is A 1 and B 2. An
    // item on no claim gives an empty map.
    std::unordered_map<std::string, int> patients;
    if (const auto holders = holders_->find(exemptionKey); holders != holders_->end())
        for (const int claim : holders->second)
            for (const std::string& disease : claimDiseases_[static_cast<std::size_t>(claim)])
                ++patients[disease];
    return patients;
}

void CandidateFinder::ReadDiseaseNames() {
    std::unordered_map<unsigned, std::vector<std::pair<std::string, std::string>>> names;
    ResultTable t = lookups_.Session().Masters().GetTable(masters::kAllDiseaseNames);
    for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
        std::string name = Utf8ToSjis(t.FieldAsString(1));
        // A name of one character would be met inside every other word.
        if (name.size() < 4 || !IsSjisLead(static_cast<unsigned char>(name[0])))
            continue;
        names[FirstCharacter(name, 0)].emplace_back(std::move(name),
                                                    DiseaseCodeText(t.FieldAsString(0)));
    }
    // AddIndication takes the first name that fits, so the longest must lead; names of equal
    // length keep the order of the master's rows.
    for (auto& [start, sameStart] : names)
        std::stable_sort(sameStart.begin(), sameStart.end(), [](const auto& a, const auto& b) {
            return a.first.size() > b.first.size();
        });
    diseaseNames_ = std::move(names);
}

void CandidateFinder::AddTaught(const std::string& exemptionKey, const BesideItem& besideItem,
                                Candidate::Source source, const std::string& otherDrug,
                                std::vector<Candidate>& out) {
    if (!links_)
        ReadLinks();
    // An item without links leaves before besideItem is called, which spares reading and counting
    // the claims.
    const auto linked = links_->find(exemptionKey);
    if (linked == links_->end())
        return;
    std::vector<Candidate> found;
    const std::unordered_map<std::string, int>& beside = besideItem();
    for (const std::string& code : linked->second) {
        if (code == kUncodedDisease)
            continue;
        Candidate c;
        c.code = code;
        c.name = lookups_.DiseaseName(code);
        c.source = source;
        // The counts are those of the item asked about, even when the link was taught for another
        // drug.
        const auto patients = beside.find(code);
        c.patients = patients == beside.end() ? 0 : patients->second;
        c.otherDrug = otherDrug;
        found.push_back(std::move(c));
    }
    // The disease the item stands beside most often this month first; ties by code.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.patients > b.patients;
    });
    // Sorted apart and then appended, so a high count here cannot overtake candidates of an
    // earlier source.
    out.insert(out.end(), found.begin(), found.end());
}

void CandidateFinder::AddStatistics(ItemKind kind, const ClaimItem& item,
                                    std::vector<Candidate>& out) {
    if (!statisticsTried_) {
        // Set before the attempt, so a missing or unreadable database is not tried again for each
        // item, only after LearnedDataChanged.
        statisticsTried_ = true;
        const DataPlace& place = lookups_.Session().Place();
        try {
            if (place.OnServer() || std::filesystem::exists(place.dir / kAutoStudyFileName)) {
                statistics_ = OpenStatistics(place);
                if (!statistics_->OnServer())
                    EnsureStatisticsColumns(*statistics_);
                if (reads_ == Reads::OnePass)
                    statisticsSnapshot_ = std::make_unique<ReadSnapshot>(*statistics_);
            }
        } catch (const DatabaseError&) {
            // Statistics that cannot be read (held, foreign, a server without them) offer nothing.
            statisticsSnapshot_.reset();
            statistics_.reset();
        }
    }
    if (!statistics_ || item.name.empty())
        return;
    const std::string exemptionKey = ExemptionKey(item.code, kind);
    try {
        // The rows are asked for by the group name built from the item's name, in UTF-8, so they
        // can include keys of other items; the key comparison below keeps only this item's.
        ResultTable t = statistics_->GetTable(
            statistics::kDrugRows, {SqlParam::Text(GroupName(kind, SjisToUtf8(item.name)))});
        for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
            const std::string key = t.FieldAsString(0);
            const auto parts = SplitLinkKey(key);
            if (!parts || parts->first != exemptionKey || parts->second == kUncodedDisease)
                continue;
            Candidate c;
            c.code = std::string(parts->second);
            c.name = lookups_.DiseaseName(c.code);
            c.source = Candidate::Source::Statistics;
            // Text that is no number reads as 0, which for the patients means not known.
            c.score = std::strtoll(t.FieldAsString(3).c_str(), nullptr, 10);
            c.patients = static_cast<int>(std::strtol(t.FieldAsString(4).c_str(), nullptr, 10));
            out.push_back(std::move(c));
        }
    } catch (const DatabaseError&) {
        // The connection is given up for the following items too, as statisticsTried_ stays set;
        // candidates already appended from this answer remain.
        statisticsSnapshot_.reset();
        statistics_.reset();
    }
}

void CandidateFinder::AddIndication(const ClaimItem& drug, std::vector<Candidate>& out) {
    const std::string text = lookups_.Indication(drug.code);
    // The answer for a missing indication is a sentence, not an indication, and must not be
    // searched for disease names.
    if (text == SJIS(kNoIndication))
        return;
    if (!diseaseNames_)
        ReadDiseaseNames();
    // Read from the start, the longest name at each place, character by character.
    for (std::size_t at = 0; at + 1 < text.size();) {
        const bool lead = IsSjisLead(static_cast<unsigned char>(text[at]));
        std::size_t matched = 0;
        if (lead)
            if (const auto names = diseaseNames_->find(FirstCharacter(text, at));
                names != diseaseNames_->end())
                for (const auto& [name, code] : names->second)
                    if (text.compare(at, name.size(), name) == 0) {
                        Candidate c;
                        c.code = code;
                        c.name = name;
                        c.source = Candidate::Source::Indication;
                        out.push_back(std::move(c));
                        matched = name.size();
                        break;
                    }
        // A match is skipped whole, so a shorter name inside it is not offered as well. Otherwise
        // the step is a full character, two bytes after a lead byte, since a trail byte can look
        // like a lead and would put the scan out of step.
        at += matched > 0 ? matched : lead ? 2 : 1;
    }
}

std::vector<Candidate> CandidateFinder::Find(ItemKind kind, const ClaimItem& item) {
    std::vector<Candidate> all;
    const std::string exemptionKey = ExemptionKey(item.code, kind);
    // Counted only for an item something was taught for: a popular item stands on thousands of
    // claims.
    std::optional<std::unordered_map<std::string, int>> beside;
    // The count is made at the first call and shared by the item's own links and those of the same
    // drug.
    const auto besideOnce = [&]() -> const std::unordered_map<std::string, int>& {
        if (!beside)
            beside = Beside(exemptionKey);
        return *beside;
    };
    AddTaught(exemptionKey, besideOnce, Candidate::Source::Taught, {}, all);
    if (kind == ItemKind::Drug && lookups_.Rules().sameDrug)
        for (const std::string& other : lookups_.SameDrugs(item.code))
            AddTaught(ExemptionKey(other, kind), besideOnce, Candidate::Source::SameDrug,
                      lookups_.ItemName(kind, other), all);
    AddStatistics(kind, item, all);
    if (kind == ItemKind::Drug)
        AddIndication(item, all);
    std::vector<Candidate> best;
    std::set<std::string> codes;
    // The calls above ran in order of rank, so the first entry of a code is its best source: a
    // disease both taught and in the statistics stays Taught. Repeats do not use up places in the
    // limit.
    for (Candidate& c : all) {
        if (best.size() == kMostCandidates)
            break;
        if (codes.insert(c.code).second)
            best.push_back(std::move(c));
    }
    return best;
}

const std::vector<Candidate>& CandidateFinder::For(ItemKind kind, const ClaimItem& item) {
    std::string id = ExemptionKey(item.code, kind);
    if (const auto known = found_.find(id); known != found_.end())
        return known->second;
    // Adding to an unordered_map does not move its elements, so references returned earlier stay
    // valid. When Find throws, nothing is stored and the next call tries again.
    return found_.emplace(std::move(id), Find(kind, item)).first->second;
}

CandidateFinder::OfClaim CandidateFinder::Of(const Claim& claim) {
    OfClaim of;
    std::unordered_map<std::string, int> votes;
    for (const ItemKind kind : kItemKinds) {
        const std::vector<ClaimItem>& items = claim.Items(kind);
        auto& lists = of.lists_[static_cast<int>(kind)];
        // Backed items keep an empty list, so positions match the claim's own item indexes. The
        // unbacked flags must have been set by the check before this runs.
        lists.resize(items.size());
        for (std::size_t n = 0; n < items.size(); ++n)
            if (items[n].unbacked) {
                // A copy, because the order made below belongs to this claim while the cached list
                // serves every claim.
                lists[n] = For(kind, items[n]);
                for (const Candidate& c : lists[n])
                    ++votes[c.code];
            }
    }
    // What the clinic taught still comes before what the statistics or an indication suggest.
    // An item's own candidates count once each for it, so its order is the others' votes.
    const auto tier = [](const Candidate& c) {
        return c.source == Candidate::Source::SameDrug ? 0 : static_cast<int>(c.source);
    };
    // Sorting waits until all kinds have voted. If disease A is a candidate of three unbacked
    // items and B of one, A goes before B within a tier, but a taught B still goes before an A
    // from the statistics.
    for (auto& lists : of.lists_)
        for (std::vector<Candidate>& list : lists)
            std::stable_sort(list.begin(), list.end(), [&](const Candidate& a, const Candidate& b) {
                return tier(a) != tier(b) ? tier(a) < tier(b) : votes[a.code] > votes[b.code];
            });
    return of;
}

const std::vector<Candidate>& CandidateFinder::OfClaim::For(ItemKind kind,
                                                            std::size_t index) const {
    // Static, so that the reference returned for an index past the end stays valid.
    static const std::vector<Candidate> none;
    const auto& lists = lists_[static_cast<int>(kind)];
    return index < lists.size() ? lists[index] : none;
}

std::string CandidateNames(const std::vector<Candidate>& candidates) {
    std::string text;
    for (const Candidate& c : candidates)
        text += (text.empty() ? "" : SJIS("・")) + c.name;
    return text;
}

std::string CandidateWithSource(const Candidate& c) {
    std::string source;
    switch (c.source) {
    case Candidate::Source::Taught:
        // The patients of this month beside it, when there are any.
        source = SJIS("学習済み") +
                 (c.patients > 0 ? " " + std::to_string(c.patients) + SJIS("人") : "");
        break;
    case Candidate::Source::SameDrug:
        source = SJIS("同一成分 ") + c.otherDrug;
        break;
    case Candidate::Source::Statistics:
        // A score of 800 resting on 3 patients reads "統計 800・3人"; with 0 patients the part from
        // the dot on is left out.
        source = SJIS("統計 ") + std::to_string(c.score) +
                 (c.patients > 0 ? SJIS("・") + std::to_string(c.patients) + SJIS("人") : "");
        break;
    case Candidate::Source::Indication:
        source = SJIS("効能効果");
        break;
    }
    return c.name + SJIS("（") + source + SJIS("）");
}

std::string CandidateCodesAndNames(const std::vector<Candidate>& candidates) {
    std::string text;
    for (const Candidate& c : candidates)
        text += (text.empty() ? "" : SJIS("・")) + c.code + " " + c.name;
    return text;
}
