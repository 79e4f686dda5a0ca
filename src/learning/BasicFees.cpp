/*
 * Reads the basic fees of the procedure master into memory, then adds the missing exemptions to
 * the learned database in one transaction, so a failure midway stores none.
 */
#include "BasicFees.h"

#include <stdexcept>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/LearningKeys.h"
#include "db/SQLiteDatabase.h"
#include "db/Transaction.h"

int ExemptBasicFees(const DataPlace& place) {
    const std::filesystem::path& dir = place.dir;
    RequireDataFiles(dir, {kMasterFileName});
    const std::unique_ptr<Database> learn = OpenExistingLearned(place);
    TSQLiteDatabase masterDb((dir / kMasterFileName).string());
    // Tested before the query runs, so a master without the column is answered with what to
    // import.
    if (!masters::ColumnNamesOf(masterDb, "sinryoukoui").count("c85"))
        throw std::runtime_error(
            (dir / kMasterFileName).string() +
            ": the procedure master has no column c85 (the section of the fee schedule): import "
            "the official procedure master file (s_...csv) first");
    TSQLiteTable basic = masterDb.GetTable(masters::kBasicFees);
    masterDb.Close();

    Transaction transaction(*learn);
    int added = 0;
    for (int r = 0; r < basic.RowCount(); ++r, basic.Next()) {
        const std::string key = ExemptionKey(basic.FieldAsString(0), ItemKind::Procedure);
        // Asked inside the transaction, this also sees rows just inserted: a code listed twice is
        // stored and counted once.
        if (learn->HasRow(learned::kExemption, {SqlParam::Text(key)}))
            continue;
        learn->ExecSQL(learned::kInsertExemption,
                       {SqlParam::Text(key), SqlParam::Text(basic.FieldAsString(1))});
        ++added;
    }
    // Until this succeeds, leaving the function rolls back every insert.
    transaction.Commit();
    learn->Close();
    return added;
}
