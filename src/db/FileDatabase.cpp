/*
 * Runs statements on one SQLite connection and turns their rows and failures into the program's
 * own types. A statement passes through FileText for its words, Acquire for its prepared form,
 * Bind for its values, and then the steps; the queries share EachRow and differ in what they do
 * with a row. Two kinds of transaction use the connection: the one BeginTransaction opens, marked
 * by inTransaction_, and a batch's read snapshot, marked by batchRead_, which ExecSQL ends and a
 * later query of the batch reopens. Failure texts come from the connection, so they are collected
 * before another library call can change them.
 */
#include "FileDatabase.h"

#include <sqlite3.h>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "DatabaseError.h"
#include "Statements.h"

namespace {

// A null name becomes "". Only a to z are changed, so the bytes of a UTF-8 name outside ASCII stay
// as they are.
std::string UpperAscii(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Exact, case-sensitive comparison: a lower-case "integer" declaration reads as text.
ResultTable::ColumnType TypeOfDeclaration(const char* decl) {
    using T = ResultTable::ColumnType;
    const std::string_view d(decl);
    if (d == "INTEGER" || d == "BOOLEAN")
        return T::Integer;
    if (d == "NUMERIC" || d == "FLOAT" || d == "DOUBLE" || d == "REAL")
        return T::Real;
    if (d == "BLOB")
        return T::Blob;
    // Any other declaration lands here, including ones with a length such as "VARCHAR(10)".
    return T::Text;
}

// Serves result columns without a declaration, such as COUNT(*), whose type can only be taken from
// a value.
ResultTable::ColumnType TypeOfValue(int sqliteType) {
    using T = ResultTable::ColumnType;
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return T::Integer;
    case SQLITE_FLOAT:
        return T::Real;
    case SQLITE_BLOB:
        return T::Blob;
    case SQLITE_NULL:
        return T::Null;
    default:
        return T::Text;
    }
}

std::optional<ResultTable::Value> Fetch(sqlite3_stmt* stmt, int column,
                                        ResultTable::ColumnType type) {
    using T = ResultTable::ColumnType;
    // NULL is caught before the conversions, since sqlite3_column_int64 would turn it into 0. The
    // stored type also has to be asked first: after a conversion SQLite no longer defines what
    // sqlite3_column_type answers.
    if (type == T::Null || sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    switch (type) {
    case T::Integer:
        return ResultTable::Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, column)));
    case T::Real:
        return ResultTable::Value(sqlite3_column_double(stmt, column));
    case T::Blob: {
        const void* data = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        std::string bytes;
        // SQLite gives a null pointer for a blob of no bytes; it stays an empty Blob, distinct
        // from the none that stands for NULL.
        if (data != nullptr && size > 0)
            bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
        return ResultTable::Value(ResultTable::Blob{std::move(bytes)});
    }
    default: {
        // Kept with its length; FieldAsString shows it up to its first zero byte.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // Asked after sqlite3_column_text, which may convert the value: the size is then that of
        // the UTF-8 text just returned.
        const int size = sqlite3_column_bytes(stmt, column);
        return ResultTable::Value(text ? std::string(text, static_cast<std::size_t>(size))
                                       : std::string());
    }
    }
}

// A column's text with its length; none for NULL.
std::optional<std::string_view> TextAt(sqlite3_stmt* stmt, int column) {
    // A number is converted, so 42 reads as "42". The view points into the statement's memory and
    // ends with the next step or reset; whoever keeps the text must copy it.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text)
        return std::nullopt;
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Read when a connection is constructed, so a change reaches only the connections opened after it.
int g_defaultBusyTimeoutMs = kBusyTimeoutMs;

} // namespace

int DefaultBusyTimeoutMs() { return g_defaultBusyTimeoutMs; }

void SetDefaultBusyTimeoutMs(int milliseconds) { g_defaultBusyTimeoutMs = milliseconds; }

bool DatabaseError::InUse() const {
    // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xFF gives 5, SQLITE_BUSY. A code of 0 is never in use.
    const int primary = code_ & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void FileDatabase::StmtDeleter::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

void FileDatabase::Closer::operator()(sqlite3* db) const {
    // The _v2 close waits for statements still alive instead of failing; closing undoes an
    // uncommitted transaction.
    sqlite3_close_v2(db);
}

// A statement for one use. On leaving, whether by return or by exception, the statement is
// reset and unbound (so it holds no lock and no caller's data) and, when not cached, finalized.
class FileDatabase::Lease {
public:
    // For a cached statement owned is null and the cache remains the owner; otherwise both
    // arguments name the same statement and the lease finalizes it.
    Lease(sqlite3_stmt* stmt, StmtPtr owned) : stmt_(stmt), owned_(std::move(owned)) {}
    // This body runs before owned_ is destroyed, so the reset and the unbinding still reach a live
    // statement.
    ~Lease() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
    StmtPtr owned_;
};

FileDatabase::FileDatabase(const std::string& utf8Path) : path_(utf8Path) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(utf8Path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Taken over before rc is looked at, because SQLite usually hands out a connection even when
    // opening fails, and that one must be closed too.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        // Copied into a string while the connection lives; the reset on the next line frees the
        // library's own text.
        const std::string reason = db_ ? sqlite3_errmsg(db_.get()) : "unknown error";
        db_.reset();
        throw DatabaseError("Failed to open database \"" + utf8Path + "\" : " + reason, utf8Path,
                            rc);
    }
    SetBusyTimeout(DefaultBusyTimeoutMs());
    // Members are destroyed when the constructor throws, so a failing pragma closes the
    // connection and finalizes its statements by itself.
    ExecSQL(statements::kSynchronousNormal);
    ExecSQL(statements::kTempStoreMemory);
}

std::string FileDatabase::Reason() const {
    // After a step that delivered a row the library's code is SQLITE_ROW, and its message may
    // still be the text of an earlier, unrelated failure; neither is an error report.
    const int code = sqlite3_errcode(db_.get());
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return "No message";
    return sqlite3_errmsg(db_.get());
}

std::string_view FileDatabase::FileText(const Statement& statement) const {
    // An empty text is the file's own (it fails as a statement that prepares to nothing).
    if (statement.File().empty() && !statement.Server().empty())
        throw DatabaseError(StatementMessage("Error executing SQL", statement.Shown(),
                                             "the statement is written for a server only"),
                            path_);
    return statement.File();
}

// ExecSQL and EachRow call this with their lease still alive, so message and code are read before
// the lease resets the statement. The connection must be open.
void FileDatabase::Fail(const char* context, std::string_view sql) const {
    throw DatabaseError(StatementMessage(context, sql, Reason()), path_,
                        sqlite3_extended_errcode(db_.get()));
}

FileDatabase::Lease FileDatabase::Acquire(std::string_view sql) {
    if (!db_)
        throw DatabaseError(StatementMessage("Error executing SQL", sql, "Database is not open"),
                            path_);
    if (reuse_) {
        // The key is the exact text: two spellings of one query are prepared and kept separately.
        if (auto it = cache_.find(sql); it != cache_.end())
            return Lease(it->second.get(), nullptr);
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(raw);
        Fail("Error executing SQL", sql);
    }
    // Preparing succeeded but gave no statement, which happens for an empty text or one holding
    // only a comment.
    if (raw == nullptr)
        Fail("Could not prepare SQL statement", sql);
    if (!reuse_)
        return Lease(raw, StmtPtr(raw));
    // Later leases for this text share this one statement. A row callback therefore must not run
    // the same text on this object, as the inner lease's reset would rewind the outer query.
    const auto it = cache_.emplace(std::string(sql), StmtPtr(raw)).first;
    return Lease(it->second.get(), nullptr);
}

void FileDatabase::Bind(sqlite3_stmt* stmt, const SqlParams& params, std::string_view sql) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite counts parameters from 1, so params[0] goes to index 1. A value beyond the
        // statement's last parameter fails with a range error; a parameter left without a value
        // reads as NULL, since the previous lease cleared its bindings.
        const int index = static_cast<int>(i) + 1;
        const SqlParam::Value& value = params[i].value();
        int rc;
        if (const auto* text = std::get_if<std::string>(&value))
            // The parameters outlive the statement's use: the lease unbinds before returning.
            rc = sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()),
                                   SQLITE_STATIC);
        else if (const auto* view = std::get_if<std::string_view>(&value))
            // An empty view may point nowhere, and a null pointer would bind NULL.
            rc = sqlite3_bind_text(stmt, index, view->empty() ? "" : view->data(),
                                   static_cast<int>(view->size()), SQLITE_STATIC);
        else if (const auto* number = std::get_if<std::int64_t>(&value))
            rc = sqlite3_bind_int64(stmt, index, *number);
        else if (const auto* blob = std::get_if<SqlParam::BlobBytes>(&value))
            rc = sqlite3_bind_blob(stmt, index, blob->bytes.data(),
                                   static_cast<int>(blob->bytes.size()), SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(stmt, index);
        if (rc != SQLITE_OK)
            Fail("Error executing SQL", sql);
    }
}

void FileDatabase::ExecSQL(const Statement& statement, const SqlParams& params) {
    const std::string_view sql = FileText(statement);
    // A batch's snapshot is ended before the statement runs. Inside it a write would stay
    // uncommitted until the batch ended, and a BEGIN would be refused as nested.
    EndBatchRead();
    Lease lease = Acquire(sql);
    Bind(lease.get(), params, sql);
    // A statement that delivers a row counts as failed too: the step answers SQLITE_ROW, for which
    // Reason() gives "No message".
    if (sqlite3_step(lease.get()) != SQLITE_DONE)
        Fail("Error executing SQL statement", sql);
}

template <class Row>
void FileDatabase::EachRow(const Statement& statement, const SqlParams& params, Row row) {
    const std::string_view sql = FileText(statement);
    EnsureBatchRead();
    Lease lease = Acquire(sql);
    Bind(lease.get(), params, sql);
    // Steps to the end even when the callback needs no more rows, so that a failure on a late row
    // is raised whichever query method was called.
    while (StepQuery(lease.get(), sql))
        row(lease.get());
}

ResultTable FileDatabase::GetTable(const Statement& statement, const SqlParams& params) {
    std::vector<std::string> names;
    std::vector<ResultTable::ColumnType> types;
    std::vector<ResultTable::Row> rows;
    EachRow(statement, params, [&](sqlite3_stmt* stmt) {
        const int columns = sqlite3_column_count(stmt);
        // Names and types are set once, at the first row, because an undeclared column has no type
        // before a value is there. A query without rows therefore gives a table without columns.
        if (rows.empty()) {
            for (int c = 0; c < columns; ++c) {
                names.push_back(UpperAscii(sqlite3_column_name(stmt, c)));
                const char* decl = sqlite3_column_decltype(stmt, c);
                types.push_back(decl ? TypeOfDeclaration(decl)
                                     : TypeOfValue(sqlite3_column_type(stmt, c)));
            }
        }
        ResultTable::Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(Fetch(stmt, c, types[static_cast<std::size_t>(c)]));
        rows.push_back(std::move(row));
    });
    return ResultTable(std::move(names), std::move(types), std::move(rows));
}

std::optional<std::string> FileDatabase::FirstField(const Statement& statement,
                                                    const SqlParams& params) {
    std::optional<std::string> first;
    EachRow(statement, params, [&](sqlite3_stmt* stmt) {
        // Later rows are stepped over but not read; only the first one counts.
        if (first || sqlite3_column_count(stmt) == 0)
            return;
        const char* decl = sqlite3_column_decltype(stmt, 0);
        const ResultTable::ColumnType type =
            decl ? TypeOfDeclaration(decl) : TypeOfValue(sqlite3_column_type(stmt, 0));
        first = ResultTable::AsString(Fetch(stmt, 0, type), type);
    });
    return first;
}

bool FileDatabase::HasRow(const Statement& statement, const SqlParams& params) {
    bool any = false;
    EachRow(statement, params, [&](sqlite3_stmt*) { any = true; });
    return any;
}

void FileDatabase::ForEachText(const Statement& statement,
                               const std::function<void(std::string_view)>& each,
                               const SqlParams& params) {
    EachRow(statement, params, [&](sqlite3_stmt* stmt) {
        // The view is good only during this call.
        if (const auto text = TextAt(stmt, 0))
            each(*text);
    });
}

void FileDatabase::ForEachNumberedText(
    const Statement& statement, const std::function<void(std::int64_t, std::string_view)>& each,
    const SqlParams& params) {
    EachRow(statement, params, [&](sqlite3_stmt* stmt) {
        if (const auto text = TextAt(stmt, 1))
            each(sqlite3_column_int64(stmt, 0), *text);
    });
}

bool FileDatabase::StepQuery(sqlite3_stmt* stmt, std::string_view sql) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return false;
    // Busy has fixed words of its own, and its code is passed on so that InUse() answers true for
    // it.
    if (rc == SQLITE_BUSY)
        throw DatabaseError(
            StatementMessage("Could not prepare SQL statement", sql, "SQLite is Busy"), path_,
            SQLITE_BUSY);
    if (rc != SQLITE_ROW)
        Fail("Could not retrieve data", sql);
    return true;
}

void FileDatabase::BeginTransaction() {
    if (inTransaction_)
        throw DatabaseError("Transaction already open", path_);
    ExecSQL(statements::kBegin);
    // Set only after BEGIN succeeded: when the file is locked the flag stays clear and the caller
    // can simply try again.
    inTransaction_ = true;
}

void FileDatabase::Commit() {
    ExecSQL(statements::kCommit);
    // Not reached when COMMIT fails, so the caller can still commit again or roll back.
    inTransaction_ = false;
}

void FileDatabase::Rollback() {
    if (!inTransaction_)
        return; // only what this object began is undone, never a read batch's snapshot
    // Cleared before ROLLBACK runs, so that it is clear even if that statement throws.
    inTransaction_ = false;
    // Some errors end the transaction inside the library; a ROLLBACK then would only fail with
    // "no transaction is active".
    if (db_ && sqlite3_get_autocommit(db_.get()) == 0)
        ExecSQL(statements::kRollback);
}

void FileDatabase::EnsureBatchRead() {
    // Opens a snapshot only inside a batch, when none is open and no other transaction runs; a
    // non-zero autocommit means there is none. If the BEGIN fails, batchRead_ stays false and the
    // query simply runs on its own.
    if (!batch_ || batchRead_ || inTransaction_ || !db_ || !sqlite3_get_autocommit(db_.get()))
        return;
    // A deferred BEGIN takes no lock yet; the query right after it takes the read lock.
    batchRead_ = sqlite3_exec(db_.get(), "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Leaves batch_ set. In the order query, write, query, the first query begins a snapshot, the
// write ends it, and the last begins a new one that sees the write.
void FileDatabase::EndBatchRead() {
    if (!batchRead_)
        return;
    batchRead_ = false;
    // An error may already have ended the transaction; a read-only one has nothing to keep.
    if (db_ && sqlite3_get_autocommit(db_.get()) == 0 &&
        sqlite3_exec(db_.get(), "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

void FileDatabase::EndReadBatch() {
    // The snapshot ends before batch_ clears; from then on each query stands alone again.
    EndBatchRead();
    batch_ = false;
}

void FileDatabase::Close() {
    if (!db_)
        return;
    EndReadBatch();
    // Held back so that a failing rollback cannot keep the connection open: the cache and the
    // connection are released first, then the failure is raised.
    std::exception_ptr rollbackFailure;
    try {
        Rollback();
    } catch (...) {
        rollbackFailure = std::current_exception();
    }
    // Cached statements go before the connection, since the _v2 close would otherwise keep it
    // alive until the last of them was finalized.
    cache_.clear();
    db_.reset();
    if (rollbackFailure)
        std::rethrow_exception(rollbackFailure);
}

void FileDatabase::SetBusyTimeout(int milliseconds) {
    if (db_)
        sqlite3_busy_timeout(db_.get(), milliseconds);
}

std::vector<std::string> FileDatabase::TableNames() {
    std::vector<std::string> names;
    ForEachText("SELECT name FROM sqlite_master WHERE type = 'table';",
                [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

unsigned FileDatabase::DataVersion() const {
    // Stays 0 when the connection is closed. The number has meaning only when compared with an
    // earlier one from this same connection.
    unsigned version = 0;
    if (db_)
        sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

void FileDatabase::SetReuseStatements(bool reuse) {
    reuse_ = reuse;
    // This finalizes the cached statements, so it must not be called from a row callback, whose
    // lease may still be using one.
    if (!reuse)
        cache_.clear();
}
