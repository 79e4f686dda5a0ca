#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/ImportFiles.h"

// Filling analyzE3.dll from the official code master files.

// Detect: a file with at least one row of change kind 0 is a full file, any other an update;
// unchanged rows are never part of a published update.
enum class MasterFileMode { Detect, Full, Update };

// The widest row a master file may have. The official files have 38 to 150 columns; a wider
// row is a damaged or foreign file, and every column it had would stay in the table for good.
inline constexpr std::size_t kMaxMasterColumns = 200;

// What reading one master file found, before anything is written.
struct MasterFileSummary {
    const char* table = nullptr; // the master it holds
    bool full = false;
    std::size_t rows = 0;
    std::size_t columns = 0; // of its widest row
};

// Reads and checks a master file's bytes exactly as the import does before writing (`name`
// serves the messages only), without any database. Raises ImportError naming the file, and
// the line and reason of a malformed row: fewer than 3 or more than kMaxMasterColumns fields,
// a change kind other than 0, 1, 2, 3, 5, 9, a code that is no code, another master's row, a
// short row in a full file.
MasterFileSummary ReadMasterBytes(const std::filesystem::path& name, std::string_view bytes,
                                  MasterFileMode mode);

// Reads every file, recognising its master from column 2 of its rows, and refuses the whole
// run (ImportError) before anything is written when one of them cannot be read, recognised or
// parsed. Then applies the files in the order given, each in a transaction of its own, into
// dataDir/analyzE3.dll (created with its tables when missing), telling `progress` as it goes.
// Answers the counts per master, in the order the masters first appear.
std::vector<ImportCounts> ImportMasters(const std::filesystem::path& dataDir,
                                        const std::vector<std::filesystem::path>& files,
                                        MasterFileMode mode, ImportProgress& progress);
