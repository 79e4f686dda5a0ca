#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/DataPlace.h"

// Groups of exemptions stored at once from the imported procedure master, and taken back as a
// whole. Applying one stores, for every procedure of its sections, the exemption "学習不要"
// would store (key = code + "SI-", name = the master's name) and notes it as the group's in
// musi_group; a key that is exempt already is skipped, so an exemption the clerk stored herself
// stays hers. Taking a group back deletes only the exemptions it noted.
//
//   basic-fees   基本診療料: section A of the fee schedule (初診料, 再診料, 外来管理加算, …)
//   common-fees     病名不要の算定料: D026, D400, F000, F100, F400, F500, B011-3
//   injection-fees  注射の手技料: G000, G001, G002, G004, G005, G006
//   imaging-fees    画像の診断・管理料: E000's additions, E001, E102, E203
//   inclusive-fees  包括診療料: 小児科外来診療料, 小児かかりつけ診療料
// (see the README for why each is there and what stays checked).

struct ExemptionGroup {
    const char* id;   // stored in musi_group and named on the command line
    const char* name; // what the windows show (UTF-8)
};

// Every group, in the order above.
const std::vector<ExemptionGroup>& ExemptionGroups();
// The group of this id; nullptr when there is none.
const ExemptionGroup* FindExemptionGroup(const std::string& id);
// The name to show for a stored group id: the group's, or the id itself for one this program
// does not know (a file from a later version).
std::string ExemptionGroupName(const std::string& id);

// Applies the group (one of ExemptionGroups) in one transaction and answers how many
// exemptions it added. Raises DataFolderError when analyzE3.dll or data.dll cannot serve, and
// std::runtime_error when the master lacks the section columns (not an official master).
int ApplyExemptionGroup(const DataPlace& place, const std::string& id);

// Deletes, in one transaction, the exemptions the group stored that are still there, and the
// group's notes; answers how many exemptions it deleted (0 for a group not applied).
int RemoveExemptionGroup(const DataPlace& place, const std::string& id);

struct AppliedGroup {
    std::string id;
    std::int64_t exemptions = 0; // noted as the group's
    bool operator==(const AppliedGroup&) const = default;
};
// The groups data.dll notes, by id; none for a file made before groups.
std::vector<AppliedGroup> AppliedExemptionGroups(const DataPlace& place);

// The groups a clinic that sets up is offered: those data.dll notes nothing of yet, in the order
// of ExemptionGroups; none while the procedure master places no fee in the fee schedule (its
// section columns missing or empty: no official master imported). A group that found every fee
// of its sections exempt already noted nothing and is offered again. Raises DataFolderError when
// analyzE3.dll or data.dll cannot serve.
std::vector<ExemptionGroup> ExemptionGroupsToOffer(const DataPlace& place);

// Every group at once, each in a transaction of its own, in the order of ExemptionGroups: how
// many exemptions each added or deleted. A failure raises; the groups before it stay done.
struct GroupCount {
    std::string id;
    int exemptions = 0;
};
std::vector<GroupCount> ApplyAllExemptionGroups(const DataPlace& place);
std::vector<GroupCount> RemoveAllExemptionGroups(const DataPlace& place);
