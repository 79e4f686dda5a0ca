#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/TestMain.h"

namespace {

std::filesystem::path gFolder;
pid_t gOwner = 0;

void RemoveFolder() {
    // A forked child that exits leaves its parent's folder alone.
    if (getpid() != gOwner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

} // namespace

void UseFoldersOfItsOwn() {
    if (!gFolder.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "sorinel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    gFolder = pattern;
    gOwner = getpid();
    std::atexit(RemoveFolder);
    const std::filesystem::path home = gFolder / "home";
    // Where a program looks when the variable is unset, so that it makes no difference whether
    // it reads the variable or derives the place from HOME.
    const std::pair<const char*, std::filesystem::path> places[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_STATE_HOME", home / ".local/state"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_RUNTIME_DIR", gFolder / "runtime"},
        {"TMPDIR", gFolder / "tmp"},
    };
    for (const auto& [name, place] : places) {
        std::filesystem::create_directories(place);
        setenv(name, place.c_str(), 1);
    }
    // Qt refuses a runtime folder that others may enter.
    chmod((gFolder / "runtime").c_str(), 0700);
}
