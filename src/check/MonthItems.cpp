/*
 * Collects, over several claim files, the items that no disease backs, with the number of patients
 * having each and the diseases standing beside them. GatherMonthItems reads the patients within
 * one pass over the lookups, Count adds each claim to tallies keyed by kind and code, and the
 * tallies are then flattened and sorted by patients. The remaining functions count the patients
 * who have a given item and lay out items and diseases as fixed-width text lines.
 */
#include "MonthItems.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "check/Check.h"
#include "check/Lookups.h"
#include "common/ByteText.h"
#include "common/Sjis.h"
#include "data/LearningKeys.h"

std::string MonthItem::Key() const { return ExemptionKey(code, kind); }

namespace {

using ItemId = std::pair<ItemKind, std::string>;
using DiseaseId = std::pair<std::string, std::string>; // code, shown name

// While counting, diseases gather in the map, which merges repeats by code and shown name;
// item.diseases stays empty until GatherMonthItems moves them over.
struct Tally {
    MonthItem item;
    std::map<DiseaseId, MonthDisease> diseases;
};

// Adds one claim to the tallies, raising a count by one at most per item and per item-disease
// pair. An item unbacked on three lines of a claim still adds one patient. The maps point into
// `claim`, so they must not outlive the call.
void Count(const Claim& claim, const CheckRules& rules, std::map<ItemId, Tally>& tallies) {
    // Each unbacked item once, with its first unbacked line on the claim.
    std::map<ItemId, const ClaimItem*> unbacked;
    for (const ItemKind kind : kItemKinds)
        for (const ClaimItem& item : claim.Items(kind))
            if (item.unbacked && unbacked.emplace(ItemId{kind, item.code}, &item).second) {
                Tally& t = tallies[{kind, item.code}];
                // Zero patients marks a tally that operator[] has just made; the name then comes
                // from the first claim that has the item, and later claims only raise the count.
                if (t.item.patients == 0)
                    t.item = {kind, item.code, item.name, 0, {}};
                ++t.item.patients;
            }
    if (unbacked.empty())
        return;
    // A disease the claim names twice stands beside its items once.
    std::map<DiseaseId, const Disease*> diseases;
    // The shown name is part of the key, so one code shown under two names gives two entries, each
    // with its own count.
    for (const Disease& d : claim.diseases)
        diseases.emplace(DiseaseId{d.code, ShownName(d)}, &d);
    for (const auto& [id, item] : unbacked)
        for (const auto& [key, d] : diseases) {
            // A link to a disease that may not back the item here would leave it unbacked.
            if (!MayBack(*d, *item, rules))
                continue;
            MonthDisease& m = tallies[id].diseases[key];
            if (m.patients == 0)
                m = {d->code, d->name, key.second, 0};
            ++m.patients;
        }
}

} // namespace

std::vector<MonthItem> GatherMonthItems(const std::vector<const ClaimFile*>& files,
                                        Lookups& lookups) {
    // The estimate covers all files because a single pass serves them all; it decides how the
    // learned keys are read.
    std::size_t expected = 0;
    for (const ClaimFile* file : files)
        expected += Lookups::EstimatedLookups(*file);
    std::map<ItemId, Tally> tallies;
    Lookups::Pass pass(lookups, expected);
    for (const ClaimFile* file : files)
        for (int p = 0; p < file->PatientCount(); ++p)
            Count(ReadPatientForView(*file, p, lookups), lookups.Rules(), tallies);
    // Finishing commits the links derived while reading. If a read throws earlier, the pass's
    // destructor ends it without that commit.
    pass.Finish();

    std::vector<MonthItem> items;
    items.reserve(tallies.size());
    // The map's order is kind then code: a stable sort by patients keeps it for ties.
    for (auto& [id, t] : tallies) {
        // The map yields diseases by code, then shown name, and the stable sort below keeps that
        // order among equal counts.
        for (auto& [key, d] : t.diseases)
            t.item.diseases.push_back(std::move(d));
        std::stable_sort(t.item.diseases.begin(), t.item.diseases.end(),
                         [](const MonthDisease& a, const MonthDisease& b) {
                             const bool aUncoded = a.code == kUncodedDisease;
                             const bool bUncoded = b.code == kUncodedDisease;
                             // The uncoded disease goes last whatever its count: with 9 patients
                             // it still follows a coded one with 1. Otherwise more patients come
                             // first.
                             return aUncoded != bUncoded ? bUncoded : a.patients > b.patients;
                         });
        items.push_back(std::move(t.item));
    }
    std::stable_sort(items.begin(), items.end(), [](const MonthItem& a, const MonthItem& b) {
        return a.patients > b.patients;
    });
    return items;
}

// Counts the patients who have the item at all, backed or not, so it needs no lookups. Several
// lines with the code count once per patient.
int PatientsWithItem(const std::vector<const ClaimFile*>& files, ItemKind kind,
                     std::string_view code) {
    int patients = 0;
    for (const ClaimFile* file : files)
        for (int p = 0; p < file->PatientCount(); ++p) {
            const Claim claim = InterpretPatient(*file, p);
            const std::vector<ClaimItem>& items = claim.Items(kind);
            if (std::any_of(items.begin(), items.end(),
                            [&](const ClaimItem& item) { return item.code == code; }))
                ++patients;
        }
    return patients;
}

// A drug or material always qualifies; a procedure does only with at least one disease listed. In
// GatherMonthItems' results an empty list means that no claim with the item unbacked named a
// disease that may back it.
bool WideExemption(const MonthItem& item) {
    return item.kind != ItemKind::Procedure || !item.diseases.empty();
}

const std::string& KindWord(ItemKind kind) {
    switch (kind) {
    case ItemKind::Procedure:
        return SJIS("診療行為");
    case ItemKind::Drug:
        return SJIS("医薬品");
    case ItemKind::Material:
        break;
    }
    return SJIS("特定機材");
}

// Widths count Shift_JIS bytes, two per kanji: 診療行為 fills the 8 of the first column, while 医薬品
// takes 6.
std::string MonthItemLine(const MonthItem& item) {
    return PadCutLeft(KindWord(item.kind), 8, 8) + " " + NameField(item.code, 9) + " " +
           PadCutLeft(item.name, 40, 40) + " " + NumberField(std::to_string(item.patients), 4, 4) +
           SJIS("人");
}

std::string MonthItemLine(const MonthItem& item, const std::vector<Candidate>& candidates) {
    return candidates.empty() ? MonthItemLine(item)
                              : MonthItemLine(item) + SJIS("　候補：") + CandidateNames(candidates);
}

// Uses the shown name, not the plain one, because entries of the same code may differ only there.
std::string MonthDiseaseLine(const MonthDisease& disease) {
    return NameField(disease.shown, 40) + " " +
           NumberField(std::to_string(disease.patients), 4, 4) + SJIS("人");
}
