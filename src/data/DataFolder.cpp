/*
 * Settles which folder the database files live in: a given folder wins, then the program's own,
 * then the user's. DataDirFor supplies the real paths, while ChooseDataDir takes its paths and its
 * write test as arguments and so can be run on others. No folder is created here.
 */
#include "DataFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "data/DataFiles.h"

std::filesystem::path ProgramDirectory() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool IsWritableDir(const std::filesystem::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

std::filesystem::path
ChooseDataDir(const std::optional<std::filesystem::path>& given,
              const std::filesystem::path& programDir, const std::filesystem::path& userDataDir,
              const std::function<bool(const std::filesystem::path&)>& writable) {
    if (given)
        return *given;
    for (const DataFileSpec& spec : DataFileSpecs()) {
        // With an error code, a path that cannot be examined counts as absent instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(programDir / spec.file, ec))
            return programDir;
    }
    // An installed program's folder is never a data folder, whoever runs it.
    const std::string dir = programDir.string();
    // rfind at position 0 tests the prefix; the slash in "/usr/" keeps a folder such as /usrdata
    // from matching.
    const bool system = dir.rfind("/usr/", 0) == 0 || dir == "/usr" || dir.rfind("/bin", 0) == 0;
    if (!system && writable(programDir))
        return programDir;
    return userDataDir;
}

std::filesystem::path UserDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "sorinel";
    const char* home = std::getenv("HOME");
    // With HOME unset or empty this gives /.local/share/sorinel.
    return std::filesystem::path(home && home[0] ? home : "/") / ".local" / "share" / "sorinel";
}

std::filesystem::path DataDirFor(const std::optional<std::filesystem::path>& given) {
    return ChooseDataDir(given, ProgramDirectory(), UserDataDir());
}
