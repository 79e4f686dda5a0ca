#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Database.h"
#include "PgConnection.h"
#include "TableSchema.h"

// One connection to the PostgreSQL server that holds the learned data or the statistics, and
// the statements asked on it (the connection itself and every wait for the server are
// PgConnection's): the tables of one of the data files (`tables`), which a writing transaction
// locks against other writers from its start (SHARE ROW EXCLUSIVE: readers go on), as SQLite's
// write lock does a file. Waits for another writer up to the default busy timeout (three quarters
// of ServerTimeout() when that is shorter), then fails as in use, naming the terminals that hold
// the lock when the server can tell. A text holding a zero byte is refused with a message, since
// the server cannot store one. A failure names the server by ServerDisplayName; one that lost or
// never had the connection is ServerUnreachable.
//
// Each thousand statements of ExecEach and COMMIT each wait for the server at most
// ServerTimeout() too (PgConnection). A connection lost outside a transaction is made again for
// the next statement: a read, or the begin of a transaction, that found it lost is asked again
// there; a write never is.
class PgDatabase final : public Database {
public:
    PgDatabase(const std::string& address, const std::vector<TableSchema>& tables);
    ~PgDatabase() override;
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    void ExecSQL(const Statement& sql, const SqlParams& params = {}) override;
    ResultTable GetTable(const Statement& sql, const SqlParams& params = {}) override;
    bool HasRow(const Statement& sql, const SqlParams& params = {}) override;
    std::optional<std::string> FirstField(const Statement& sql,
                                          const SqlParams& params = {}) override;
    void ForEachText(const Statement& sql, const std::function<void(std::string_view)>& each,
                     const SqlParams& params = {}) override;
    void ForEachNumberedText(const Statement& sql,
                             const std::function<void(std::int64_t, std::string_view)>& each,
                             const SqlParams& params = {}) override;

    // Inside a transaction, the statements go out in a pipeline: one wait per thousand rows
    // instead of one per row.
    void ExecEach(const Statement& sql, const std::function<bool(SqlParams&)>& next) override;
    // Pipelined the same way, inside a transaction or not: reads change nothing that a lost
    // answer could leave unknown.
    void QueryEach(const Statement& sql, const std::function<bool(SqlParams&)>& next,
                   const std::function<void(ResultTable)>& each) override;

    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool IsTransactionOpen() const override { return open_ && inTransaction_; }

    void Close() override;
    bool IsOpen() const override { return open_; }
    const std::string& Path() const override { return connection_.Display(); }

    void SetReuseStatements(bool reuse) override { reuse_ = reuse; }
    bool OnServer() const override { return true; }
    std::vector<std::string> TableNames() override;
    // The columns of one of the tables there, in their order.
    std::vector<std::string> ColumnNames(const std::string& table);

    // How many times this connection has waited for the server so far (each question, each
    // thousand statements of a pipeline): what the network's delay is paid for.
    std::uint64_t RoundTrips() const { return connection_.RoundTrips(); }

    // Runs a statement of the server's own words as it is (the tables' creation), without
    // translation; for the set-up only.
    void ExecServerSQL(const std::string& sql, Statement::Kind kind = Statement::Write);

private:
    using Question = PgConnection::Question;
    class Asking;

    // Runs `sql` with its parameters; `context` is the wording of a failure to run it
    // ("Error executing SQL statement" for a run, "Could not retrieve data" for a query).
    PgResult Run(const Statement& sql, const SqlParams& params, const char* context);
    // The values of one statement as libpq takes them; raises for a text with a zero byte.
    struct Bound {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
    };
    Bound Bind(std::string_view sql, const SqlParams& params) const;
    static ResultTable TableOf(const pg_result* r);
    // Sends `sql` once per set of values of `next` without waiting for each answer; `take` sees
    // every answer in order and says whether it is one of success. Raises the first failure.
    void Pipeline(const Statement& sql, const std::function<bool(SqlParams&)>& next,
                  const char* context, const std::function<bool(const pg_result*)>& take);
    // Whether a question that found the connection lost may be asked again on a new one.
    bool Retriable(Statement::Kind kind) const;
    // Sends `sql` as it is, without parameters.
    PgResult Plain(const std::string& sql, const char* context, const Question& question);
    PgResult Plain(const Statement& sql, const char* context);
    // The server's words of a statement; raises for one written for files only.
    std::string_view ServerText(const Statement& sql) const;
    // The name of the statement, prepared on first use; none when statements are not reused, or
    // with `failure` set when the server refused to prepare it.
    const std::string* Prepared(const Statement& sql, PgResult& failure);

    // "sorinel@reception-1 (192.168.1.12)", … for every other session that holds a lock on the
    // tables against writers; empty when the server cannot tell.
    std::string LockHolders();

    PgConnection connection_;
    std::vector<std::string> tables_; // the names of those a writing transaction locks
    bool open_ = false;
    bool inTransaction_ = false;
    bool asking_ = false;
    bool reuse_ = true;
};
