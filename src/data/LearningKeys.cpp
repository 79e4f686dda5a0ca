#include "LearningKeys.h"

const char* KindTag(ItemKind kind) {
    switch (kind) {
    case ItemKind::Procedure:
        return "SI-";
    case ItemKind::Drug:
        return "IY-";
    case ItemKind::Material:
        break;
    }
    return "TO-";
}

std::string ExemptionKey(std::string_view itemCode, ItemKind kind) {
    return std::string(itemCode) + KindTag(kind);
}

std::string LearningKey(std::string_view exemptionKey, std::string_view diseaseCode) {
    std::string key(exemptionKey);
    key += diseaseCode;
    key += "SY";
    return key;
}
