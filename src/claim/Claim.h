#pragma once

#include <string>
#include <vector>

#include "claim/ClaimFile.h"

// One patient's claim, interpreted: texts as they stand in the claim file (Shift_JIS) or as
// words, and one record per disease and per item. Names are empty until the lookups fill them;
// the check fills the items' flags.

// The items a disease must back, in the order the check takes them.
enum class ItemKind { Procedure, Drug, Material };
inline constexpr ItemKind kItemKinds[] = {ItemKind::Procedure, ItemKind::Drug, ItemKind::Material};
// The record type of a kind of item in the claim file: "SI", "IY" or "TO".
const char* RecordType(ItemKind kind);

struct Disease {
    std::string code;    // SY 1
    std::string start;   // era date of SY 2
    std::string outcome; // outcome word of SY 3
    std::string name;    // from the disease master
};

struct ClaimItem {
    std::string code;      // SI/IY/TO 3
    std::string amount;    // IY 4; empty for the other kinds
    std::string points;    // 5: "." where a procedure's or drug's field is empty
    std::string count;     // 6: likewise
    std::string name;      // from the item's master
    bool unbacked = false; // no disease backs it, as the last check found
};

struct Claim {
    std::string treatDate;   // era date of RE 3 with day 00
    std::string patientName; // RE 4
    std::string birthDate;   // era date of RE 6
    std::string chartNo;     // RE 13
    std::string realDays;    // HO 4
    std::string totalPoints; // HO 5

    std::vector<Disease> diseases;
    std::vector<ClaimItem> procedures, drugs, materials;
    // Whether every disease carries its master's name: the check looks them up itself, once,
    // when a drug needs its indication searched and they are not.
    bool diseaseNamesKnown = false;

    std::vector<ClaimItem>& Items(ItemKind kind);
    const std::vector<ClaimItem>& Items(ItemKind kind) const;
    // The items no disease backs, as the last check found.
    int UnbackedCount() const;
};

// The outcome word of an SY record's outcome code.
std::string OutcomeWord(const std::string& code);

// Patient `index` of the file: its RE line, then its records up to the next patient's RE line
// (the last patient's up to the end of the file); a GO record ends them earlier. Raises
// std::out_of_range for an index outside 0 .. patients - 1.
Claim InterpretPatient(const ClaimFile& file, int index);
