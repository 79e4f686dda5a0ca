#pragma once

#include <exception>
#include <stdexcept>
#include <string>

// Every database failure: the message is what the user reads in the error box, so its
// wording is fixed byte for byte by the access layer. The file is the path of the connection
// that failed ("" when the failure belongs to no one file): whoever shows the message puts it
// in front, so that the user knows which of the files to look at.
class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const std::string& message, std::string file = {})
        : std::runtime_error(message), file_(std::move(file)) {}

    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// "<file>: <message>" for a database failure that names its file, the bare message for any
// other failure.
inline std::string FailureText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const ESQLiteException*>(&e); db && !db->file().empty())
        return db->file() + ": " + db->what();
    return e.what();
}
