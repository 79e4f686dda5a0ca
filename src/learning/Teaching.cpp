/*
 * Orders a claim's diseases into the lines of the learning dialog, maps a chosen line back to its
 * disease, and stores the choice as one row or deletes that row again. The dialog's texts, the
 * lookup by line and the lookup by code share DiseasesInLineOrder, so a line number means the same
 * disease to each while the claim is unchanged. TeachChoice resolves the line, then TeachLink or
 * TeachExemption writes through WriteOne and returns the values it bound. TakeBack binds those
 * same values to find the row.
 */
#include "Teaching.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "check/Check.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/LearningKeys.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace {

// One statement in a transaction of its own, through a connection of its own; a failure leaves
// nothing of it.
void WriteOne(const DataPlace& place, const Statement& sql, const SqlParams& params) {
    // The transaction is declared after the connection, so when ExecSQL throws it is destroyed
    // first, while the connection still exists.
    const std::unique_ptr<Database> db = OpenLearned(place);
    Transaction transaction(*db);
    db->ExecSQL(sql, params);
    transaction.Commit();
    db->Close();
}

// A link to the uncoded disease backs the item beside any uncoded disease, whatever was
// written: it is never the first line offered.
std::vector<const Disease*> DiseasesInLineOrder(const Claim& claim) {
    // The pointers lead into claim.diseases: they hold only while the claim lives and that vector
    // is not changed.
    std::vector<const Disease*> diseases;
    for (const Disease& d : claim.diseases)
        diseases.push_back(&d);
    // Stable, so both groups keep the claim's order: uncoded, A, B becomes A, B, uncoded.
    std::stable_partition(diseases.begin(), diseases.end(),
                          [](const Disease* d) { return d->code != kUncodedDisease; });
    return diseases;
}

SqlParams Params(const StoredChoice& stored) {
    SqlParams params;
    for (const std::string& value : stored.values)
        params.push_back(SqlParam::Text(value));
    return params;
}

} // namespace

StudyItem StudyItemOf(const Claim& claim, ItemKind kind, int line) {
    const std::vector<ClaimItem>& items = claim.Items(kind);
    if (line < 0 || static_cast<std::size_t>(line) >= items.size())
        throw std::out_of_range("The chosen line is not an item of the patient on display");
    const ClaimItem& item = items[static_cast<std::size_t>(line)];
    return {ExemptionKey(item.code, kind),
            item.name,
            StudyCaption(kind, item.name),
            kind,
            item.code,
            item.section};
}

std::string StudyCaption(ItemKind kind, const std::string& itemName) {
    return itemName +
           (kind == ItemKind::Material ? SJIS("に該当する学習項目") : SJIS("に該当する傷病名"));
}

std::vector<std::string> LearningDialogLines(const Claim& claim) {
    std::vector<std::string> lines;
    for (const Disease* d : DiseasesInLineOrder(claim))
        lines.push_back(ShownName(*d));
    lines.push_back(SJIS("学習不要"));
    return lines;
}

const Disease* LearningDialogDisease(const Claim& claim, int line) {
    const std::vector<const Disease*> diseases = DiseasesInLineOrder(claim);
    if (line < 0 || static_cast<std::size_t>(line) > diseases.size())
        throw std::out_of_range("The chosen line is not a disease of the patient on display");
    const auto i = static_cast<std::size_t>(line);
    return i < diseases.size() ? diseases[i] : nullptr;
}

DialogLineOfDisease LearningDialogLineOf(const Claim& claim, const ClaimItem& item,
                                         const std::string& diseaseCode, const CheckRules& rules) {
    DialogLineOfDisease found;
    const std::vector<const Disease*> diseases = DiseasesInLineOrder(claim);
    for (std::size_t i = 0; i < diseases.size() && found.line < 0; ++i)
        if (diseases[i]->code == diseaseCode) {
            found.onClaim = true;
            if (MayBack(*diseases[i], item, rules))
                found.line = static_cast<int>(i);
        }
    return found;
}

Taught TeachChoice(const DataPlace& place, const std::string& studyKey,
                   const std::string& studyItemName, const Claim& claim, int line) {
    // A line out of range raises here, before a connection is opened.
    const Disease* disease = LearningDialogDisease(claim, line);
    return disease ? TeachLink(place, studyKey, studyItemName, *disease).taught
                   : TeachExemption(place, studyKey, studyItemName).taught;
}

StoredChoice TeachLink(const DataPlace& place, const std::string& studyKey,
                       const std::string& studyItemName, const Disease& disease) {
    // The order of the values is the order in which the statements bind them, both here and in
    // TakeBack.
    StoredChoice stored{
        Taught::Link,
        {LearningKey(studyKey, disease.code), SjisToUtf8(studyItemName), SjisToUtf8(disease.name)}};
    WriteOne(place, learned::kInsertLink, Params(stored));
    return stored;
}

StoredChoice TeachExemption(const DataPlace& place, const std::string& studyKey,
                            const std::string& studyItemName) {
    StoredChoice stored{Taught::Exemption, {studyKey, SjisToUtf8(studyItemName)}};
    WriteOne(place, learned::kInsertExemption, Params(stored));
    return stored;
}

bool TakeBack(const DataPlace& place, const StoredChoice& stored) {
    const bool link = stored.taught == Taught::Link;
    const std::unique_ptr<Database> db = OpenLearned(place);
    Transaction transaction(*db);
    // The row is looked up by its values but deleted by its rowid, so other rows with equal values
    // are untouched. Both steps share one transaction.
    const ResultTable newest = db->GetTable(
        link ? learned::kNewestLinkRowid : learned::kNewestExemptionRowid, Params(stored));
    const bool found = newest.RowCount() > 0;
    if (found)
        db->ExecSQL(link ? learned::kDeleteLinkRow : learned::kDeleteExemptionRow,
                    {SqlParam::Int(newest.FieldAsInt64(0))});
    transaction.Commit();
    db->Close();
    return found;
}
