#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Setting up the four database files: making the missing ones, finding the ones that are no
// data file of this program, and choosing the folder they live in.

// Creates whichever of the four files is missing from dir (and dir itself), each with its
// tables and indexes and no row; a file that exists is never opened. Each file is made under
// a temporary name and renamed into place, so a failure leaves nothing half-made. Answers what
// it made, one line per file ("data.dll: brain, musi"). Raises std::runtime_error.
std::vector<std::string> InitDataDir(const std::filesystem::path& dir);

// A data file that is there but lacks a table the program needs (an empty file, another
// program's database, a file that is no database at all).
struct DataFileProblem {
    std::string file;   // the file's name
    std::string table;  // the first table it lacks
    std::string reason; // the library's message when the file could not be read, else ""
};

// The problems of the files that are there; missing files are not problems here.
std::vector<DataFileProblem> CheckDataFiles(const std::filesystem::path& dir);

// "<path>: the table brain is missing: ..." with the command that sets the file up.
std::string DescribeProblem(const std::filesystem::path& dir, const DataFileProblem& problem);

// Why the program cannot work in `dir` with the files `names`: one of them missing (with how to
// make it), or there without its tables; "" when it can. Opens nothing that is missing.
std::string DataFolderProblem(const std::filesystem::path& dir,
                              const std::vector<std::string>& names);
// Raises std::runtime_error with that text when there is one.
void RequireDataFiles(const std::filesystem::path& dir, const std::vector<std::string>& names);

// Whether this process may create files in the folder.
bool IsWritableDir(const std::filesystem::path& dir);

// Where the data lives: the folder given; otherwise the program's own folder when it holds any
// of the four files or can be written (a build tree, a portable folder; an installed program's
// folder under /usr never counts, whoever runs it); otherwise the user's data folder.
std::filesystem::path
ChooseDataDir(const std::optional<std::filesystem::path>& given,
              const std::filesystem::path& programDir, const std::filesystem::path& userDataDir,
              const std::function<bool(const std::filesystem::path&)>& writable = IsWritableDir);

// The user's data folder: $XDG_DATA_HOME/sorinel, or ~/.local/share/sorinel.
std::filesystem::path UserDataDir();
