#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/ResultTable.h"
#include "db/SqlParam.h"
#include "db/Statement.h"

// What the program asks of a database, whichever holds it: a file of its own (FileDatabase)
// or, for the learned data and the statistics, a PostgreSQL server several terminals share
// (PgDatabase). A statement carries the words of each (Statement), and values are always bound;
// every failure raises DatabaseError, whose file() names the file or the server.
class Database {
public:
    virtual ~Database() = default;

    // Run: a statement that must complete without a row.
    virtual void ExecSQL(const Statement& sql, const SqlParams& params = {}) = 0;
    // Query: every row copied into the result.
    virtual ResultTable GetTable(const Statement& sql, const SqlParams& params = {}) = 0;
    // A query whose only answer is whether it gives a row: the same steps and failures as
    // GetTable, without copying any value.
    virtual bool HasRow(const Statement& sql, const SqlParams& params = {}) = 0;
    // A query asking for one value: the first column of its first row as GetTable's
    // FieldAsString would show it, or none when it gives no row. The same steps and failures
    // as GetTable, without building a result.
    virtual std::optional<std::string> FirstField(const Statement& sql,
                                                  const SqlParams& params = {}) = 0;
    // A query whose first column is handed, row by row, to `each` as text with its length
    // (rows whose value is NULL are passed over): the same steps and failures as GetTable,
    // without holding the whole result.
    virtual void ForEachText(const Statement& sql,
                             const std::function<void(std::string_view)>& each,
                             const SqlParams& params = {}) = 0;
    // The same for a query of a number (a rowid) and a text: rows whose text is NULL are
    // passed over.
    virtual void
    ForEachNumberedText(const Statement& sql,
                        const std::function<void(std::int64_t, std::string_view)>& each,
                        const SqlParams& params = {}) = 0;

    // Runs `sql` once for every set of values that `next` fills in (answering false when there
    // is none left), in order, as ExecSQL each; stops at the first failure and raises it. A
    // server is not waited for row by row.
    virtual void ExecEach(const Statement& sql, const std::function<bool(SqlParams&)>& next) {
        SqlParams params;
        while (next(params))
            ExecSQL(sql, params);
    }

    // Runs the query `sql` once for every set of values that `next` fills in, in order, handing
    // each run's rows to `each` as GetTable would answer them; stops at the first failure and
    // raises it. A server is not waited for run by run.
    virtual void QueryEach(const Statement& sql, const std::function<bool(SqlParams&)>& next,
                           const std::function<void(ResultTable)>& each) {
        SqlParams params;
        while (next(params))
            each(GetTable(sql, params));
    }

    // Begins a writing transaction, which holds the write lock from its start: another
    // program's write waits for it, as it waits for another's. Raises "Transaction already
    // open" when this object has begun one and not committed it.
    virtual void BeginTransaction() = 0;
    // The flag clears only when COMMIT succeeds.
    virtual void Commit() = 0;
    // Undoes the transaction this object began; the flag clears whatever the database answers.
    virtual void Rollback() = 0;
    virtual bool IsTransactionOpen() const = 0;

    // Rolls back when the flag is set, then closes; a failing rollback is raised afterwards.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The file's path, or the server's address without its password: what messages name.
    virtual const std::string& Path() const = 0;

    // Off: every statement is prepared per call (the benchmark's straightforward way).
    virtual void SetReuseStatements(bool reuse) = 0;

    // Whether the database lives on a server: it keeps its own statistics and space (no
    // upkeep comes from here), and every question crosses the network.
    virtual bool OnServer() const = 0;
    // The names of the tables it holds, as they were created.
    virtual std::vector<std::string> TableNames() = 0;
};
