#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/DataPlace.h"

// The review of what was learned: its lists, read from the learned data, and the deletions. Each
// call works through a short-lived connection of its own, closed before it returns, also when it
// fails; a failed deletion deletes nothing. Failures raise ESQLiteException.

// The review window's content, in the database's order of the stored item names. Beside every
// line stands the stored value that deletes it again, exactly as stored (NULL as none): a copy
// converted to Shift_JIS and back may have lost characters, or read as empty, and would then
// delete nothing or another row.
struct LearnedLists {
    std::vector<std::string> linkLines;                     // item name + "--" + disease name
    std::vector<std::optional<std::string>> linkKeys;       // brain.c1 of each link line
    std::vector<std::string> exemptionLines;                // item names (Shift_JIS)
    std::vector<std::optional<std::string>> exemptionNames; // musi.c2 of each exemption line
};

// Refills `lists` from data.dll. On a failure it raises with what was appended before it kept:
// nothing when the file or brain fails, the links without exemptions when musi fails.
void ReadLearnedLists(const DataPlace& dataDir, LearnedLists& lists);

// Deletes every link stored with the key (every copy), in one transaction.
void DeleteLinks(const DataPlace& dataDir, const std::optional<std::string>& key);
// Deletes every exemption stored with exactly this item name, in one transaction.
void DeleteExemptions(const DataPlace& dataDir, const std::optional<std::string>& storedName);
