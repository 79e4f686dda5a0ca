#include "ReadSnapshot.h"

#include "db/DatabaseError.h"
#include "db/PgDatabase.h"

ReadSnapshot::ReadSnapshot(Database& db) : db_(db) {
    if (db_.OnServer()) {
        Run("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        open_ = true;
        session_ = Session();
    } else {
        Run("BEGIN DEFERRED TRANSACTION;");
        open_ = true;
    }
}

ReadSnapshot::~ReadSnapshot() {
    if (!open_)
        return;
    try {
        Run(db_.OnServer() ? "ROLLBACK" : "ROLLBACK;");
    } catch (const DatabaseError&) {
        // The failure that ended the reads is the one worth reading; a closed connection ends
        // the transaction all the same.
    }
}

void ReadSnapshot::Run(const char* sql) {
    // Begun and ended on the connection as they are: PgDatabase's own transactions are its
    // writers', which lock the tables.
    if (auto* server = dynamic_cast<PgDatabase*>(&db_))
        server->ExecServerSQL(sql);
    else
        db_.ExecSQL(sql);
}

std::string ReadSnapshot::Session() {
    // The backend and its snapshot: a connection made again answers another backend, or, had
    // anything been committed meanwhile, another snapshot.
    return db_
        .FirstField(Statement({}, "SELECT pg_backend_pid() || ' ' || pg_current_snapshot()",
                              Statement::Read))
        .value_or("");
}

void ReadSnapshot::End() {
    if (db_.OnServer() && Session() != session_) {
        open_ = false;
        throw DatabaseError("The connection to the server was lost and made again during "
                            "reads that belong together: try again",
                            db_.Path(), 0, true);
    }
    open_ = false;
    Run(db_.OnServer() ? "COMMIT" : "COMMIT;");
}
