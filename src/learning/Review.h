#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/DataPlace.h"

// The review of what was learned: its lists, read from data.dll, and the deletions. Each call
// works through a short-lived connection of its own, closed before it returns, also when it
// fails; a failed deletion deletes nothing. Failures raise DatabaseError.

// The review window's content, in the database's order of the stored item names. Beside every
// line stands the stored value that deletes it again, exactly as stored (NULL as none): a copy
// converted to Shift_JIS and back may have lost characters, or read as empty, and would then
// delete nothing or another row.
struct LearnedLists {
    std::vector<std::string> linkLines;                     // item name + "--" + disease name
    std::vector<std::optional<std::string>> linkKeys;       // brain.c1 of each link line
    std::vector<std::string> exemptionLines;                // item names (Shift_JIS)
    std::vector<std::optional<std::string>> exemptionNames; // musi.c2 of each exemption line
    std::vector<std::string> exemptionGroups; // the group id of each exemption line, "" for the
                                              // clerk's own
};

// The exemption lines as the review shows them: the clerk's own first, then each group's, the
// known groups in their order and any other by its id. Lines keep their order within a part; a
// part without lines is left out, except the clerk's own.
struct ExemptionPart {
    std::string group; // "" for the clerk's own
    std::vector<std::size_t> lines;
};
std::vector<ExemptionPart> ExemptionParts(const LearnedLists& lists);
// A group's heading (Shift_JIS): its name and how many lines it has, "基本診療料（2142件）".
std::string ExemptionPartHeading(const std::string& group, std::size_t lines);

// Refills `lists` from data.dll, read as one snapshot. On a failure it raises with what was
// appended before it kept: nothing when the file or brain fails, the links without exemptions when
// musi fails.
void ReadLearnedLists(const DataPlace& place, LearnedLists& lists);

// The rows a deletion took away, every value as stored, so that it can be undone exactly.
using StoredRow = std::vector<std::optional<std::string>>;
struct DeletedRows {
    std::vector<StoredRow> links;      // brain: c1, c2, c3
    std::vector<StoredRow> exemptions; // musi: c1, c2
    std::vector<StoredRow> groupNotes; // musi_group: c1, c2, c3
    bool operator==(const DeletedRows&) const = default;
};

// Deletes every link stored with the key (every copy), in one transaction.
DeletedRows DeleteLinks(const DataPlace& place, const std::optional<std::string>& key);
// Deletes every exemption stored with exactly this item name, in one transaction, with the
// notes of the groups that stored it: once the clerk deleted it, taking the group back later
// has nothing of it to take.
DeletedRows DeleteExemptions(const DataPlace& place, const std::optional<std::string>& storedName);
// Stores the rows of a deletion again, in one transaction.
void RestoreDeleted(const DataPlace& place, const DeletedRows& rows);
