#pragma once

#include <string>
#include <string_view>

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
    constexpr Statement(const char* file) : file_(file) {}
    constexpr Statement(std::string_view file) : file_(file) {}
    Statement(const std::string& file) : file_(file) {}
    constexpr Statement(std::string_view file, std::string_view server)
        : file_(file), server_(server) {}

    constexpr std::string_view File() const { return file_; }
    constexpr std::string_view Server() const { return server_; }
    constexpr std::string_view Shown() const { return file_.empty() ? server_ : file_; }

private:
    std::string_view file_;
    std::string_view server_;
};
