#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database.h"
#include "TableSchema.h"

struct pg_conn;
struct pg_result;

// The address as messages show it: postgresql://user@host:port/database, never the password.
// Raises DatabaseError for an address that is no PostgreSQL connection address.
std::string ServerDisplayName(const std::string& address);

// One connection to the PostgreSQL server that holds the learned data or the statistics: the
// tables of one of the data files (`tables`), which a writing transaction locks against other
// writers from its start (SHARE ROW EXCLUSIVE: readers go on), as SQLite's write lock does a
// file. Waits for another writer up to the default busy timeout (three quarters of
// ServerTimeout() when that is shorter), then fails as in use, naming the terminals that hold the
// lock when the server can tell. Text is sent and read as the bytes it
// is, in UTF-8 whatever the address says; a text holding a zero byte is refused with a message,
// since the server cannot store one, and so is a database in another encoding. A failure names
// the server by ServerDisplayName; one that lost or never had the connection is
// ServerUnreachable.
//
// No wait for the server lasts longer than ServerTimeout() without a word from it: connecting,
// each statement, each thousand statements of ExecEach and COMMIT each give up then, drop the
// connection (the server rolls back the transaction it loses) and fail as unreachable ("does not
// answer"); for as long again every further question to that server fails at once, so that a
// run meets the bound once rather than per statement. The server ends a statement of its own that
// runs as long, and a session left idle in a transaction for twice that. While it waits, the
// ServerWaitHook is called. A connection lost outside a transaction is made again for the next
// statement. The server's notices and warnings are never printed.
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
    const std::string& Path() const override { return display_; }

    void SetReuseStatements(bool reuse) override { reuse_ = reuse; }
    bool OnServer() const override { return true; }
    std::vector<std::string> TableNames() override;
    // The columns of one of the tables there, in their order.
    std::vector<std::string> ColumnNames(const std::string& table);

    // How many times this connection has waited for the server so far (each question, each
    // thousand statements of a pipeline): what the network's delay is paid for.
    std::uint64_t RoundTrips() const { return roundTrips_; }

    // Runs a statement of the server's own words as it is (the tables' creation), without
    // translation; for the set-up only.
    void ExecServerSQL(const std::string& sql, Statement::Kind kind = Statement::Write);

private:
    struct ResultDeleter {
        void operator()(pg_result* r) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    struct Closer {
        void operator()(pg_conn* c) const;
    };
    class Wait;
    class Asking;

    // Makes the connection and its session's settings; raises for a server that cannot be had.
    void Connect();
    // Forgets the connection without waiting for anything of the server.
    void Drop();
    // Runs `sql` with its parameters; `context` is the wording of a failure to run it
    // ("Error executing SQL statement" for a run, "Could not retrieve data" for a query).
    Result Run(const Statement& sql, const SqlParams& params, const char* context);
    // The values of one statement as libpq takes them; raises for a text with a zero byte.
    struct Bound {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
    };
    Bound Bind(std::string_view sql, const SqlParams& params) const;
    static bool Succeeded(const Result& r);
    static ResultTable TableOf(const pg_result* r);
    // Sends `sql` once per set of values of `next` without waiting for each answer; `take` sees
    // every answer in order and says whether it is one of success. Raises the first failure.
    void Pipeline(const Statement& sql, const std::function<bool(SqlParams&)>& next,
                  const char* context, const std::function<bool(const pg_result*)>& take);
    // What a message shows of a question, and what the question does.
    struct Question {
        std::string_view shown;
        Statement::Kind kind = Statement::Write;
    };
    // Whether a question that found the connection lost may be asked again on a new one.
    bool Retriable(Statement::Kind kind) const;
    // Sends `sql` as it is, without parameters.
    Result Plain(const std::string& sql, const char* context, const Question& question);
    Result Plain(const Statement& sql, const char* context);
    [[noreturn]] void Fail(const char* context, std::string_view sql, const pg_result* result);
    // The server's words of a statement; raises for one written for files only.
    std::string_view ServerText(const Statement& sql) const;
    // The name of the statement, prepared on first use; none when statements are not reused, or
    // with `failure` set when the server refused to prepare it.
    const std::string* Prepared(const Statement& sql, Result& failure);

    // One question and its answer, each wait bounded: `send` is a PQsend… call. Answers the
    // first failure, else the last result; none when the connection was lost on the way.
    Result Ask(const std::function<int()>& send, const Question& question);
    bool Flush(Wait& wait, const Question& question);
    // Reads until a result can be had without waiting; false when the connection was lost.
    bool Readable(Wait& wait, const Question& question);
    short Await(Wait& wait, short events, const Question& question);
    [[noreturn]] void Unanswered(const Question& question);
    [[noreturn]] void GaveUp(const Question& question);
    // "sorinel@reception-1 (192.168.1.12)", … for every other session that holds a lock on the
    // tables against writers; empty when the server cannot tell.
    std::string LockHolders();

    std::string address_;
    std::unique_ptr<pg_conn, Closer> conn_;
    std::string display_;
    std::vector<std::string> tables_; // the names of those a writing transaction locks
    bool open_ = false;
    bool inTransaction_ = false;
    bool asking_ = false;
    bool reuse_ = true;
    // The name each server text was prepared under on this connection.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> prepared_;
    int nextName_ = 0;
    std::uint64_t roundTrips_ = 0;
};
