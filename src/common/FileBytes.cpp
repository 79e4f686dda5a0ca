#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a path that exists is no file to read, or "" for a regular file.
const char* NotRegular(mode_t mode) {
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return std::strerror(EISDIR);
    if (S_ISFIFO(mode))
        return "Is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(mode))
        return "Is a character device, not a regular file";
    if (S_ISBLK(mode))
        return "Is a block device, not a regular file";
    if (S_ISSOCK(mode))
        return "Is a socket, not a regular file";
    return "Is not a regular file";
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
    // A FIFO or a device would block or never end: only regular files are read. The type is
    // asked before opening, and again of the opened file in case the path changed in between;
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw FileReadError(true, std::strerror(errno));
    if (const char* why = NotRegular(st.st_mode); *why != '\0')
        throw FileReadError(true, why);
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileReadError(true, std::strerror(errno));
    if (::fstat(fd.get(), &st) != 0)
        throw FileReadError(true, std::strerror(errno));
    if (const char* why = NotRegular(st.st_mode); *why != '\0')
        throw FileReadError(true, why);

    std::string content;
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileReadError(false, std::strerror(errno));
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    const auto fail = [&](const std::string& reason) {
        return std::runtime_error(path.string() + ": cannot be written: " + reason);
    };
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp opens with O_CREAT | O_EXCL: a name that exists, or a link, is never written.
    const int raw = ::mkstemp(temp.data());
    if (raw < 0)
        throw fail(std::strerror(errno));
    const Fd fd(raw);
    const auto drop = [&] { ::unlink(temp.c_str()); };
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string reason = std::strerror(n < 0 ? errno : EIO);
            drop();
            throw fail(reason);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fchmod(fd.get(), 0644) != 0 || ::fsync(fd.get()) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        drop();
        throw fail(reason);
    }
}
