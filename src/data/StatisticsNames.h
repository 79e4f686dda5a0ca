#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "claim/Claim.h"

// The name under which an item is scored and counted, and under which the diseases it was met
// with are scored (UTF-8): a drug's and its diseases' names as they are, a procedure's or
// material's and theirs after the mark of its kind (statistics::kProcedureMark …).
std::string GroupName(ItemKind kind, std::string_view utf8Name);
// The kind and the item's own name (UTF-8) of a name as GroupName made it.
std::pair<ItemKind, std::string_view> SplitGroupName(std::string_view groupName);
