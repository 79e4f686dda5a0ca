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

namespace {

bool LinkedToADisease(const Claim& claim, const std::string& exemptionKey, Lookups& lookups) {
    thread_local std::string key;
    for (const Disease& d : claim.diseases) {
        LearningKeyInto(key, exemptionKey, d.code);
        if (lookups.IsLinked(key))
            return true;
    }
    return false;
}

void CheckByExemptionThenLinks(Claim& claim, ItemKind kind, Lookups& lookups) {
    for (ClaimItem& item : claim.Items(kind))
        item.unbacked = !ItemTaught(claim, kind, item.code, lookups);
}

bool IsBaseOf(const Lookups::AdditionFacts& base, const Lookups::AdditionFacts& addition,
              const std::string& additionCode) {
    const bool sameGroup = addition.addition && !addition.group.empty() && addition.group != "0" &&
                           !base.addition && base.group == addition.group;
    return sameGroup || std::find(base.ageAdditions.begin(), base.ageAdditions.end(),
                                  additionCode) != base.ageAdditions.end();
}

// An addition is charged only with its base, so the disease that backs the base backs it: it is
// backed when a base of it on the claim is backed by itself. Its own exemption or link still
// backs it, so that nothing the clerk taught stops counting.
void FollowBases(Claim& claim, Lookups& lookups) {
    std::vector<ClaimItem>& items = claim.procedures;
    if (!lookups.AdditionsRule() || items.size() < 2 || !lookups.HasAdditionColumns())
        return;
    std::vector<Lookups::AdditionFacts> facts;
    std::vector<bool> ownUnbacked;
    for (const ClaimItem& item : items) {
        facts.push_back(lookups.ProcedureAdditions(item.code));
        ownUnbacked.push_back(item.unbacked);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool backedBase = false;
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (j == i || !IsBaseOf(facts[j], facts[i], items[i].code))
                continue;
            items[i].followsBase = true;
            backedBase = backedBase || !ownUnbacked[j];
        }
        if (backedBase)
            items[i].unbacked = false;
    }
}

} // namespace

bool ItemTaught(const Claim& claim, ItemKind kind, const std::string& code, Lookups& lookups) {
    const std::string exemptionKey = ExemptionKey(code, kind);
    return lookups.IsExempt(exemptionKey) || LinkedToADisease(claim, exemptionKey, lookups);
}

bool DrugTaught(const Claim& claim, const std::string& drugCode, Lookups& lookups) {
    const std::string exemptionKey = ExemptionKey(drugCode, ItemKind::Drug);
    return LinkedToADisease(claim, exemptionKey, lookups) || lookups.IsExempt(exemptionKey);
}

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

    for (ClaimItem& drug : claim.drugs) {
        drug.unbacked = !DrugTaught(claim, drug.code, lookups);
        if (!drug.unbacked)
            continue;
        if (!claim.diseaseNamesKnown)
            LookUpDiseaseNames(claim, lookups);
        const std::string exemptionKey = ExemptionKey(drug.code, ItemKind::Drug);
        for (const std::size_t j : DiseasesInIndication(claim, drug.code, lookups)) {
            drug.unbacked = false;
            const Disease& d = claim.diseases[j];
            // Named as the master names the drug now; stored in the pass's batch.
            lookups.StoreDerivedLinks({{LearningKey(exemptionKey, d.code),
                                        lookups.ItemName(ItemKind::Drug, drug.code), d.name}});
        }
    }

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
