#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Statement.h"

struct pg_conn;
struct pg_result;

// The address as messages show it: postgresql://user@host:port/database, never the password.
// Raises DatabaseError for an address that is no PostgreSQL connection address.
std::string ServerDisplayName(const std::string& address);

// A result of libpq, freed with it.
struct PgResultDeleter {
    void operator()(pg_result* r) const;
};
using PgResult = std::unique_ptr<pg_result, PgResultDeleter>;

// The connection to a PostgreSQL server and every wait for it; what is asked on it, and in which
// transaction, is PgDatabase's. Text goes both ways in UTF-8 whatever the address says, and a
// database in another encoding is refused.
//
// No wait for the server lasts longer than ServerTimeout() without a word from it: connecting,
// each question and each sync of a pipeline give up then, drop the connection (the server rolls
// back the transaction it loses) and fail as unreachable ("does not answer"); for as long again
// every further question to that server fails at once, so that a run meets the bound once rather
// than per statement. The server ends a statement of its own that runs as long, and a session
// left idle in a transaction for twice that. While it waits, the ServerWaitHook is called. The
// server's notices and warnings are never printed.
class PgConnection {
public:
    // What a message shows of a question, and what the question does.
    struct Question {
        std::string_view shown;
        Statement::Kind kind = Statement::Write;
    };

    // Not connected yet: Connect makes it.
    explicit PgConnection(const std::string& address);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // What messages name the server by (ServerDisplayName).
    const std::string& Display() const { return display_; }
    pg_conn* get() const { return conn_.get(); }
    // Whether there is a connection, and it was not lost.
    bool Up() const;

    // Makes the connection and its session's settings, the one before dropped; raises for a
    // server that cannot be had.
    void Connect();
    // Forgets the connection and what was prepared on it, without waiting for the server.
    void Drop();
    // Whether the server did not answer within the bound a moment ago (a question now would
    // fail at once).
    bool Silent() const;

    // One question and its answer, each wait bounded: `send` is a PQsend… call. Answers the
    // first failure, else the last result; none when the connection was lost on the way.
    PgResult Ask(const std::function<int()>& send, const Question& question);
    // The end of a pipeline's thousand statements: sends the sync and hands `each` every answer
    // until the server's sync, in order; false when the connection was lost on the way.
    bool Sync(const Question& question, const std::function<void(PgResult)>& each);
    // The name the server text was prepared under on this connection, prepared on first use;
    // none, with `failure` set, when the server refused to prepare it.
    const std::string* Prepared(std::string_view text, const Question& question, PgResult& failure);

    // Raises the failure of a statement: `context` says what was being done ("Error executing
    // SQL statement", "Could not retrieve data"), `result` is the server's answer, if any. A lock
    // not had counts as SQLite's busy; a connection lost on the way is unreachable.
    [[noreturn]] void Fail(const char* context, std::string_view sql,
                           const pg_result* result) const;

    // Whether the server's answer is one of success.
    static bool Succeeded(const pg_result* r);

    // How many times this connection has waited for the server so far.
    std::uint64_t RoundTrips() const { return roundTrips_; }

private:
    struct Closer {
        void operator()(pg_conn* c) const;
    };
    class Wait;

    bool Flush(Wait& wait, const Question& question);
    // Reads until a result can be had without waiting; false when the connection was lost.
    bool Readable(Wait& wait, const Question& question);
    short Await(Wait& wait, short events, const Question& question);
    [[noreturn]] void Unanswered(const Question& question);
    [[noreturn]] void GaveUp(const Question& question);

    std::string address_;
    std::string display_;
    std::unique_ptr<pg_conn, Closer> conn_;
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
