/*
 * Puts the mark of an item's kind before its name and takes it off again; a drug's name passes
 * through bare.
 */
#include "StatisticsNames.h"

#include "data/StatisticsTables.h"

std::string GroupName(ItemKind kind, std::string_view utf8Name) {
    switch (kind) {
    case ItemKind::Procedure:
        return statistics::kProcedureMark + std::string(utf8Name);
    case ItemKind::Material:
        return statistics::kMaterialMark + std::string(utf8Name);
    case ItemKind::Drug:
        break;
    }
    return std::string(utf8Name);
}

std::pair<ItemKind, std::string_view> SplitGroupName(std::string_view groupName) {
    for (const auto& [kind, mark] : {std::pair{ItemKind::Procedure, statistics::kProcedureMark},
                                     std::pair{ItemKind::Material, statistics::kMaterialMark}}) {
        const std::string_view m = mark;
        // substr stops at the end, so a name shorter than the mark just fails to match. The view
        // returned points into the caller's text, which must outlive it.
        if (groupName.substr(0, m.size()) == m)
            return {kind, groupName.substr(m.size())};
    }
    return {ItemKind::Drug, groupName};
}
