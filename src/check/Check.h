#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/CheckRules.h"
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

// Whether the disease may back the item under the rules: any disease may, but a suspected one
// backs, with the suspected rule on, only an item charged as a test, pathology or imaging.
bool MayBack(const Disease& disease, const ClaimItem& item, const CheckRules& rules);
// The claim's diseases whose names occur in the drug's indication text (a byte-wise substring
// search over Shift_JIS; an empty name never occurs), in claim order. The disease names must
// be known.
std::vector<std::size_t> DiseasesInIndication(const Claim& claim, const std::string& drugCode,
                                              Lookups& lookups);

// Flags every item of the claim and answers how many no disease backs: the one decision of
// "backed" that every pass takes. Procedures and materials: the exemption, then the links
// disease by disease; drugs: the links, the exemption, then the indication text, which backs the
// drug with every disease it names and stores each of those links at once (a drug's together).
// The disease names are looked up when a drug first needs them, unless they are known already.
// With the suspected rule on (Lookups::Rules), a suspected disease backs only an item charged as
// a test or imaging: an item only such diseases name (a link, an indication) stays unbacked and is
// marked suspectedOnly. With the additions rule on, a procedure that the procedure master makes
// an addition of another procedure of the claim (the same addition code, or an age addition the
// base lists) is marked followsBase and is backed when a base of it in its own points unit is
// backed by itself (a base elsewhere on the claim when its unit has none). Raises what the
// lookups raise; the flags set before stay.
int CheckClaim(Claim& claim, Lookups& lookups);

// Patient `index` as the open pass checks it: interpreted, its disease names left for the check
// to look up when a drug needs them, checked.
Claim CheckPatient(const ClaimFile& file, int index, Lookups& lookups);
// Patient `index` as the individual view shows it: interpreted, every name looked up, checked.
Claim ReadPatientForView(const ClaimFile& file, int index, Lookups& lookups);
