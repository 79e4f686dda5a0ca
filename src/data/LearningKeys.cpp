#include "LearningKeys.h"

std::string KindTag(ItemKind kind) { return std::string(RecordType(kind)) + "-"; }

std::string ExemptionKey(std::string_view itemCode, ItemKind kind) {
    return std::string(itemCode) + KindTag(kind);
}

std::string LearningKey(std::string_view exemptionKey, std::string_view diseaseCode) {
    std::string key(exemptionKey);
    key += diseaseCode;
    key += "SY";
    return key;
}
