#pragma once

#include <string>
#include <string_view>

#include "claim/Claim.h"

// The keys under which data.dll and AutoStudy.SQ3 keep what was learned: plain concatenations,
// stored, compared and read back without any conversion.
//
//   exemption key (musi.c1):          item code + kind tag             620000001IY-
//   learning key (brain.c1, Auto.c1): exemption key + disease + "SY"   620000001IY-8830052SY

// The item's record type and "-": "SI-", "IY-" or "TO-".
std::string KindTag(ItemKind kind);
std::string ExemptionKey(std::string_view itemCode, ItemKind kind);
std::string LearningKey(std::string_view exemptionKey, std::string_view diseaseCode);
// The same into `key`, whose room is reused: a pass asks a million keys.
void LearningKeyInto(std::string& key, std::string_view exemptionKey, std::string_view diseaseCode);
