#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "SQLiteDatabase.h"

// The database files live beside the program file. Their names are used exactly as written,
// mixed case included; the ".dll" ones are SQLite files like the fourth.
inline constexpr const char* kMasterFileName = "analyzE3.dll";     // code masters
inline constexpr const char* kLearnFileName = "data.dll";          // learned links, exemptions
inline constexpr const char* kIndicationFileName = "analyzE4.dll"; // drug indications
inline constexpr const char* kAutoStudyFileName = "AutoStudy.SQ3"; // automatic-learning scores

// The directory holding the running program file.
std::filesystem::path ProgramDirectory();

// The name of the first of the master, learned and indication files that is missing from dir,
// or "" when all three are there. Opening a missing file would create it empty, so this lets
// a caller refuse the directory before anything is written.
std::string MissingDataFile(const std::filesystem::path& dir);

// "The data directory "<dir>" has no <name>: ..." with the commands that make the files.
std::string MissingFileMessage(const std::filesystem::path& dir, const std::string& name);

// A database file that failed at start-up (or was never opened) and is asked for later: using
// it would only fail again with a message that does not say which file.
class DataFileUnusable : public std::runtime_error {
public:
    explicit DataFileUnusable(std::string path)
        : std::runtime_error("The database file \"" + path +
                             "\" is not usable: it could not be opened or prepared at start-up"),
          path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The three connections that live from start-up to the end of the program.
class MainConnections {
public:
    std::unique_ptr<TSQLiteDatabase> MasterDb, LearnDb, IndicationDb;
    // The file whose opening or indexes failed at the last Open, or "".
    std::string FailedFile;

    // Opens the three files in order, ensuring each one's indexes right after opening it. The
    // first failure is raised as it is: what opened before stays open, the rest stays null.
    void Open(const std::filesystem::path& dataDir);

    // End-of-program upkeep: fresh planner statistics for all three, data.dll compacted, then
    // the connections closed in order. Stops at the first failure, leaving the connections not
    // yet closed open. A connection that never opened is skipped.
    void RunMaintenance();
};

// The lookups of one whole pass over a claim file share a read transaction per connection, for
// as long as this object lives. Create it around a pass inside one handler, never around
// waiting for the user: other connections cannot write these files while it lives.
class ReadBatch {
public:
    explicit ReadBatch(MainConnections& connections);
    ~ReadBatch();
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    MainConnections& connections_;
};
