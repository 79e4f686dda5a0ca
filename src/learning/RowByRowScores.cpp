/*
 * Scores one item of a claim against each disease of that claim, writing to the database row by
 * row. The keys of the pass are kept as long as the object lives, while those of the patient are
 * emptied when the patient number changes, so a patient's claims have to arrive together.
 */
#include "RowByRowScores.h"

#include "common/Sjis.h"
#include "data/LearningKeys.h"
#include "data/StatisticsNames.h"
#include "data/StatisticsTables.h"
#include "learning/ScoreStatistics.h"

void RowByRowScores::Score(const Claim& claim, int patient, ItemKind kind, const ClaimItem& item) {
    Database& db = db_;
    if (patient != patient_) {
        patientKeys_.clear();
        patient_ = patient;
    }
    const std::int64_t weight = ClaimWeight(claim.diseases.size());
    const std::string exemptionKey = ExemptionKey(item.code, kind);
    const std::string itemName = GroupName(kind, SjisToUtf8(item.name));
    for (const Disease& d : claim.diseases) {
        const std::string key = LearningKey(exemptionKey, d.code);
        // insert is true only the first time: a key met twice for one patient adds its weight
        // twice but the patient once.
        const bool newPatient = patientKeys_.insert(key).second;
        const bool newPass = passKeys_.insert(key).second;
        if (db.HasRow(statistics::kScore, {SqlParam::Text(key)})) {
            db.ExecSQL(statistics::kAddScore,
                       {SqlParam::Int(weight), SqlParam::Int(newPatient ? 1 : 0),
                        SqlParam::Int(newPass ? 1 : 0), SqlParam::Text(key)});
        } else {
            db.ExecSQL(statistics::kInsertScore,
                       {SqlParam::Text(key), SqlParam::Text(itemName),
                        SqlParam::Text(GroupName(kind, SjisToUtf8(d.name))), SqlParam::Int(weight),
                        SqlParam::Int(1), SqlParam::Int(1)});
            db.Commit(); // as the pass was first written: a commit after every new pair
            db.BeginTransaction();
        }
    }
    // Once per item, not per disease: an item of a claim without diseases is counted too.
    if (db.HasRow(statistics::kCount, {SqlParam::Text(itemName)}))
        db.ExecSQL(statistics::kAddCount, {SqlParam::Text(itemName)});
    else
        db.ExecSQL(statistics::kInsertCount, {SqlParam::Text(itemName)});
}
