#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/DataPlace.h"
#include "learning/LearnedFile.h"

// The clinic's server set up, filled and looked at: what `sorinel-cli server` does.

// A server that holds tables of the program's names that the program did not make.
class ForeignServerTables : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes on the server whichever of the tables of the learned data and the statistics is
// missing, with every index, in one transaction; answers the names of the tables made (none when
// every one was there). Raises ForeignServerTables, before making anything, when a table of one of
// those names is there with other columns than the program's.
std::vector<std::string> InitServer(const std::string& address);

struct ServerUploadCounts {
    LearnedImportCounts learned;
    // Score rows (Auto) and counted drugs (CountIY) added, and those whose key the server held
    // already (its figures stand).
    std::int64_t scoresAdded = 0, scoresPresent = 0, drugsAdded = 0, drugsPresent = 0;
    bool statistics = false; // whether the folder had AutoStudy.SQ3 to copy
};

// Copies the folder's data.dll, and its AutoStudy.SQ3 when there is one, into the server of
// `place`: links and exemptions by `learned import`'s rule (a row is there when all its values
// are equal), score rows and counted drugs when the server lacks their key. One transaction:
// all or nothing. Raises DataFolderError for a folder without data.dll, ServerNotSetUp for a
// server without the tables, ESQLiteException for a failure of either side.
ServerUploadCounts UploadToServer(const DataPlace& place);

struct ServerTableState {
    std::string name;
    bool present = false;
    std::int64_t rows = 0;
};

// What the server holds: each table of the program with its rows, in the order of the files.
std::vector<ServerTableState> ServerStatus(const std::string& address);
