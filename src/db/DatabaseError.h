#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

// Every database failure: the message is what the user reads in the error box, so its
// wording is fixed byte for byte by the access layer. The file is the path of the connection
// that failed, or the server's address ("" when the failure belongs to no one file): whoever
// shows the message puts it in front, so that the user knows which of the files to look at.
// The code is SQLite's extended result code of the failure (0 for a failure of the access layer
// itself; a server's lock timeouts count as SQLite's busy), so that a file another program
// holds is never mistaken for a file that is no database.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, std::string file = {}, int code = 0,
                           bool unreachable = false, bool cancelled = false)
        : std::runtime_error(message), file_(std::move(file)), code_(code),
          unreachable_(unreachable), cancelled_(cancelled) {}

    const std::string& file() const { return file_; }
    int code() const { return code_; }
    // Another connection holds a lock for longer than the busy timeout: the file is in use,
    // not broken, and the same work may succeed when tried again.
    bool InUse() const;
    // The server that holds the data could not be reached (or was lost on the way): nothing
    // is wrong with the data, and the same work may succeed once it answers again.
    bool ServerUnreachable() const { return unreachable_; }
    // The user gave up waiting for the server (ServerWaitHook): nothing was said to be wrong,
    // and the connection was dropped, so that the server rolls back what it was doing.
    bool Cancelled() const { return cancelled_; }

private:
    std::string file_;
    int code_;
    bool unreachable_;
    bool cancelled_;
};

// How a statement's failure reads, whichever database failed: `context` says what was being done
// ("Error executing SQL statement", "Could not retrieve data"), then the statement, then why.
inline std::string StatementMessage(const char* context, std::string_view sql,
                                    const std::string& reason) {
    return std::string(context) + " \"" + std::string(sql) + "\" : " + reason;
}

// "<file>: <message>" for a database failure that names its file, the bare message for any
// other failure.
inline std::string FailureText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e); db && !db->file().empty())
        return db->file() + ": " + db->what();
    return e.what();
}
