#pragma once

#include <filesystem>
#include <functional>
#include <optional>

// Where the four database files live. The desktop program and the command line choose it with
// the same functions, so that both work in the same folder.

// The directory holding the running program file.
std::filesystem::path ProgramDirectory();

// Whether this process may create files in the folder.
bool IsWritableDir(const std::filesystem::path& dir);

// The folder given; otherwise the program's own folder when it holds any of the four files or
// can be written (a build tree, a portable folder; an installed program's folder under /usr
// never counts, whoever runs it); otherwise the user's data folder.
std::filesystem::path
ChooseDataDir(const std::optional<std::filesystem::path>& given,
              const std::filesystem::path& programDir, const std::filesystem::path& userDataDir,
              const std::function<bool(const std::filesystem::path&)>& writable = IsWritableDir);

// The user's data folder: $XDG_DATA_HOME/sorinel when XDG_DATA_HOME is an absolute path (the
// XDG rule: a relative one is ignored), else ~/.local/share/sorinel.
std::filesystem::path UserDataDir();

// The data folder of this run: ChooseDataDir over the program's folder and UserDataDir.
std::filesystem::path DataDirFor(const std::optional<std::filesystem::path>& given);
