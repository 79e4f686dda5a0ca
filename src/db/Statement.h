#pragma once

#include <string>
#include <string_view>
#include <utility>

// A statement in the words of each database that runs it: SQLite's for a file, PostgreSQL's for
// a server, both written out where the statement is (beside the table it reads), so that nothing
// rewrites a statement on its way. A statement built from one text is a file's alone: a server
// refuses it, as a file refuses one that has only a server's text. A failure names the text that
// was sent: the file's on a file, the server's on a server. A server's
// words answer in the order the file's do: where a file reads rows in the order they were stored,
// the server's say ORDER BY rowid; NULL first when ascending, last when descending; ties in
// stored order. The texts are viewed, not copied: a statement made from a string lasts as long
// as that string (a temporary one serves the call it is made for).
class Statement {
public:
    // What running it does, which decides what a lost connection leaves: a read (or the begin of
    // a transaction) changed nothing and may be asked again on a new connection; a write may
    // have been done before the connection went, and is never sent twice; a commit lost on the
    // way leaves unknown whether the transaction was stored.
    enum Kind { Read, Write, Begin, Commit };

    // A file's statement alone: it never meets a server, so it is taken as a write.
    constexpr Statement(const char* file) : file_(file) {}
    constexpr Statement(std::string_view file) : file_(file) {}
    Statement(const std::string& file) : file_(file) {}
    constexpr Statement(std::string_view file, std::string_view server, Kind kind)
        : file_(file), server_(server), kind_(kind) {}

    constexpr std::string_view File() const { return file_; }
    constexpr std::string_view Server() const { return server_; }
    constexpr std::string_view Shown() const { return file_.empty() ? server_ : file_; }
    constexpr Kind WhatItDoes() const { return kind_; }

private:
    std::string_view file_;
    std::string_view server_;
    Kind kind_ = Write;
};

// A statement whose texts were made at run time (from a table's schema): it keeps them, and serves
// wherever a Statement does, for as long as it lives.
class MadeStatement {
public:
    MadeStatement(std::string file, std::string server, Statement::Kind kind)
        : file_(std::move(file)), server_(std::move(server)), kind_(kind) {}

    operator Statement() const { return Statement(file_, server_, kind_); }
    const std::string& File() const { return file_; }
    const std::string& Server() const { return server_; }

private:
    std::string file_;
    std::string server_;
    Statement::Kind kind_;
};
