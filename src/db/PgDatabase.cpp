#include "PgDatabase.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <variant>

#include "DatabaseError.h"
#include "FileDatabase.h"
#include "ServerWait.h"
#include "Statements.h"
#include "common/ByteText.h"

namespace {

// The server's type numbers (pg_type) of what the program's tables and queries give.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

bool StartsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && EqualsIgnoringAsciiCase(text.substr(0, word.size()), word);
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : between) + p;
    return out;
}

std::string TrimmedMessage(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? "No message" : s;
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

// Answers of a server that mean the same as SQLite's busy: a lock not had in time, a deadlock,
// a write that met another's.
bool LockAnswer(std::string_view state) {
    return state == "55P03" || state == "40P01" || state == "40001";
}

} // namespace

std::string ServerDisplayName(const std::string& address) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        // libpq's reason may quote the address, password and all: it is not repeated.
        throw DatabaseError("The server address is not a PostgreSQL connection address "
                            "(postgresql://user@host:port/database)");
    }
    std::string user, host, port, dbname;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const std::string key = o->keyword, value = o->val ? o->val : "";
        if (key == "user")
            user = value;
        else if (key == "host" || (key == "hostaddr" && host.empty()))
            host = value;
        else if (key == "port")
            port = value;
        else if (key == "dbname")
            dbname = value;
    }
    PQconninfoFree(options);
    return "postgresql://" + (user.empty() ? "" : user + "@") +
           (host.empty() ? "localhost" : host) + (port.empty() ? "" : ":" + port) + "/" + dbname;
}

void PgDatabase::ResultDeleter::operator()(pg_result* r) const { PQclear(r); }

void PgDatabase::Closer::operator()(pg_conn* c) const { PQfinish(c); }

namespace {

using Clock = std::chrono::steady_clock;

// The servers of this process that did not answer within the bound, and when: asked again
// before as long has passed, each would make the run wait as long again.
std::mutex g_silentLock;
std::map<std::string, Clock::time_point> g_silentSince;

void NoteSilent(const std::string& server) {
    const std::lock_guard<std::mutex> lock(g_silentLock);
    g_silentSince[server] = Clock::now();
}

bool StillSilent(const std::string& server) {
    const std::lock_guard<std::mutex> lock(g_silentLock);
    const auto it = g_silentSince.find(server);
    return it != g_silentSince.end() && Clock::now() - it->second < ServerTimeout();
}

void Quiet(void*, const char*) {}

std::string Milliseconds(std::chrono::milliseconds ms) { return std::to_string(ms.count()); }

} // namespace

// One wait for the server: over once nothing came from it for the bound, or when the desktop
// program's hook gives it up.
class PgDatabase::Wait {
public:
    enum class Outcome { Ready, Silent, GivenUp };

    Wait() : bound_(ServerTimeout()), began_(Clock::now()), heard_(began_), told_(began_) {
        if (depth_++ == 0)
            hook_ = InstalledServerWaitHook();
    }
    ~Wait() {
        --depth_;
        if (reported_)
            hook_->Ended();
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    void Heard() { heard_ = Clock::now(); }

    // Until `socket` is ready for `events` (poll's answer in `ready`).
    Outcome For(int socket, short events, short& ready) {
        using std::chrono::milliseconds;
        if (socket < 0) {
            ready = POLLERR; // libpq says what became of it
            return Outcome::Ready;
        }
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (hook_ && now - told_ >= kHookEvery) {
                told_ = now;
                reported_ = true;
                if (!hook_->Waiting(std::chrono::duration_cast<milliseconds>(now - began_)))
                    return Outcome::GivenUp;
            }
            const Clock::duration left = heard_ + bound_ - Clock::now();
            if (left <= Clock::duration::zero())
                return Outcome::Silent;
            Clock::duration slice = hook_ ? std::min<Clock::duration>(left, kHookEvery) : left;
            pollfd p{socket, events, 0};
            const int n =
                poll(&p, 1, static_cast<int>(std::chrono::ceil<milliseconds>(slice).count()));
            if (n > 0 || (n < 0 && errno != EINTR)) {
                ready = n > 0 ? p.revents : static_cast<short>(POLLERR);
                return Outcome::Ready;
            }
        }
    }

private:
    static constexpr std::chrono::milliseconds kHookEvery{100};
    // A wait begun while the hook runs (a statement of what it lets happen) waits without it.
    static thread_local int depth_;

    std::chrono::milliseconds bound_;
    Clock::time_point began_, heard_, told_;
    ServerWaitHook* hook_ = nullptr;
    bool reported_ = false;
};

thread_local int PgDatabase::Wait::depth_ = 0;

// One use of the connection: it is there (made again when it was lost outside a transaction),
// and it is not answering another question already, as it would be for a statement started
// while the hook lets the window work.
class PgDatabase::Asking {
public:
    Asking(PgDatabase& db, const char* context, std::string_view shown) : db_(db) {
        if (!db.open_)
            throw DatabaseError(StatementMessage(context, shown, "Database is not open"),
                                db.display_);
        if (db.asking_)
            throw DatabaseError(
                StatementMessage(context, shown, "the connection is waiting for another answer"),
                db.display_);
        if (!db.conn_ || PQstatus(db.conn_.get()) != CONNECTION_OK) {
            // Inside a transaction the loss is the transaction's failure, and the caller's
            // rollback ends it; outside one, the window goes on once the server is back.
            if (db.inTransaction_)
                throw DatabaseError(
                    StatementMessage(context, shown,
                                     "the connection to the server was lost in the transaction"),
                    db.display_, 0, true);
            db.Connect();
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
    : address_(address), display_(ServerDisplayName(address)), tables_(::TableNames(tables)) {
    Connect();
    open_ = true;
}

PgDatabase::~PgDatabase() = default;

void PgDatabase::Connect() {
    Drop();
    if (StillSilent(display_))
        Unanswered("");
    const std::chrono::milliseconds bound = ServerTimeout();
    const long long seconds = std::max<long long>(1, bound.count() / 1000);
    const std::string idle = std::to_string(seconds),
                      interval = std::to_string(std::max<long long>(1, seconds / 3)),
                      userTimeout = Milliseconds(2 * bound), name = ServerSessionName();
    // Before the address, so that what it says wins: how a link that died while idle is found
    // out (within about twice the bound, so that the bound itself speaks first). After it, so
    // that they win: the name the server lists this terminal by, and the encoding of the texts.
    const char* keys[] = {"keepalives",       "keepalives_idle",  "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "dbname",
                          "application_name", "client_encoding",  nullptr};
    const char* values[] = {
        "1",          idle.c_str(), interval.c_str(), "3", userTimeout.c_str(), address_.c_str(),
        name.c_str(), "UTF8",       nullptr};
    std::unique_ptr<pg_conn, Closer> made(PQconnectStartParams(keys, values, 1));
    const auto failed = [&] {
        const std::string reason =
            made ? TrimmedMessage(PQerrorMessage(made.get())) : "out of memory";
        throw DatabaseError("Failed to open database \"" + display_ + "\" : " + reason, display_, 0,
                            true);
    };
    if (!made || PQstatus(made.get()) == CONNECTION_BAD)
        failed();
    {
        Wait wait;
        PostgresPollingStatusType step = PGRES_POLLING_WRITING;
        while (step != PGRES_POLLING_OK) {
            if (step == PGRES_POLLING_FAILED)
                failed();
            short ready = 0;
            const Wait::Outcome outcome = wait.For(
                PQsocket(made.get()), step == PGRES_POLLING_READING ? POLLIN : POLLOUT, ready);
            if (outcome == Wait::Outcome::Silent)
                Unanswered("");
            if (outcome == Wait::Outcome::GivenUp)
                GaveUp("");
            step = PQconnectPoll(made.get());
            wait.Heard();
        }
    }
    PQsetNoticeProcessor(made.get(), Quiet, nullptr);
    // Names are sent as UTF-8 and compared byte by byte: another encoding would convert them on
    // the way in and give back something else.
    const char* encoding = PQparameterStatus(made.get(), "server_encoding");
    if (!encoding || std::string_view(encoding) != "UTF8")
        throw DatabaseError("The database of the server " + display_ + " is in the encoding " +
                                (encoding ? encoding : "(unknown)") +
                                ", not UTF8: make it with createdb --encoding UTF8 "
                                "--template template0",
                            display_);
    if (PQsetnonblocking(made.get(), 1) != 0)
        failed();
    conn_ = std::move(made);
    // The server ends what this terminal leaves behind: a statement that runs as long as the
    // terminal waits for it, a transaction it left open for twice that (a terminal gone in the
    // middle of a write would hold every other's writes until the server noticed). A lock not
    // had is said before either bound ends the wait, so that it is said as a lock.
    const std::string settings =
        "SET client_encoding = 'UTF8'; SET lock_timeout = " +
        std::to_string(std::min<long long>(DefaultBusyTimeoutMs(), bound.count() * 3 / 4)) +
        "; SET statement_timeout = " + Milliseconds(bound) +
        "; SET idle_in_transaction_session_timeout = " + Milliseconds(2 * bound);
    const Result r = Ask([&] { return PQsendQuery(conn_.get(), settings.c_str()); }, "SET");
    if (!Succeeded(r))
        Fail("Error executing SQL", "SET", r.get());
}

void PgDatabase::Drop() {
    conn_.reset();
    prepared_.clear();
}

void PgDatabase::Unanswered(std::string_view shown) {
    NoteSilent(display_);
    Drop();
    std::string message = "The server " + display_ + " does not answer (no answer within " +
                          ServerTimeoutText() + ")";
    if (shown == "COMMIT")
        message += ": whether the transaction was stored is not known";
    throw DatabaseError(message, display_, 0, true);
}

void PgDatabase::GaveUp(std::string_view shown) {
    Drop();
    std::string message = "Waiting for the server " + display_ + " was given up";
    if (shown == "COMMIT")
        message += ": whether the transaction was stored is not known";
    throw DatabaseError(message, display_, 0, false, true);
}

short PgDatabase::Await(Wait& wait, short events, std::string_view shown) {
    short ready = 0;
    switch (wait.For(PQsocket(conn_.get()), events, ready)) {
    case Wait::Outcome::Silent:
        Unanswered(shown);
    case Wait::Outcome::GivenUp:
        GaveUp(shown);
    case Wait::Outcome::Ready:
        break;
    }
    return ready;
}

bool PgDatabase::Flush(Wait& wait, std::string_view shown) {
    for (;;) {
        const int left = PQflush(conn_.get());
        if (left <= 0)
            return left == 0;
        // The server may be answering what it has while the rest waits to go.
        const short ready = Await(wait, POLLOUT | POLLIN, shown);
        if ((ready & POLLIN) && PQconsumeInput(conn_.get()) != 1)
            return false;
        wait.Heard();
    }
}

bool PgDatabase::Readable(Wait& wait, std::string_view shown) {
    while (PQisBusy(conn_.get())) {
        Await(wait, POLLIN, shown);
        if (PQconsumeInput(conn_.get()) != 1)
            return false;
        wait.Heard();
    }
    return true;
}

PgDatabase::Result PgDatabase::Ask(const std::function<int()>& send, std::string_view shown) {
    if (StillSilent(display_))
        Unanswered(shown);
    ++roundTrips_;
    Wait wait;
    if (send() != 1 || !Flush(wait, shown))
        return nullptr;
    Result kept;
    for (;;) {
        if (!Readable(wait, shown))
            return nullptr;
        Result r(PQgetResult(conn_.get()));
        if (!r)
            return kept;
        if (!kept || Succeeded(kept))
            kept = std::move(r);
    }
}

void PgDatabase::Fail(const char* context, std::string_view sql, const pg_result* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlstate = state ? state : "";
    std::string reason =
        TrimmedMessage(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (reason == "No message" && conn_)
        reason = TrimmedMessage(PQerrorMessage(conn_.get()));
    // A statement the server could not even read fails as one SQLite could not prepare.
    if (sqlstate.rfind("42", 0) == 0)
        context = "Error executing SQL";
    const bool lost = !conn_ || PQstatus(conn_.get()) != CONNECTION_OK ||
                      sqlstate.rfind("08", 0) == 0 || sqlstate.rfind("57P", 0) == 0;
    throw DatabaseError(StatementMessage(context, sql, reason), display_,
                        LockAnswer(sqlstate) ? 5 /* SQLITE_BUSY */ : 0, lost);
}

bool PgDatabase::Succeeded(const Result& r) {
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool PgDatabase::Retriable(std::string_view sql) const {
    // A connection found lost by a read, or by the begin of a transaction, outside any
    // transaction: nothing was done, and asking again on a new one is safe. A write is never
    // sent twice: the server may have done it before the connection went.
    return !inTransaction_ && (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) &&
           (StartsWithWord(sql, "SELECT") || sql == "BEGIN");
}

PgDatabase::Result PgDatabase::Plain(const std::string& sql, const char* context,
                                     std::string_view shown) {
    Result r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Asking asking(*this, context, shown);
        r = Ask([&] { return PQsendQuery(conn_.get(), sql.c_str()); }, shown);
        if (Succeeded(r) || !Retriable(sql))
            break;
    }
    if (!Succeeded(r))
        Fail(context, shown, r.get());
    return r;
}

const std::string* PgDatabase::Prepared(const Statement& sql, Result& failure) {
    const std::string_view text = ServerText(sql);
    if (!reuse_)
        return nullptr;
    auto it = prepared_.find(text);
    if (it == prepared_.end()) {
        const std::string name = "s" + std::to_string(++nextName_);
        const std::string statement(text);
        Result r = Ask(
            [&] { return PQsendPrepare(conn_.get(), name.c_str(), statement.c_str(), 0, nullptr); },
            text);
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            failure = std::move(r);
            return nullptr;
        }
        it = prepared_.emplace(statement, name).first;
    }
    return &it->second;
}

std::string_view PgDatabase::ServerText(const Statement& sql) const {
    if (sql.Server().empty())
        throw DatabaseError(StatementMessage("Error executing SQL", sql.Shown(),
                                             "the statement has no form for a server"),
                            display_);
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
                    display_);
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
    const std::string_view sql = statement.Server();
    const Asking asking(*this, context, sql);
    Result failure;
    const std::string* name = Prepared(statement, failure);
    if (!name)
        Fail("Error executing SQL", sql, failure.get());
    // Statements sent without waiting for each answer; the answers are read after every
    // thousand, so that neither side's buffers fill while the other waits. Each thousand is one
    // wait for the server.
    constexpr int kPerSync = 1000;
    if (PQenterPipelineMode(conn_.get()) != 1)
        Fail(context, sql, nullptr);
    const auto drain = [&] {
        ++roundTrips_;
        Wait wait;
        if (PQpipelineSync(conn_.get()) != 1 || !Flush(wait, sql))
            return false;
        for (;;) {
            if (!Readable(wait, sql))
                return false;
            Result r(PQgetResult(conn_.get()));
            if (!r) {
                if (PQstatus(conn_.get()) != CONNECTION_OK)
                    return false;
                continue; // the end of one statement's answers
            }
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_PIPELINE_SYNC)
                return true;
            // After a failure only the failure is read: the rest was not run.
            if (!failure && status != PGRES_PIPELINE_ABORTED && !take(r.get()))
                failure = std::move(r);
        }
    };
    SqlParams params;
    bool sent = true;
    int pending = 0;
    try {
        while (sent && !failure && next(params)) {
            const Bound b = Bind(sql, params);
            sent = PQsendQueryPrepared(conn_.get(), name->c_str(), static_cast<int>(params.size()),
                                       b.values.data(), b.lengths.data(), b.formats.data(), 0) == 1;
            if (sent && ++pending == kPerSync) {
                sent = drain();
                pending = 0;
            }
        }
    } catch (...) {
        // What was sent is answered before the connection takes single statements again (the
        // rollback that follows); a connection given up on is gone already.
        if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK && drain())
            PQexitPipelineMode(conn_.get());
        throw;
    }
    if (sent && pending > 0)
        sent = drain();
    if (sent)
        PQexitPipelineMode(conn_.get());
    if (failure || !sent)
        Fail(context, sql, failure.get());
}

PgDatabase::Result PgDatabase::Run(const Statement& statement, const SqlParams& params,
                                   const char* context) {
    const std::string_view sql = statement.Server();
    const std::string_view text = ServerText(statement);
    const Bound bound = Bind(sql, params);
    const int n = static_cast<int>(params.size());
    const char* const* values = bound.values.data();
    const int* lengths = bound.lengths.data();
    const int* formats = bound.formats.data();
    Result r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Asking asking(*this, context, sql);
        const std::string* name = Prepared(statement, r);
        if (name || !reuse_)
            r = Ask(
                [&] {
                    return name ? PQsendQueryPrepared(conn_.get(), name->c_str(), n, values,
                                                      lengths, formats, 0)
                                : PQsendQueryParams(conn_.get(), std::string(text).c_str(), n,
                                                    nullptr, values, lengths, formats, 0);
                },
                sql);
        if (Succeeded(r) || !Retriable(text))
            break;
    }
    if (!Succeeded(r))
        Fail(context, sql, r.get());
    return r;
}

void PgDatabase::ExecSQL(const Statement& sql, const SqlParams& params) {
    const Result r = Run(sql, params, "Error executing SQL statement");
    // A run completes without a row, as SQLite's step must.
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0)
        throw DatabaseError(
            StatementMessage("Error executing SQL statement", sql.Server(), "No message"),
            display_);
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
    const Result r = Run(sql, params, "Could not retrieve data");
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return std::nullopt;
    const ResultTable::ColumnType type = TypeOf(PQftype(r.get(), 0));
    return ResultTable::AsString(Fetch(r.get(), 0, 0, type), type);
}

void PgDatabase::ForEachText(const Statement& sql,
                             const std::function<void(std::string_view)>& each,
                             const SqlParams& params) {
    const Result r = Run(sql, params, "Could not retrieve data");
    for (int row = 0; row < PQntuples(r.get()); ++row)
        if (!PQgetisnull(r.get(), row, 0))
            each(std::string_view(PQgetvalue(r.get(), row, 0),
                                  static_cast<std::size_t>(PQgetlength(r.get(), row, 0))));
}

void PgDatabase::ForEachNumberedText(
    const Statement& sql, const std::function<void(std::int64_t, std::string_view)>& each,
    const SqlParams& params) {
    const Result r = Run(sql, params, "Could not retrieve data");
    for (int row = 0; row < PQntuples(r.get()); ++row)
        if (!PQgetisnull(r.get(), row, 1))
            each(std::strtoll(PQgetvalue(r.get(), row, 0), nullptr, 10),
                 std::string_view(PQgetvalue(r.get(), row, 1),
                                  static_cast<std::size_t>(PQgetlength(r.get(), row, 1))));
}

void PgDatabase::BeginTransaction() {
    if (inTransaction_)
        throw DatabaseError("Transaction already open", display_);
    Plain("BEGIN", "Error executing SQL statement", "BEGIN");
    try {
        if (!tables_.empty()) {
            const std::string lock =
                "LOCK TABLE " + Joined(tables_, ", ") + " IN SHARE ROW EXCLUSIVE MODE";
            Plain(lock, "Error executing SQL statement", lock);
        }
    } catch (const DatabaseError& e) {
        if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK) {
            try {
                Plain("ROLLBACK", "Error executing SQL statement", "ROLLBACK");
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
        const Result r = Plain(
            "SELECT DISTINCT a.application_name, host(a.client_addr) FROM pg_locks l JOIN "
            "pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'relation' AND l.granted AND "
            "l.pid <> pg_backend_pid() AND l.mode NOT IN ('AccessShareLock', 'RowShareLock') AND "
            "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
            "l.relation IN (SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = "
            "c.relnamespace WHERE n.nspname = current_schema() AND c.relname IN (" +
                names + ")) ORDER BY 1, 2",
            "Could not retrieve data", "the holders of the lock");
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
    const Result r = Plain("COMMIT", "Error executing SQL statement", "COMMIT");
    inTransaction_ = false;
    // A transaction in which a statement failed ends rolled back, whatever COMMIT says.
    if (std::string_view(PQcmdStatus(r.get())) == "ROLLBACK")
        throw DatabaseError(StatementMessage("Error executing SQL statement", "COMMIT",
                                             "the transaction had failed and was rolled back"),
                            display_);
}

void PgDatabase::Rollback() {
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // A connection lost, given up on or to a server that just did not answer takes its
    // transaction with it: the server rolls it back once it notices, and nothing is waited for.
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK || StillSilent(display_)) {
        Drop();
        return;
    }
    Plain("ROLLBACK", "Error executing SQL statement", "ROLLBACK");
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
    Drop();
    open_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<std::string> PgDatabase::TableNames() {
    const Result r = Plain("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()",
                           "Could not retrieve data", "the server's tables");
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        names.emplace_back(PQgetvalue(r.get(), row, 0));
    return names;
}

std::vector<std::string> PgDatabase::ColumnNames(const std::string& table) {
    const Result r = Run(Statement({}, "SELECT column_name FROM information_schema.columns WHERE "
                                       "table_schema = current_schema() AND table_name = lower($1) "
                                       "ORDER BY ordinal_position"),
                         {SqlParam::Text(table)}, "Could not retrieve data");
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        names.emplace_back(PQgetvalue(r.get(), row, 0));
    return names;
}

void PgDatabase::ExecServerSQL(const std::string& sql) {
    Plain(sql, "Error executing SQL statement", sql);
}
