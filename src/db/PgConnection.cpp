#include "PgConnection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "DatabaseError.h"
#include "FileDatabase.h"
#include "ServerWait.h"

namespace {

std::string TrimmedMessage(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? "No message" : s;
}

// Answers of a server that mean the same as SQLite's busy: a lock not had in time, a deadlock,
// a write that met another's.
bool LockAnswer(std::string_view state) {
    return state == "55P03" || state == "40P01" || state == "40001";
}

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

void PgResultDeleter::operator()(pg_result* r) const { PQclear(r); }

void PgConnection::Closer::operator()(pg_conn* c) const { PQfinish(c); }

// One wait for the server: over once nothing came from it for the bound, or when the desktop
// program's hook gives it up.
class PgConnection::Wait {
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

thread_local int PgConnection::Wait::depth_ = 0;

PgConnection::PgConnection(const std::string& address)
    : address_(address), display_(ServerDisplayName(address)) {}

PgConnection::~PgConnection() = default;

bool PgConnection::Up() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

bool PgConnection::Silent() const { return StillSilent(display_); }

void PgConnection::Connect() {
    Drop();
    if (StillSilent(display_))
        Unanswered({""});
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
                Unanswered({""});
            if (outcome == Wait::Outcome::GivenUp)
                GaveUp({""});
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
    const PgResult r = Ask([&] { return PQsendQuery(conn_.get(), settings.c_str()); }, {"SET"});
    if (!Succeeded(r.get()))
        Fail("Error executing SQL", "SET", r.get());
}

void PgConnection::Drop() {
    conn_.reset();
    prepared_.clear();
}

void PgConnection::Unanswered(const Question& question) {
    NoteSilent(display_);
    Drop();
    std::string message = "The server " + display_ + " does not answer (no answer within " +
                          ServerTimeoutText() + ")";
    if (question.kind == Statement::Commit)
        message += ": whether the transaction was stored is not known";
    throw DatabaseError(message, display_, 0, true);
}

void PgConnection::GaveUp(const Question& question) {
    Drop();
    std::string message = "Waiting for the server " + display_ + " was given up";
    if (question.kind == Statement::Commit)
        message += ": whether the transaction was stored is not known";
    throw DatabaseError(message, display_, 0, false, true);
}

short PgConnection::Await(Wait& wait, short events, const Question& question) {
    short ready = 0;
    switch (wait.For(PQsocket(conn_.get()), events, ready)) {
    case Wait::Outcome::Silent:
        Unanswered(question);
    case Wait::Outcome::GivenUp:
        GaveUp(question);
    case Wait::Outcome::Ready:
        break;
    }
    return ready;
}

bool PgConnection::Flush(Wait& wait, const Question& question) {
    for (;;) {
        const int left = PQflush(conn_.get());
        if (left <= 0)
            return left == 0;
        // The server may be answering what it has while the rest waits to go.
        const short ready = Await(wait, POLLOUT | POLLIN, question);
        if ((ready & POLLIN) && PQconsumeInput(conn_.get()) != 1)
            return false;
        wait.Heard();
    }
}

bool PgConnection::Readable(Wait& wait, const Question& question) {
    while (PQisBusy(conn_.get())) {
        Await(wait, POLLIN, question);
        if (PQconsumeInput(conn_.get()) != 1)
            return false;
        wait.Heard();
    }
    return true;
}

PgResult PgConnection::Ask(const std::function<int()>& send, const Question& question) {
    if (StillSilent(display_))
        Unanswered(question);
    ++roundTrips_;
    Wait wait;
    if (send() != 1 || !Flush(wait, question))
        return nullptr;
    PgResult kept;
    for (;;) {
        if (!Readable(wait, question))
            return nullptr;
        PgResult r(PQgetResult(conn_.get()));
        if (!r)
            return kept;
        if (!kept || Succeeded(kept.get()))
            kept = std::move(r);
    }
}

void PgConnection::Fail(const char* context, std::string_view sql, const pg_result* result) const {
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
                        LockAnswer(sqlstate) ? SQLITE_BUSY : 0, lost);
}

bool PgConnection::Succeeded(const pg_result* r) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

const std::string* PgConnection::Prepared(std::string_view text, const Question& question,
                                          PgResult& failure) {
    auto it = prepared_.find(text);
    if (it == prepared_.end()) {
        const std::string name = "s" + std::to_string(++nextName_);
        const std::string statement(text);
        PgResult r = Ask(
            [&] { return PQsendPrepare(conn_.get(), name.c_str(), statement.c_str(), 0, nullptr); },
            question);
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            failure = std::move(r);
            return nullptr;
        }
        it = prepared_.emplace(statement, name).first;
    }
    return &it->second;
}

bool PgConnection::Sync(const Question& question, const std::function<void(PgResult)>& each) {
    ++roundTrips_;
    Wait wait;
    if (PQpipelineSync(conn_.get()) != 1 || !Flush(wait, question))
        return false;
    for (;;) {
        if (!Readable(wait, question))
            return false;
        PgResult r(PQgetResult(conn_.get()));
        if (!r) {
            if (PQstatus(conn_.get()) != CONNECTION_OK)
                return false;
            continue; // the end of one statement's answers
        }
        if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC)
            return true;
        each(std::move(r));
    }
}
