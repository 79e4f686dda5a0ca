#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Database.h"
#include "ResultTable.h"
#include "SqlParam.h"

struct sqlite3;
struct sqlite3_stmt;

// How long a statement waits for a lock that another connection holds before it fails: long
// enough for another process's write, index or maintenance on the same folder (two terminals
// of one clinic, or the window and the command line), short enough that a lock held for good
// still ends in the usual failure message.
inline constexpr int kBusyTimeoutMs = 5000;

// The busy timeout every new connection of this process gets: kBusyTimeoutMs unless a test has
// shortened it, so that its locks held on purpose are not waited out for seconds.
int DefaultBusyTimeoutMs();
void SetDefaultBusyTimeoutMs(int milliseconds);

// One connection to an SQLite file. Statements are prepared once per text and reused (reset
// and unbound before a result is handed out); every failure raises DatabaseError whose
// message names the statement text exactly as it was handed in, and whose file() is the path
// this connection was opened on. A lock held elsewhere is waited for up to kBusyTimeoutMs,
// set on every connection right after opening (DefaultBusyTimeoutMs).
class FileDatabase final : public Database {
public:
    // Opens (creating an empty file when missing), sets the default busy timeout and runs
    // "PRAGMA SYNCHRONOUS=NORMAL;" and "PRAGMA temp_store = MEMORY;". Raises
    // "Failed to open database "<path>" : <reason>".
    explicit FileDatabase(const std::string& utf8Path);
    // Going away closes the connection, which undoes an uncommitted transaction; never throws.
    ~FileDatabase() override = default;
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;
    FileDatabase(FileDatabase&&) noexcept = default;
    FileDatabase& operator=(FileDatabase&&) noexcept = default;

    // Run: one step that must complete without a row.
    void ExecSQL(const Statement& sql, const SqlParams& params = {}) override;
    // Query: every row copied into the result.
    ResultTable GetTable(const Statement& sql, const SqlParams& params = {}) override;
    // A query whose only answer is whether it gives a row: the same steps and failures as
    // GetTable, without copying any value.
    bool HasRow(const Statement& sql, const SqlParams& params = {}) override;
    // A query asking for one value: the first column of its first row as GetTable's
    // FieldAsString would show it, or none when it gives no row. The same steps and failures
    // as GetTable, without building a result.
    std::optional<std::string> FirstField(const Statement& sql,
                                          const SqlParams& params = {}) override;
    // A query whose first column is handed, row by row, to `each` as text with its length
    // (rows whose value is NULL are passed over): the same steps and failures as GetTable,
    // without holding the whole result.
    void ForEachText(const Statement& sql, const std::function<void(std::string_view)>& each,
                     const SqlParams& params = {}) override;
    // The same for a query of a number (a rowid) and a text: rows whose text is NULL are
    // passed over.
    void ForEachNumberedText(const Statement& sql,
                             const std::function<void(std::int64_t, std::string_view)>& each,
                             const SqlParams& params = {}) override;

    // Raises "Transaction already open" when this object has begun one and not committed it.
    void BeginTransaction() override;
    // The flag clears only when COMMIT succeeds.
    void Commit() override;
    // Undoes the transaction this object began. The flag clears whatever ROLLBACK answers: the
    // library may have ended the transaction itself, and a flag left set would refuse every
    // later begin on this connection. A failing ROLLBACK is raised all the same.
    void Rollback() override;
    bool IsTransactionOpen() const override { return db_ && inTransaction_; }

    // Rolls back when the flag is set, then closes. The connection is closed even when the
    // rollback fails; that failure is raised afterwards.
    void Close() override;
    bool IsOpen() const override { return db_ != nullptr; }

    const std::string& Path() const override { return path_; }

    // A number that changes with every commit to the file: this connection's, and another
    // connection's once this one has read the file since.
    unsigned DataVersion() const;

    // Between these two calls the queries share one read transaction, taken at the first query
    // and given back before any write or begin, so a whole pass of lookups does not lock and
    // unlock the file for every single one. Writes keep their own transactions.
    void BeginReadBatch() { batch_ = true; }
    void EndReadBatch();

    // Off: every statement is prepared and finalized per call. Only the benchmark turns it off,
    // to time the pass the straightforward way (bench/straightforward_check.cpp).
    void SetReuseStatements(bool reuse) override;
    bool OnServer() const override { return false; }
    std::vector<std::string> TableNames() override;

    // Replaces kBusyTimeoutMs on this connection; only tests that hold a lock on purpose
    // shorten it.
    void SetBusyTimeout(int milliseconds);

    // The library's connection, for what this class does not wrap (a test's authorizer).
    sqlite3* Handle() const { return db_.get(); }

private:
    struct StmtDeleter {
        void operator()(sqlite3_stmt* s) const;
    };
    using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    class Lease;
    // The file's words of a statement; raises for one written for a server only.
    std::string_view FileText(const Statement& statement) const;
    Lease Acquire(std::string_view sql);
    void Bind(sqlite3_stmt* stmt, const SqlParams& params, std::string_view sql);
    bool StepQuery(sqlite3_stmt* stmt, std::string_view sql);
    // A query run to its end in the batch read, `row` handed the statement at every row.
    template <class Row> void EachRow(const Statement& statement, const SqlParams& params, Row row);
    [[noreturn]] void Fail(const char* context, std::string_view sql) const;
    std::string Reason() const;
    void EnsureBatchRead();
    void EndBatchRead();

    // Declared before the statements, so that they are finalized before the connection closes.
    std::unique_ptr<sqlite3, Closer> db_;
    std::string path_;
    bool inTransaction_ = false;
    bool reuse_ = true;
    bool batch_ = false;     // a read batch is on
    bool batchRead_ = false; // its read transaction is open
    // Looked up by the caller's text without building a string: lookups run by the million.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, StmtPtr, TextHash, std::equal_to<>> cache_;
};
