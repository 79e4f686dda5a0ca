#include "Check.h"

#include <algorithm>

#include "check/Lookups.h"
#include "data/LearningKeys.h"

void LookUpDiseaseNames(Claim& claim, Lookups& lookups) {
    for (Disease& d : claim.diseases)
        d.name = lookups.DiseaseName(d.code);
    claim.diseaseNamesKnown = true;
}

void LookUpModifierNames(Claim& claim, Lookups& lookups) {
    const bool any = std::any_of(claim.diseases.begin(), claim.diseases.end(),
                                 [](const Disease& d) { return !d.modifiers.empty(); });
    if (!any || !lookups.HasModifierMaster())
        return;
    for (Disease& d : claim.diseases)
        for (Modifier& m : d.modifiers)
            m.name = lookups.ModifierName(m.code);
}

void LookUpNames(Claim& claim, Lookups& lookups) {
    LookUpDiseaseNames(claim, lookups);
    LookUpModifierNames(claim, lookups);
    for (const ItemKind kind : kItemKinds)
        for (ClaimItem& item : claim.Items(kind))
            item.name = lookups.ItemName(kind, item.code);
}

bool NotInMaster(const Disease& disease) {
    return disease.code != kUncodedDisease && disease.name == disease.code;
}

bool NotInMaster(ItemKind kind, const ClaimItem& item) {
    return item.name == ItemNameNotFound(kind, item.code);
}

bool MayBack(const Disease& disease, const ClaimItem& item, const CheckRules& rules) {
    return !rules.suspected || ChargedAsTest(item) || !IsSuspected(disease);
}

namespace {

// What the learned links of the claim's diseases say of an item.
enum class Links { None, Back, SuspectedOnly };

// Asked in claim order, up to the first link of a disease that may back the item; a link of a
// suspected disease that may not is remembered and the asking goes on.
Links LinksOf(const Claim& claim, const ClaimItem& item, const std::string& exemptionKey,
              Lookups& lookups) {
    thread_local std::string key;
    bool suspectedLink = false;
    for (const Disease& d : claim.diseases) {
        const bool mayBack = MayBack(d, item, lookups.Rules());
        if (!mayBack && suspectedLink)
            continue;
        LearningKeyInto(key, exemptionKey, d.code);
        if (!lookups.IsLinked(key))
            continue;
        if (mayBack)
            return Links::Back;
        suspectedLink = true;
    }
    return suspectedLink ? Links::SuspectedOnly : Links::None;
}

void Mark(ClaimItem& item, bool backed, bool suspectedOnly) {
    item.unbacked = !backed;
    item.suspectedOnly = !backed && suspectedOnly;
    item.sameDrugAs.clear();
}

// Procedures and materials: the exemption, then the links disease by disease.
void CheckByExemptionThenLinks(Claim& claim, ItemKind kind, Lookups& lookups) {
    for (ClaimItem& item : claim.Items(kind)) {
        const std::string exemptionKey = ExemptionKey(item.code, kind);
        if (lookups.IsExempt(exemptionKey)) {
            Mark(item, true, false);
            continue;
        }
        const Links links = LinksOf(claim, item, exemptionKey, lookups);
        Mark(item, links == Links::Back, links == Links::SuspectedOnly);
    }
}

// Last for a drug nothing of its own backs: the links and exemptions of the same drug of other
// makers, in code order; the first that backs it names itself on the drug.
void BackBySameDrug(const Claim& claim, ClaimItem& drug, Lookups& lookups) {
    for (const std::string& other : lookups.SameDrugs(drug.code)) {
        const std::string exemptionKey = ExemptionKey(other, ItemKind::Drug);
        const Links links = LinksOf(claim, drug, exemptionKey, lookups);
        if (links == Links::Back || lookups.IsExempt(exemptionKey)) {
            Mark(drug, true, false);
            drug.sameDrugAs = lookups.ItemName(ItemKind::Drug, other);
            return;
        }
        drug.suspectedOnly = drug.suspectedOnly || links == Links::SuspectedOnly;
    }
}

// Drugs: the links, the exemption, then the indication text, which backs the drug with every
// disease it names that may back it, each of those links stored; then the same drug's of other
// makers.
void CheckDrugs(Claim& claim, Lookups& lookups) {
    for (ClaimItem& drug : claim.drugs) {
        const std::string exemptionKey = ExemptionKey(drug.code, ItemKind::Drug);
        const Links links = LinksOf(claim, drug, exemptionKey, lookups);
        if (links == Links::Back || lookups.IsExempt(exemptionKey)) {
            Mark(drug, true, false);
            continue;
        }
        if (!claim.diseaseNamesKnown)
            LookUpDiseaseNames(claim, lookups);
        std::vector<Lookups::DerivedLink> derived;
        bool suspectedNamed = false;
        for (const std::size_t j : DiseasesInIndication(claim, drug.code, lookups)) {
            const Disease& d = claim.diseases[j];
            if (!MayBack(d, drug, lookups.Rules())) {
                suspectedNamed = true;
                continue;
            }
            // Named as the master names the drug now.
            derived.push_back({LearningKey(exemptionKey, d.code),
                               lookups.ItemName(ItemKind::Drug, drug.code), d.name});
        }
        // A drug's links are stored together or not at all; in a pass they join its batch.
        if (!derived.empty())
            lookups.StoreDerivedLinks(derived);
        Mark(drug, !derived.empty(), links == Links::SuspectedOnly || suspectedNamed);
        if (drug.unbacked && lookups.Rules().sameDrug)
            BackBySameDrug(claim, drug, lookups);
    }
}

bool IsBaseOf(const Lookups::AdditionFacts& base, const Lookups::AdditionFacts& addition,
              const std::string& additionCode) {
    const bool sameGroup = addition.addition && !addition.group.empty() && addition.group != "0" &&
                           !base.addition && base.group == addition.group;
    return sameGroup || std::find(base.ageAdditions.begin(), base.ageAdditions.end(),
                                  additionCode) != base.ageAdditions.end();
}

// An addition is charged only with its base, so the disease that backs the base backs it: it is
// backed when the base it is charged with, a base of it in its own points unit, is backed by
// itself; only an addition whose unit holds no base of it follows a base elsewhere on the claim.
// Its own exemption or link still backs it, so that nothing the clerk taught stops counting.
void FollowBases(Claim& claim, Lookups& lookups) {
    std::vector<ClaimItem>& items = claim.procedures;
    if (!lookups.Rules().additions || items.size() < 2 || !lookups.HasAdditionColumns())
        return;
    std::vector<Lookups::AdditionFacts> facts;
    std::vector<bool> ownUnbacked;
    for (const ClaimItem& item : items) {
        facts.push_back(lookups.ProcedureAdditions(item.code));
        ownUnbacked.push_back(item.unbacked);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool inUnit = false, backedInUnit = false, backedElsewhere = false;
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (j == i || !IsBaseOf(facts[j], facts[i], items[i].code))
                continue;
            items[i].followsBase = true;
            if (items[j].unit == items[i].unit) {
                inUnit = true;
                backedInUnit = backedInUnit || !ownUnbacked[j];
            } else {
                backedElsewhere = backedElsewhere || !ownUnbacked[j];
            }
        }
        if (inUnit ? backedInUnit : backedElsewhere)
            Mark(items[i], true, false);
    }
}

} // namespace

std::vector<std::size_t> DiseasesInIndication(const Claim& claim, const std::string& drugCode,
                                              Lookups& lookups) {
    const std::string indication = lookups.Indication(drugCode);
    std::vector<std::size_t> found;
    for (std::size_t j = 0; j < claim.diseases.size(); ++j) {
        const std::string& name = claim.diseases[j].name;
        if (!name.empty() && indication.find(name) != std::string::npos)
            found.push_back(j);
    }
    return found;
}

int CheckClaim(Claim& claim, Lookups& lookups) {
    lookups.AskAhead(claim);
    CheckByExemptionThenLinks(claim, ItemKind::Procedure, lookups);
    CheckDrugs(claim, lookups);
    CheckByExemptionThenLinks(claim, ItemKind::Material, lookups);
    FollowBases(claim, lookups);
    return claim.UnbackedCount();
}

Claim CheckPatient(const ClaimFile& file, int index, Lookups& lookups) {
    Claim claim = InterpretPatient(file, index);
    CheckClaim(claim, lookups);
    return claim;
}

Claim ReadPatientForView(const ClaimFile& file, int index, Lookups& lookups) {
    Claim claim = InterpretPatient(file, index);
    LookUpNames(claim, lookups);
    CheckClaim(claim, lookups);
    return claim;
}
