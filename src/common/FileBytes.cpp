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
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw fail(false, errno != 0 ? errno : EIO);
    return std::move(content).str();
}
