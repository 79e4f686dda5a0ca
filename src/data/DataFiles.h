#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataPlace.h"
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

// What one file holds when this program makes it, from its tables' own header: the tables it
// must hold, and the statements that make its tables and indexes, in order.
struct DataFileSpec {
    const char* file;
    std::vector<std::string> tables;
    std::vector<std::string> create; // table statements, then index statements
    // What makes its indexes where they are missing, in order: what opening it for use runs.
    std::vector<std::string> indexes;
    // Run on the new, empty file before its transaction: what a file takes only while empty.
    std::vector<std::string> settings = {};
    // A server holds it instead of the folder, when the place has one.
    bool onServer = false;
};
// The four files, in the order above.
const std::vector<DataFileSpec>& DataFileSpecs();
// The one of the four named so; raises std::invalid_argument for any other name.
const DataFileSpec& DataFileSpecOf(std::string_view file);

// Of the files named, those the folder holds at this place: all of them, or, with a server, those
// it does not hold instead (the masters and the indications).
std::vector<std::string> FolderFiles(const DataPlace& place, const std::vector<std::string>& files);
// The files a server holds instead of the folder (data.dll, AutoStudy.SQ3), in the order above.
std::vector<std::string> ServerHeldFiles();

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
