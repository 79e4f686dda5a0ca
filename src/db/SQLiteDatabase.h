#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "SQLiteTable.h"
#include "SqlParam.h"

struct sqlite3;
struct sqlite3_stmt;

// One connection to an SQLite file. Statements are prepared once per text and reused (reset
// and unbound before a result is handed out); every failure raises ESQLiteException whose
// message names the statement text exactly as it was handed in.
class TSQLiteDatabase {
public:
    // Opens (creating an empty file when missing) and runs "PRAGMA SYNCHRONOUS=NORMAL;" and
    // "PRAGMA temp_store = MEMORY;". Raises "Failed to open database "<path>" : <reason>".
    explicit TSQLiteDatabase(const std::string& utf8Path);
    ~TSQLiteDatabase(); // closes like Close(), never throws
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase(TSQLiteDatabase&&) noexcept;
    TSQLiteDatabase& operator=(TSQLiteDatabase&&) noexcept;

    // Run: one step that must complete without a row.
    void ExecSQL(std::string_view sql, const SqlParams& params = {});
    // Query: every row copied into the result.
    TSQLiteTable GetTable(std::string_view sql, const SqlParams& params = {});
    // A query whose only answer is whether it gives a row: the same steps and failures as
    // GetTable, without copying any value.
    bool HasRow(std::string_view sql, const SqlParams& params = {});

    // Raises "Transaction already open" when this object has begun one and not committed it.
    void BeginTransaction();
    // The flag clears only when COMMIT succeeds.
    void Commit();
    // Undoes the open transaction and clears the flag; a failure that left a transaction open
    // must not block every later begin on this connection.
    void Rollback();
    bool IsTransactionOpen() const { return inTransaction_; }

    // Rolls back when the flag is set, then closes. The connection is closed even when the
    // rollback fails; that failure is raised afterwards.
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    const std::string& Path() const { return path_; }

    // Between these two calls the queries share one read transaction, taken at the first query
    // and given back before any write or begin, so a whole pass of lookups does not lock and
    // unlock the file for every single one. Writes keep their own transactions.
    void BeginReadBatch() { batch_ = true; }
    void EndReadBatch();

    // Off: every statement is prepared and finalized per call (the reference behaviour that
    // the benchmark compares against).
    void SetReuseStatements(bool reuse);

private:
    struct StmtDeleter {
        void operator()(sqlite3_stmt* s) const;
    };
    using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

    class Lease;
    Lease Acquire(std::string_view sql);
    void Bind(sqlite3_stmt* stmt, const SqlParams& params, std::string_view sql);
    bool StepQuery(sqlite3_stmt* stmt, std::string_view sql);
    [[noreturn]] void Fail(const char* context, std::string_view sql) const;
    std::string Reason() const;
    void FinalizeAll();
    void EnsureBatchRead();
    void EndBatchRead();

    sqlite3* db_ = nullptr;
    std::string path_;
    bool inTransaction_ = false;
    bool reuse_ = true;
    bool batch_ = false;     // a read batch is on
    bool batchRead_ = false; // its read transaction is open
    // Looked up by the caller's text without building a string: lookups run by the million.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, StmtPtr, TextHash, std::equal_to<>> cache_;
};
