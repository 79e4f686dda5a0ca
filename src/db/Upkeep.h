#pragma once

#include "db/SQLiteDatabase.h"
#include "db/Statements.h"

// Whether "VACUUM;" has anything to do on the file: free pages that deletions left. A file
// without them is compact already, and compacting it would only write it whole again. A
// transaction left open by a failure keeps it due, so that the failure is said as before.
inline bool CompactionDue(TSQLiteDatabase& db) {
    return db.IsTransactionOpen() || db.GetTable(statements::kFreePages).FieldAsString(0) != "0";
}
