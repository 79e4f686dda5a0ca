#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "db/ImportFiles.h"

// Filling analyzE3.dll from the official code master files.

// Detect: a file with at least one row of change kind 0 is a full file, any other an update;
// unchanged rows are never part of a published update.
enum class MasterFileMode { Detect, Full, Update };

// Reads every file, recognising its master from column 2 of its rows, and refuses the whole
// run (ImportError) before anything is written when one of them cannot be read, recognised or
// parsed. Then applies the files in the order given, each in a transaction of its own, into
// dataDir/analyzE3.dll (created with its tables when missing). Progress goes to `progress`.
// Answers the counts per master, in the order the masters first appear.
std::vector<ImportCounts> ImportMasters(const std::filesystem::path& dataDir,
                                        const std::vector<std::filesystem::path>& files,
                                        MasterFileMode mode, std::ostream& progress);
