#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "data/ImportFiles.h"

// Replaces the whole content of spine in dataDir/analyzE4.dll (file and table created when
// missing) with the rows of one file: per line a drug code and its indication text.
// UTF-8 when the file is well-formed UTF-8, CP932 otherwise; tab-separated when its first line
// holds a tab, comma-separated (quotes as in the masters) otherwise. No header line; empty
// lines are skipped; a code given twice is refused. The file is read and checked whole before
// anything is written, and written in one transaction. Raises ImportError naming the file and
// the line. Tells `progress` as it goes.
ImportCounts ImportIndications(const std::filesystem::path& dataDir,
                               const std::filesystem::path& file, ImportProgress& progress);

// Reads and checks an indication file's bytes exactly as the import does before writing
// (`name` serves the messages only), without any database. Answers the number of indications;
// raises ImportError as ImportIndications does.
std::size_t ReadIndicationBytes(const std::filesystem::path& name, std::string_view bytes);
