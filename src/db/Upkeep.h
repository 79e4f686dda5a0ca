#pragma once

#include "db/Database.h"
#include "db/Statements.h"

// Whether "VACUUM;" has anything to do on the file: free pages that deletions left. A file
// without them is compact already, and compacting it would only write it whole again. A
// transaction left open by a failure keeps it due, so that the failure is said as before. A
// server keeps its own space.
inline bool CompactionDue(Database& db) {
    if (db.OnServer())
        return false;
    return db.IsTransactionOpen() || db.GetTable(statements::kFreePages).FieldAsString(0) != "0";
}
