#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database.h"

struct pg_conn;
struct pg_result;

// A table of the server as the program made it: its name and its columns in order, without
// the rowid column that every one of them carries first (see ServerTables).
struct PgTable {
    std::string name;
    std::vector<std::string> columns;
};

// The statement a server runs for a statement written in SQLite's words: "?" numbered as
// "$1", "$2" …; "x IS ?" as "x IS NOT DISTINCT FROM $n"; ifnull as coalesce; "SELECT *" as the
// table's own columns; and the order SQLite gives where the statement leaves it open: NULL first
// when ascending, last when descending, ties and unordered reads of one table in the order the
// rows were stored (rowid). Quoted text is left as it is.
struct PgStatement {
    std::string text;
    int params = 0;
};
PgStatement PgStatementFor(std::string_view sqlite, const std::vector<PgTable>& tables);

// The address as messages show it: postgresql://user@host:port/database, never the password.
// Raises ESQLiteException for an address that is no PostgreSQL connection address.
std::string ServerDisplayName(const std::string& address);

// One connection to the PostgreSQL server that holds the learned data or the statistics: the
// tables of one of the data files (`tables`), which a writing transaction locks against other
// writers from its start (SHARE ROW EXCLUSIVE: readers go on), as SQLite's write lock does a
// file. Waits for another writer up to the default busy timeout, then fails as in use. Text is
// sent and read as the bytes it is; a text holding a zero byte is refused with a message, since
// the server cannot store one. A failure names the server by ServerDisplayName; one that lost or
// never had the connection is ServerUnreachable.
class PgDatabase final : public Database {
public:
    PgDatabase(const std::string& address, std::vector<PgTable> tables);
    ~PgDatabase() override;
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    void ExecSQL(std::string_view sql, const SqlParams& params = {}) override;
    TSQLiteTable GetTable(std::string_view sql, const SqlParams& params = {}) override;
    bool HasRow(std::string_view sql, const SqlParams& params = {}) override;
    std::optional<std::string> FirstField(std::string_view sql,
                                          const SqlParams& params = {}) override;
    void ForEachText(std::string_view sql, const std::function<void(std::string_view)>& each,
                     const SqlParams& params = {}) override;
    void ForEachNumberedText(std::string_view sql,
                             const std::function<void(std::int64_t, std::string_view)>& each,
                             const SqlParams& params = {}) override;

    // Inside a transaction, the statements go out in a pipeline: one wait per thousand rows
    // instead of one per row.
    void ExecEach(std::string_view sql, const std::function<bool(SqlParams&)>& next) override;

    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool IsTransactionOpen() const override { return conn_ && inTransaction_; }

    void Close() override;
    bool IsOpen() const override { return conn_ != nullptr; }
    const std::string& Path() const override { return display_; }

    void SetReuseStatements(bool reuse) override { reuse_ = reuse; }
    bool OnServer() const override { return true; }
    std::vector<std::string> TableNames() override;
    // The columns of one of the tables there, in their order.
    std::vector<std::string> ColumnNames(const std::string& table);

    // Runs a statement of the server's own words as it is (the tables' creation), without
    // translation; for the set-up only.
    void ExecServerSQL(const std::string& sql);

private:
    struct ResultDeleter {
        void operator()(pg_result* r) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    struct Closer {
        void operator()(pg_conn* c) const;
    };

    // Runs `sql` with its parameters; `context` is the wording of a failure to run it
    // ("Error executing SQL statement" for a run, "Could not retrieve data" for a query).
    Result Run(std::string_view sql, const SqlParams& params, const char* context);
    // The values of one statement as libpq takes them; raises for a text with a zero byte.
    struct Bound {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
    };
    Bound Bind(std::string_view sql, const SqlParams& params) const;
    void Reconnect();
    static bool Succeeded(const Result& r);
    bool Retriable(std::string_view sql) const;
    Result Plain(const std::string& sql, const char* context, std::string_view shown);
    [[noreturn]] void Fail(const char* context, std::string_view sql, const pg_result* result);
    const std::string& Prepared(std::string_view sql, int& params);

    std::unique_ptr<pg_conn, Closer> conn_;
    std::string display_;
    std::vector<PgTable> tables_;
    bool inTransaction_ = false;
    bool reuse_ = true;
    struct Known {
        std::string name; // of the prepared statement; empty when not prepared
        PgStatement statement;
    };
    std::unordered_map<std::string, Known> prepared_;
    int nextName_ = 0;
};
