#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/Candidates.h"
#include "claim/Claim.h"
#include "claim/ClaimFile.h"

class Lookups;

// The month's unbacked items, each once: what the clerk teaches from one table instead of
// patient by patient. A function of the loaded files and the lookups, every patient read as
// the individual view reads it, so that names and flags are the view's.

// A disease that stands beside the item on the claims where it is unbacked and may back it there
// (MayBack: with the suspected rule, a suspected one only beside a test or imaging), named as the
// view names it. A link to it is stored under its code, so it backs the item for every patient
// with that code, whatever the modifiers.
struct MonthDisease {
    std::string code;  // SY 1: the link's key
    std::string name;  // the base name a link stores (Shift_JIS)
    std::string shown; // ShownName (Shift_JIS)
    int patients = 0;  // of the item's patients, how many have it
};

struct MonthItem {
    ItemKind kind = ItemKind::Procedure;
    std::string code;
    std::string name; // as the view shows it (Shift_JIS)
    int patients = 0; // with the item unbacked, each once however often the claim has it
    // Most frequent first; ties by code, then by the shown name; the uncoded disease (0000999)
    // after all others, since a link to it backs the item beside any uncoded disease, whatever
    // its written name. Empty when no patient of the item has any disease: then only 学習不要
    // can back it.
    std::vector<MonthDisease> diseases;

    // Its exemption key (code + kind tag).
    std::string Key() const;
};

// Every item unbacked on a claim of the files, most patients first; ties by kind (procedures,
// drugs, materials) then by code. A claim that is "対象外" counts as well: its items are
// checked and marked as any other's. Read in one pass of the lookups, which stores the links the
// check derives; raises what the check raises.
std::vector<MonthItem> GatherMonthItems(const std::vector<const ClaimFile*>& files,
                                        Lookups& lookups);

// How many patients of the files have the item on their claim at all, backed or not, each once:
// those whom 学習不要 for it would take out of the check. Read from the claims alone.
int PatientsWithItem(const std::vector<const ClaimFile*>& files, ItemKind kind,
                     std::string_view code);

// Whether storing 学習不要 for the item reaches further than it may seem, so that it is asked
// first (with PatientsWithItem): a drug or a material, which is given for some disease, or an
// item with diseases beside it, one of which may be what backs it.
bool WideExemption(const MonthItem& item);

// The window's lines (Shift_JIS, byte-laid like the view's): kind in 8 bytes, the code, the name
// cut to the view's 40 bytes, then the patients ("    3人", a wider number whole after one
// blank); a disease's shown name in 40 bytes (longer ones whole) and its patients.
std::string MonthItemLine(const MonthItem& item);
// The line with the names of the item's candidates after the patients
// ("　候補：急性上気道炎・頭痛"), the line alone when it has none.
std::string MonthItemLine(const MonthItem& item, const std::vector<Candidate>& candidates);
std::string MonthDiseaseLine(const MonthDisease& disease);
// "診療行為", "医薬品" or "特定機材" (Shift_JIS).
const std::string& KindWord(ItemKind kind);
