#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"

class Lookups;

// The missing disease-name check and the names of a claim: functions of a claim and the
// lookups, with no state between two calls.

// Every disease's name with its modifiers' names, and every item's, from the masters.
void LookUpNames(Claim& claim, Lookups& lookups);
// The diseases' base names alone: what the check needs.
void LookUpDiseaseNames(Claim& claim, Lookups& lookups);
// The names of the diseases' modifiers, when the claim has any and the modifier master is there;
// otherwise they stay empty and the diseases show without them.
void LookUpModifierNames(Claim& claim, Lookups& lookups);

// Whether the lookups found no master row for the disease or item: the disease's name is then
// its bare code ("例外コード" for 0000999 is the uncoded disease, not a missing one), the item's
// ItemNameNotFound. Asked after the names were looked up.
bool NotInMaster(const Disease& disease);
bool NotInMaster(ItemKind kind, const ClaimItem& item);

// Whether a learned link of one of the claim's diseases (asked in claim order), or else an
// exemption, backs the drug.
bool DrugTaught(const Claim& claim, const std::string& drugCode, Lookups& lookups);
// Whether an exemption, or else a learned link of one of the claim's diseases, backs the
// procedure or material: all that backs one.
bool ItemTaught(const Claim& claim, ItemKind kind, const std::string& code, Lookups& lookups);
// The claim's diseases whose names occur in the drug's indication text (a byte-wise substring
// search over Shift_JIS; an empty name never occurs), in claim order. The disease names must
// be known.
std::vector<std::size_t> DiseasesInIndication(const Claim& claim, const std::string& drugCode,
                                              Lookups& lookups);

// Flags every item of the claim and answers how many no disease backs. Procedures and
// materials: the exemption, then the links disease by disease; drugs: the links, the
// exemption, then the indication text, which backs the drug with every disease it names and
// stores each of those links at once, in a transaction of its own. The disease names are
// looked up when a drug first needs them, unless they are known already. Then, with the
// additions rule on, a procedure that the procedure master makes an addition of another
// procedure of the claim (the same addition code, or an age addition the base lists) is marked
// followsBase and is backed when that base is backed by itself. Raises what the lookups raise;
// the flags set before stay.
int CheckClaim(Claim& claim, Lookups& lookups);

// Patient `index` as the open pass checks it: interpreted, its disease names left for the check
// to look up when a drug needs them, checked.
Claim CheckPatient(const ClaimFile& file, int index, Lookups& lookups);
// Patient `index` as the individual view shows it: interpreted, every name looked up, checked.
Claim ReadPatientForView(const ClaimFile& file, int index, Lookups& lookups);
