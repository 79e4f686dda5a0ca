#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A file that could not be read: what() is the system's reason ("No such file or directory").
class FileReadError : public std::runtime_error {
public:
    FileReadError(bool opening, const std::string& reason)
        : std::runtime_error(reason), opening_(opening) {}
    // Whether the file could not even be opened (rather than read through).
    bool Opening() const { return opening_; }

private:
    bool opening_;
};

// The whole file as bytes, unchanged. Raises FileReadError; anything but a regular file (a
// directory, a FIFO, a device) is refused as one that cannot be opened, without waiting on it.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` whole with the bytes, or leaves it as it was: they are written into a new
// file of a name of its own beside it, created exclusively (nothing that exists there, a link
// planted included, is followed or reused), flushed to disk, then renamed over `path`. Raises
// std::runtime_error "<path>: cannot be written: <reason>".
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
