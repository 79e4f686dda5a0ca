#pragma once

#include "db/Database.h"
#include "db/DatabaseError.h"

// Begins a transaction and, unless Commit() was reached, rolls it back when it goes away: a
// failed write must not leave the connection in a transaction that blocks every later begin.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.BeginTransaction(); }
    ~Transaction() {
        if (open_) {
            try {
                db_.Rollback();
            } catch (const DatabaseError&) {
                // The failure that got us here is the one worth reading; closing the
                // connection rolls back all the same.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit() {
        db_.Commit();
        open_ = false;
    }

private:
    Database& db_;
    bool open_ = true;
};
