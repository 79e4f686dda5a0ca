#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Setting up a data folder: making the missing files, and finding the files that are missing,
// that are no data file of this program, or that another program holds.

// Creates whichever of the four files is missing from dir (and dir itself), each with its
// tables and indexes and no row; a file that exists is never opened. Each file is made under
// a temporary name and renamed into place, so a failure leaves nothing half-made. Answers what
// it made, one line per file ("data.dll: brain, musi"). Raises std::runtime_error.
std::vector<std::string> InitDataDir(const std::filesystem::path& dir);
// The same for the files named only.
std::vector<std::string> InitDataFiles(const std::filesystem::path& dir,
                                       const std::vector<std::string>& names);

// A data file that is there but cannot serve: it lacks a table the program needs (an empty
// file, another program's database), it is no database at all, or another program holds it.
struct DataFileProblem {
    std::string file;   // the file's name
    std::string table;  // the first table it lacks (or the first it should have)
    std::string reason; // the library's message when the file could not be read, else ""
    bool inUse = false; // locked by another program beyond the busy timeout: nothing is wrong
                        // with the file, and trying again later may well succeed
};

// What stands between a folder and the work: the files asked for that are missing, and the
// problems of those that are there.
struct FolderProblems {
    std::vector<std::string> missing;
    std::vector<DataFileProblem> unusable;
    bool empty() const { return missing.empty() && unusable.empty(); }
};
FolderProblems InspectDataFolder(const std::filesystem::path& dir,
                                 const std::vector<std::string>& names);

// The problems of the four files that are there; missing files are not problems here.
std::vector<DataFileProblem> CheckDataFiles(const std::filesystem::path& dir);

// "<path>: the table brain is missing: ..." with the command that sets the file up; for a file
// in use, that it is in use and to try again, never to move it away.
std::string DescribeProblem(const std::filesystem::path& dir, const DataFileProblem& problem);
// "The data directory "<dir>" has no <name>: ..." with the commands that make the files.
std::string MissingFileMessage(const std::filesystem::path& dir, const std::string& name);
// The first of the problems in those words, "" when there is none.
std::string DescribeFirst(const std::filesystem::path& dir, const FolderProblems& problems);

// A folder the work cannot be done in; what() is DescribeFirst. Nothing was opened, so nothing
// was created or written.
class DataFolderError : public std::runtime_error {
public:
    DataFolderError(const std::filesystem::path& dir, FolderProblems problems)
        : std::runtime_error(DescribeFirst(dir, problems)), problems_(std::move(problems)) {}
    const FolderProblems& problems() const { return problems_; }

private:
    FolderProblems problems_;
};

// Raises DataFolderError when one of the files `names` is missing from dir or cannot serve.
void RequireDataFiles(const std::filesystem::path& dir, const std::vector<std::string>& names);
