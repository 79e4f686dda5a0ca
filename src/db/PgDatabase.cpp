#include "PgDatabase.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <variant>

#include "DatabaseError.h"
#include "Statements.h"
#include "common/ByteText.h"

namespace {

// The server's type numbers (pg_type) of what the program's tables and queries give.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : between) + p;
    return out;
}

ResultTable::ColumnType TypeOf(Oid type) {
    using T = ResultTable::ColumnType;
    switch (type) {
    case kBool:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
    case kNumeric:
        return T::Integer;
    case kFloat4:
    case kFloat8:
        return T::Real;
    case kBytea:
        return T::Blob;
    default:
        return T::Text;
    }
}

std::optional<ResultTable::Value> Fetch(const PGresult* r, int row, int column,
                                        ResultTable::ColumnType type) {
    using T = ResultTable::ColumnType;
    if (type == T::Null || PQgetisnull(r, row, column))
        return std::nullopt;
    const char* text = PQgetvalue(r, row, column);
    const auto size = static_cast<std::size_t>(PQgetlength(r, row, column));
    switch (type) {
    case T::Integer: {
        if (PQftype(r, column) == kBool)
            return ResultTable::Value(std::int64_t{text[0] == 't' ? 1 : 0});
        // A sum of integers comes as a numeric; one with a fraction reads as a real.
        char* end = nullptr;
        const long long v = std::strtoll(text, &end, 10);
        if (end && *end == '\0')
            return ResultTable::Value(static_cast<std::int64_t>(v));
        return ResultTable::Value(std::strtod(text, nullptr));
    }
    case T::Real:
        return ResultTable::Value(std::strtod(text, nullptr));
    case T::Blob: {
        std::size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        std::string out(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
        PQfreemem(bytes);
        return ResultTable::Value(ResultTable::Blob{std::move(out)});
    }
    default:
        return ResultTable::Value(std::string(text, size));
    }
}

} // namespace

// One use of the connection: it is there (made again when it was lost outside a transaction),
// and it is not answering another question already, as it would be for a statement started
// while the hook lets the window work.
class PgDatabase::Asking {
public:
    Asking(PgDatabase& db, const char* context, std::string_view shown) : db_(db) {
        if (!db.open_)
            throw DatabaseError(StatementMessage(context, shown, "Database is not open"),
                                db.connection_.Display());
        if (db.asking_)
            throw DatabaseError(
                StatementMessage(context, shown, "the connection is waiting for another answer"),
                db.connection_.Display());
        if (!db.connection_.Up()) {
            // Inside a transaction the loss is the transaction's failure, and the caller's
            // rollback ends it; outside one, the window goes on once the server is back.
            if (db.inTransaction_)
                throw DatabaseError(
                    StatementMessage(context, shown,
                                     "the connection to the server was lost in the transaction"),
                    db.connection_.Display(), 0, true);
            db.connection_.Connect();
        }
        db.asking_ = true;
    }
    ~Asking() { db_.asking_ = false; }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

private:
    PgDatabase& db_;
};

PgDatabase::PgDatabase(const std::string& address, const std::vector<TableSchema>& tables)
    : connection_(address), tables_(::TableNames(tables)) {
    connection_.Connect();
    open_ = true;
}

PgDatabase::~PgDatabase() = default;

bool PgDatabase::Retriable(Statement::Kind kind) const {
    // A connection found lost by a read, or by the begin of a transaction, outside any
    // transaction: nothing was done, and asking again on a new one is safe. A write is never
    // sent twice: the server may have done it before the connection went.
    return !inTransaction_ && !connection_.Up() &&
           (kind == Statement::Read || kind == Statement::Begin);
}

namespace {

// A failure quotes what the server was sent; a statement with no server form quotes its own.
std::string_view Sent(const Statement& sql) {
    return sql.Server().empty() ? sql.Shown() : sql.Server();
}

} // namespace

PgResult PgDatabase::Plain(const std::string& sql, const char* context, const Question& question) {
    PgResult r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Asking asking(*this, context, question.shown);
        r = connection_.Ask([&] { return PQsendQuery(connection_.get(), sql.c_str()); }, question);
        if (PgConnection::Succeeded(r.get()) || !Retriable(question.kind))
            break;
    }
    if (!PgConnection::Succeeded(r.get()))
        connection_.Fail(context, question.shown, r.get());
    return r;
}

PgResult PgDatabase::Plain(const Statement& sql, const char* context) {
    return Plain(std::string(sql.Server()), context, {Sent(sql), sql.WhatItDoes()});
}

const std::string* PgDatabase::Prepared(const Statement& sql, PgResult& failure) {
    const std::string_view text = ServerText(sql);
    if (!reuse_)
        return nullptr;
    return connection_.Prepared(text, {Sent(sql), sql.WhatItDoes()}, failure);
}

std::string_view PgDatabase::ServerText(const Statement& sql) const {
    if (sql.Server().empty())
        throw DatabaseError(StatementMessage("Error executing SQL", sql.Shown(),
                                             "the statement has no form for a server"),
                            connection_.Display());
    return sql.Server();
}

PgDatabase::Bound PgDatabase::Bind(std::string_view sql, const SqlParams& params) const {
    const std::size_t n = params.size();
    Bound b;
    b.texts.resize(n);
    b.values.assign(n, nullptr);
    b.lengths.assign(n, 0);
    b.formats.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const SqlParam::Value& v = params[i].value();
        std::string_view text;
        bool isText = false;
        if (const auto* s = std::get_if<std::string>(&v)) {
            text = *s;
            isText = true;
        } else if (const auto* view = std::get_if<std::string_view>(&v)) {
            text = *view;
            isText = true;
        } else if (const auto* number = std::get_if<std::int64_t>(&v)) {
            b.texts[i] = std::to_string(*number);
        } else if (const auto* blob = std::get_if<SqlParam::BlobBytes>(&v)) {
            b.texts[i] = blob->bytes;
            b.formats[i] = 1;
            b.lengths[i] = static_cast<int>(blob->bytes.size());
        } else {
            continue; // NULL
        }
        if (isText) {
            if (text.find('\0') != std::string_view::npos)
                throw DatabaseError(
                    StatementMessage("Error executing SQL", sql,
                                     "a text holds a zero byte, which the server cannot store"),
                    connection_.Display());
            b.texts[i] = std::string(text);
        }
        b.values[i] = b.texts[i].c_str();
    }
    return b;
}

void PgDatabase::ExecEach(const Statement& sql, const std::function<bool(SqlParams&)>& next) {
    if (!open_ || !reuse_ || !inTransaction_) {
        // Outside a transaction a lost answer could not be told from a lost statement.
        Database::ExecEach(sql, next);
        return;
    }
    Pipeline(sql, next, "Error executing SQL statement",
             [](const pg_result* r) { return PQresultStatus(r) == PGRES_COMMAND_OK; });
}

void PgDatabase::QueryEach(const Statement& sql, const std::function<bool(SqlParams&)>& next,
                           const std::function<void(ResultTable)>& each) {
    if (!open_ || !reuse_) {
        Database::QueryEach(sql, next, each);
        return;
    }
    Pipeline(sql, next, "Could not retrieve data", [&](const pg_result* r) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            return false;
        each(TableOf(r));
        return true;
    });
}

void PgDatabase::Pipeline(const Statement& statement, const std::function<bool(SqlParams&)>& next,
                          const char* context, const std::function<bool(const pg_result*)>& take) {
    const std::string_view sql = Sent(statement);
    const Question question{sql, statement.WhatItDoes()};
    const Asking asking(*this, context, sql);
    PgResult failure;
    const std::string* name = Prepared(statement, failure);
    if (!name)
        connection_.Fail("Error executing SQL", sql, failure.get());
    // Statements sent without waiting for each answer; the answers are read after every
    // thousand, so that neither side's buffers fill while the other waits. Each thousand is one
    // wait for the server.
    constexpr int kPerSync = 1000;
    if (PQenterPipelineMode(connection_.get()) != 1)
        connection_.Fail(context, sql, nullptr);
    const auto drain = [&] {
        return connection_.Sync(question, [&](PgResult r) {
            // After a failure only the failure is read: the rest was not run.
            if (!failure && PQresultStatus(r.get()) != PGRES_PIPELINE_ABORTED && !take(r.get()))
                failure = std::move(r);
        });
    };
    SqlParams params;
    bool sent = true;
    int pending = 0;
    try {
        while (sent && !failure && next(params)) {
            const Bound b = Bind(sql, params);
            sent = PQsendQueryPrepared(connection_.get(), name->c_str(),
                                       static_cast<int>(params.size()), b.values.data(),
                                       b.lengths.data(), b.formats.data(), 0) == 1;
            if (sent && ++pending == kPerSync) {
                sent = drain();
                pending = 0;
            }
        }
    } catch (...) {
        // What was sent is answered before the connection takes single statements again (the
        // rollback that follows); a connection given up on is gone already.
        if (connection_.Up() && drain())
            PQexitPipelineMode(connection_.get());
        throw;
    }
    if (sent && pending > 0)
        sent = drain();
    if (sent)
        PQexitPipelineMode(connection_.get());
    if (failure || !sent)
        connection_.Fail(context, sql, failure.get());
}

PgResult PgDatabase::Run(const Statement& statement, const SqlParams& params, const char* context) {
    const std::string_view sql = Sent(statement);
    const std::string_view text = ServerText(statement);
    const Bound bound = Bind(sql, params);
    const int n = static_cast<int>(params.size());
    const char* const* values = bound.values.data();
    const int* lengths = bound.lengths.data();
    const int* formats = bound.formats.data();
    PgResult r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Asking asking(*this, context, sql);
        const std::string* name = Prepared(statement, r);
        if (name || !reuse_)
            r = connection_.Ask(
                [&] {
                    return name ? PQsendQueryPrepared(connection_.get(), name->c_str(), n, values,
                                                      lengths, formats, 0)
                                : PQsendQueryParams(connection_.get(), std::string(text).c_str(), n,
                                                    nullptr, values, lengths, formats, 0);
                },
                {sql, statement.WhatItDoes()});
        if (PgConnection::Succeeded(r.get()) || !Retriable(statement.WhatItDoes()))
            break;
    }
    if (!PgConnection::Succeeded(r.get()))
        connection_.Fail(context, sql, r.get());
    return r;
}

void PgDatabase::ExecSQL(const Statement& sql, const SqlParams& params) {
    const PgResult r = Run(sql, params, "Error executing SQL statement");
    // A run completes without a row, as SQLite's step must.
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0)
        throw DatabaseError(
            StatementMessage("Error executing SQL statement", Sent(sql), "No message"),
            connection_.Display());
}

ResultTable PgDatabase::GetTable(const Statement& sql, const SqlParams& params) {
    return TableOf(Run(sql, params, "Could not retrieve data").get());
}

ResultTable PgDatabase::TableOf(const pg_result* r) {
    const int rows = PQntuples(r), columns = PQnfields(r);
    std::vector<std::string> names;
    std::vector<ResultTable::ColumnType> types;
    std::vector<ResultTable::Row> table;
    if (rows > 0) {
        for (int c = 0; c < columns; ++c) {
            std::string name = PQfname(r, c);
            for (char& ch : name)
                if (ch >= 'a' && ch <= 'z')
                    ch = static_cast<char>(ch - 'a' + 'A');
            names.push_back(name);
            // A computed column (one the server does not trace to a table's column) whose first
            // value is NULL holds nothing in any row, as a file's does.
            types.push_back(PQftable(r, c) == InvalidOid && PQgetisnull(r, 0, c)
                                ? ResultTable::ColumnType::Null
                                : TypeOf(PQftype(r, c)));
        }
    }
    for (int row = 0; row < rows; ++row) {
        ResultTable::Row values;
        for (int c = 0; c < columns; ++c)
            values.push_back(Fetch(r, row, c, types[static_cast<std::size_t>(c)]));
        table.push_back(std::move(values));
    }
    return ResultTable(std::move(names), std::move(types), std::move(table));
}

bool PgDatabase::HasRow(const Statement& sql, const SqlParams& params) {
    return PQntuples(Run(sql, params, "Could not retrieve data").get()) > 0;
}

std::optional<std::string> PgDatabase::FirstField(const Statement& sql, const SqlParams& params) {
    const PgResult r = Run(sql, params, "Could not retrieve data");
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return std::nullopt;
    const ResultTable::ColumnType type = TypeOf(PQftype(r.get(), 0));
    return ResultTable::AsString(Fetch(r.get(), 0, 0, type), type);
}

void PgDatabase::ForEachText(const Statement& sql,
                             const std::function<void(std::string_view)>& each,
                             const SqlParams& params) {
    const PgResult r = Run(sql, params, "Could not retrieve data");
    for (int row = 0; row < PQntuples(r.get()); ++row)
        if (!PQgetisnull(r.get(), row, 0))
            each(std::string_view(PQgetvalue(r.get(), row, 0),
                                  static_cast<std::size_t>(PQgetlength(r.get(), row, 0))));
}

void PgDatabase::ForEachNumberedText(
    const Statement& sql, const std::function<void(std::int64_t, std::string_view)>& each,
    const SqlParams& params) {
    const PgResult r = Run(sql, params, "Could not retrieve data");
    for (int row = 0; row < PQntuples(r.get()); ++row)
        if (!PQgetisnull(r.get(), row, 1))
            each(std::strtoll(PQgetvalue(r.get(), row, 0), nullptr, 10),
                 std::string_view(PQgetvalue(r.get(), row, 1),
                                  static_cast<std::size_t>(PQgetlength(r.get(), row, 1))));
}

void PgDatabase::BeginTransaction() {
    if (inTransaction_)
        throw DatabaseError("Transaction already open", connection_.Display());
    Plain(statements::kBegin, "Error executing SQL statement");
    try {
        // Once begun, a lost connection takes the transaction with it: the lock is not asked
        // again on a new one.
        if (!tables_.empty()) {
            const std::string lock =
                "LOCK TABLE " + Joined(tables_, ", ") + " IN SHARE ROW EXCLUSIVE MODE";
            Plain(lock, "Error executing SQL statement", {lock, Statement::Write});
        }
    } catch (const DatabaseError& e) {
        if (connection_.Up()) {
            try {
                Plain(statements::kRollback, "Error executing SQL statement");
            } catch (const std::exception&) {
                // The lock's failure is the one to say.
            }
        }
        // Who holds the lock is what the clerk can act on: that terminal may be one left in
        // the middle of a write.
        if (e.InUse())
            if (const std::string holders = LockHolders(); !holders.empty())
                throw DatabaseError(std::string(e.what()) + "; the tables are locked by " + holders,
                                    e.file(), e.code());
        throw;
    }
    inTransaction_ = true;
}

std::string PgDatabase::LockHolders() {
    std::string names;
    for (const std::string& t : tables_)
        names += std::string(names.empty() ? "'" : ", '") + AsciiLower(t) + "'";
    try {
        const PgResult r = Plain(
            "SELECT DISTINCT a.application_name, host(a.client_addr) FROM pg_locks l JOIN "
            "pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'relation' AND l.granted AND "
            "l.pid <> pg_backend_pid() AND l.mode NOT IN ('AccessShareLock', 'RowShareLock') AND "
            "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
            "l.relation IN (SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = "
            "c.relnamespace WHERE n.nspname = current_schema() AND c.relname IN (" +
                names + ")) ORDER BY 1, 2",
            "Could not retrieve data", {"the holders of the lock", Statement::Read});
        std::string holders;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            const std::string name = PQgetvalue(r.get(), row, 0);
            std::string holder = name.empty() ? "a session without a name" : name;
            if (!PQgetisnull(r.get(), row, 1))
                holder += " (" + std::string(PQgetvalue(r.get(), row, 1)) + ")";
            holders += (holders.empty() ? "" : ", ") + holder;
        }
        return holders;
    } catch (const DatabaseError&) {
        return {}; // the lock's failure is said without them
    }
}

void PgDatabase::Commit() {
    const PgResult r = Plain(statements::kCommit, "Error executing SQL statement");
    inTransaction_ = false;
    // A transaction in which a statement failed ends rolled back, whatever COMMIT says.
    if (std::string_view(PQcmdStatus(r.get())) == "ROLLBACK")
        throw DatabaseError(StatementMessage("Error executing SQL statement",
                                             statements::kCommit.Server(),
                                             "the transaction had failed and was rolled back"),
                            connection_.Display());
}

void PgDatabase::Rollback() {
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // A connection lost, given up on or to a server that just did not answer takes its
    // transaction with it: the server rolls it back once it notices, and nothing is waited for.
    if (!connection_.Up() || connection_.Silent()) {
        connection_.Drop();
        return;
    }
    Plain(statements::kRollback, "Error executing SQL statement");
}

void PgDatabase::Close() {
    std::exception_ptr failure;
    if (inTransaction_) {
        try {
            Rollback();
        } catch (const DatabaseError&) {
            failure = std::current_exception();
        }
    }
    connection_.Drop();
    open_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<std::string> PgDatabase::TableNames() {
    const PgResult r = Plain("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()",
                             "Could not retrieve data", {"the server's tables", Statement::Read});
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        names.emplace_back(PQgetvalue(r.get(), row, 0));
    return names;
}

std::vector<std::string> PgDatabase::ColumnNames(const std::string& table) {
    const PgResult r = Run(Statement({},
                                     "SELECT column_name FROM information_schema.columns WHERE "
                                     "table_schema = current_schema() AND table_name = lower($1) "
                                     "ORDER BY ordinal_position",
                                     Statement::Read),
                           {SqlParam::Text(table)}, "Could not retrieve data");
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        names.emplace_back(PQgetvalue(r.get(), row, 0));
    return names;
}

void PgDatabase::ExecServerSQL(const std::string& sql, Statement::Kind kind) {
    Plain(sql, "Error executing SQL statement", {sql, kind});
}
