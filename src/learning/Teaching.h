#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "check/CheckRules.h"
#include "claim/Claim.h"
#include "data/DataPlace.h"

// What the user teaches in the learning dialog: each choice writes through a short-lived
// connection of its own to data.dll, closed before it returns, also when it fails: a failure
// rolls its transaction back, so nothing of it is stored. Failures raise DatabaseError.

// What a double-click on an item line of the individual view hands to the learning dialog.
struct StudyItem {
    std::string key;  // item code + kind tag: the item's exemption key
    std::string name; // the item's name as the view shows it (Shift_JIS)
    std::string caption; // the dialog label: the name + "に該当する傷病名" / "に該当する学習項目"
    ItemKind kind = ItemKind::Procedure;
    std::string code;
    std::string section =
        {}; // the line's 診療識別 (ClaimItem::section): which diseases may back it
};

// Item `line` of a kind of the claim. Raises std::out_of_range when the claim has no such item.
StudyItem StudyItemOf(const Claim& claim, ItemKind kind, int line);
// The dialog's label for an item of that kind and name (Shift_JIS).
std::string StudyCaption(ItemKind kind, const std::string& itemName);

// The learning dialog's lines: every disease of the claim as the claim names it (ShownName), in
// the claim's order but every uncoded disease (0000999) after the others, then "学習不要". A
// chosen disease is stored under its base name, as the check knows it.
std::vector<std::string> LearningDialogLines(const Claim& claim);
// The disease that line `line` of the dialog stands for; nullptr for "学習不要". Raises
// std::out_of_range for a line the dialog does not have.
const Disease* LearningDialogDisease(const Claim& claim, int line);

// Where a disease the item may be linked to stands among the learning dialog's lines: the first
// line of that code that may back the item (MayBack), or -1. `onClaim` tells a claim that has
// the code only in forms that may not back the item (a suspected disease beside a drug) from
// one that lacks it, which the doctor must add.
struct DialogLineOfDisease {
    int line = -1;
    bool onClaim = false;
};
DialogLineOfDisease LearningDialogLineOf(const Claim& claim, const ClaimItem& item,
                                         const std::string& diseaseCode, const CheckRules& rules);

// What a choice in the learning dialog stored.
enum class Taught { Link, Exemption };

// Line `line` of the learning dialog chosen for the item: a disease line stores one brain row
// (the learning key of the item and that disease, the item name, the disease name; names in
// UTF-8), the last line one musi row (key, item name). Every choice is stored, repeats
// included. Raises std::out_of_range for a line the dialog does not have.
Taught TeachChoice(const DataPlace& place, const std::string& studyKey,
                   const std::string& studyItemName, const Claim& claim, int line);

// The same two stores for an item chosen elsewhere than on one claim (the month's table), each
// answering what it stored, value for value as stored (UTF-8), so that it can be taken back.
struct StoredChoice {
    Taught taught = Taught::Link;
    std::vector<std::string> values; // brain c1, c2, c3; musi c1, c2
};
StoredChoice TeachLink(const DataPlace& place, const std::string& studyKey,
                       const std::string& studyItemName, const Disease& disease);
StoredChoice TeachExemption(const DataPlace& place, const std::string& studyKey,
                            const std::string& studyItemName);
// Deletes one row holding exactly the stored values, the newest such copy, in a transaction of
// its own: a copy stored before, by the clerk or a group, stays. Answers false when none is left
// (deleted meanwhile in the review or by another terminal).
bool TakeBack(const DataPlace& place, const StoredChoice& stored);
