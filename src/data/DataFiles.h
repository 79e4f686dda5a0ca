#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "data/IndicationTable.h"
#include "data/LearnedTables.h"
#include "data/MasterTables.h"
#include "data/StatisticsTables.h"

// The four database files of a data folder. Their names are used exactly as written, mixed
// case included; the ".dll" ones are SQLite files like the fourth.
inline constexpr const char* kMasterFileName = masters::kFileName;         // code masters
inline constexpr const char* kLearnFileName = learned::kFileName;          // learned links
inline constexpr const char* kIndicationFileName = indications::kFileName; // drug indications
inline constexpr const char* kAutoStudyFileName = statistics::kFileName;   // learning statistics

// What one file holds when this program makes it: its tables, and the statements that make
// them and their indexes, in order.
struct DataFileSpec {
    const char* file;
    std::vector<std::string> tables;
    std::vector<std::string> create; // table statements, then index statements
    // Run on the new, empty file before its transaction: what a file takes only while empty.
    std::vector<std::string> settings = {};
};
// The four files, in the order above.
const std::vector<DataFileSpec>& DataFileSpecs();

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
