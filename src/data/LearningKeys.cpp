/*
 * Builds each longer key from the shorter one by plain concatenation; changing a tag, a suffix or
 * the order here would leave the keys already stored unmatched.
 */
#include "LearningKeys.h"

std::string KindTag(ItemKind kind) { return std::string(RecordType(kind)) + "-"; }

std::string ExemptionKey(std::string_view itemCode, ItemKind kind) {
    return std::string(itemCode) + KindTag(kind);
}

void LearningKeyInto(std::string& key, std::string_view exemptionKey,
                     std::string_view diseaseCode) {
    key.assign(exemptionKey).append(diseaseCode).append("SY");
}

std::string LearningKey(std::string_view exemptionKey, std::string_view diseaseCode) {
    std::string key;
    LearningKeyInto(key, exemptionKey, diseaseCode);
    return key;
}
