#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

std::string ReadWholeFile(const std::filesystem::path& path) {
    const auto fail = [](bool opening, int err) {
        return FileReadError(opening, std::strerror(err));
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw fail(true, errno);
    if (S_ISDIR(st.st_mode))
        throw fail(true, EISDIR);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw fail(true, errno != 0 ? errno : EACCES);
    // Read into a buffer of the file's size: grown as it went, the buffer was copied on every
    // doubling, and a claim file took twice its size while loading.
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (!in.eof() && !in.bad()) {
        std::ostringstream rest; // a file that grew since it was measured
        rest << in.rdbuf();
        content += std::move(rest).str();
    }
    if (in.bad())
        throw fail(false, errno != 0 ? errno : EIO);
    return content;
}
