#include "Teaching.h"

#include <stdexcept>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/LearningKeys.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace {

// One statement in a transaction of its own, through a connection of its own; a failure leaves
// nothing of it.
void WriteOne(const DataPlace& dataDir, const char* sql, const SqlParams& params) {
    const std::unique_ptr<Database> db = OpenLearned(dataDir);
    Transaction transaction(*db);
    db->ExecSQL(sql, params);
    transaction.Commit();
    db->Close();
}

const char* CaptionTail(ItemKind kind) {
    return kind == ItemKind::Material ? "に該当する学習項目" : "に該当する傷病名";
}

} // namespace

StudyItem StudyItemOf(const Claim& claim, ItemKind kind, int line) {
    const std::vector<ClaimItem>& items = claim.Items(kind);
    if (line < 0 || static_cast<std::size_t>(line) >= items.size())
        throw std::out_of_range("The chosen line is not an item of the patient on display");
    const ClaimItem& item = items[static_cast<std::size_t>(line)];
    return {ExemptionKey(item.code, kind), item.name, item.name + Utf8ToSjis(CaptionTail(kind))};
}

std::vector<std::string> LearningDialogLines(const Claim& claim) {
    std::vector<std::string> lines;
    for (const Disease& d : claim.diseases)
        lines.push_back(ShownName(d));
    lines.push_back(SJIS("学習不要"));
    return lines;
}

Taught TeachChoice(const DataPlace& dataDir, const std::string& studyKey,
                   const std::string& studyItemName, const Claim& claim, int line) {
    const std::size_t n = claim.diseases.size();
    if (line < 0 || static_cast<std::size_t>(line) > n)
        throw std::out_of_range("The chosen line is not a disease of the patient on display");
    const auto i = static_cast<std::size_t>(line);
    const std::string itemName = SjisToUtf8(studyItemName);
    if (i < n) {
        const Disease& d = claim.diseases[i];
        WriteOne(dataDir, learned::kInsertLink,
                 {SqlParam::Text(LearningKey(studyKey, d.code)), SqlParam::Text(itemName),
                  SqlParam::Text(SjisToUtf8(d.name))});
        return Taught::Link;
    }
    WriteOne(dataDir, learned::kInsertExemption,
             {SqlParam::Text(studyKey), SqlParam::Text(itemName)});
    return Taught::Exemption;
}
