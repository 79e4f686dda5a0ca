#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "claim/CurrentClaim.h"

// What the user teaches and takes back: the learning dialog's writes and the review window's
// reads and deletions on data.dll. Each call works through a short-lived connection of its
// own, closed before it returns, also when it fails: a failure rolls its transaction back, so
// nothing of it is stored. Failures raise ESQLiteException.

enum class ItemKind { Procedure, Drug, Material };

// What a double-click on an item line of the individual view hands to the learning dialog.
struct StudyItem {
    std::string key;  // item code + kind tag: the item's exemption key
    std::string name; // the item's name as the view shows it (Shift_JIS)
    std::string caption; // the dialog label: the name + "に該当する傷病名" / "に該当する学習項目"
};

// Item `line` of a kind of the current claim. Raises std::out_of_range when the claim has no
// such item (a view that no longer shows the current claim).
StudyItem StudyItemOf(const CurrentClaim& claim, ItemKind kind, int line);

// The learning dialog's lines: every disease name of the claim, then "学習不要".
std::vector<std::string> LearningDialogLines(const CurrentClaim& claim);

// What a choice in the learning dialog stored.
enum class Taught { Link, Exemption };

// Line `line` of the learning dialog chosen for the item: a disease line stores one brain row
// (key + the disease code + "SY", the item name, the disease name; names in UTF-8), the last
// line one musi row (key, item name). Every choice is stored, repeats included. Raises
// std::out_of_range for a line the dialog does not have.
Taught TeachChoice(const std::filesystem::path& dataDir, const std::string& studyKey,
                   const std::string& studyItemName, const CurrentClaim& claim, int line);

// The review window's content, in the database's order of the stored item names.
struct LearnedLists {
    std::vector<std::string> brainKeys;  // the learning key of each link line
    std::vector<std::string> linkLines;  // item name + "--" + disease name (Shift_JIS)
    std::vector<std::string> exemptions; // item names (Shift_JIS)
};

// Refills `lists` from data.dll. On a failure it raises with what was appended before it kept:
// nothing when the file or brain fails, the links without exemptions when musi fails.
void Reprint(const std::filesystem::path& dataDir, LearnedLists& lists);

// Deletes every link with the learning key, in one transaction.
void DeleteLinks(const std::filesystem::path& dataDir, const std::string& key);
// Deletes every exemption whose stored name is the given name (Shift_JIS, compared in UTF-8).
void DeleteExemptions(const std::filesystem::path& dataDir, const std::string& sjisName);

// Stores, for every procedure of the imported procedure master whose section (column 85) is A
// (basic fees: 初診料, 再診料, …), the exemption "学習不要" would store (key = code + "SI-",
// name = the master's name), skipping keys already stored, in one transaction. Answers how
// many it added. Raises std::runtime_error when the master has no such column.
int ExemptBasicFees(const std::filesystem::path& dir);
