#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/DataPlace.h"
#include "learning/LearnedFile.h"

// The clinic's server set up, filled from the terminals' folders, copied back into a folder and
// looked at: what `sorinel-cli server` does.

// A server that holds tables of the program's names that the program did not make.
class ForeignServerTables : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Work of the database's owner (setting the server up, looking at every table) asked of a role
// that lacks the rights, a terminal's: the message names the role, what it lacks and the address
// the owner runs the command with.
class ServerRightsMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes on the server whichever table of the learned data, the statistics and the uploads
// (server::AllTables) is missing, with every index, the columns added since an earlier version
// made a table (NULL in its rows), and the server's identity when it has none, in one
// transaction; answers what it made: the names of the tables, then "the columns c5, c6 of Auto"
// for each table it added to (none when everything was there). Raises ForeignServerTables,
// before making anything, when a table of one of those names is there with other columns than
// the program's, or than an earlier version's; ServerRightsMissing, before making anything, for a
// role that may not make tables there or read one of those there.
std::vector<std::string> InitServer(const std::string& address);

// An earlier upload of the same statistics.
struct EarlierUpload {
    bool serversOwn = false; // they came from this server (a folder it was downloaded into)
    std::string when, from;  // else the upload that added them: when, and host:folder
};

struct ServerUploadCounts {
    LearnedImportCounts learned;
    bool statistics = false; // whether the folder had AutoStudy.SQ3 to copy
    // When set, the folder's statistics had been added to the server before: nothing of them
    // was added again.
    std::optional<EarlierUpload> earlier;
    // Score rows (Auto) and counted drugs (CountIY) added as new rows, and those added to the
    // server's row of the same key; months counted added, and those the server held already.
    std::int64_t scoresAdded = 0, scoresSummed = 0, drugsAdded = 0, drugsSummed = 0,
                 monthsAdded = 0, monthsPresent = 0;
    // Values that were no UTF-8 text, said one per line (MakeServerStorable), learned data and
    // statistics alike.
    std::vector<std::string> converted;
};

// Copies the folder's data.dll, and its AutoStudy.SQ3 when there is one, into the server of
// `place`, each file read as one snapshot, in one transaction on the server: all or nothing.
// Links and exemptions go by `learned import`'s rule (a row is there when all its values are
// equal). The statistics are added once per folder: the folder's identity (made in its
// AutoStudy.SQ3 when it has none yet) is recorded on the server with them, so that the same
// folder uploaded again adds nothing and another folder adds its figures: scores, their support
// (patients and passes; unknown on either side is unknown in the sum) and counts summed into the
// server's rows of the same key, new keys added as rows, the months counted merged. A value the
// server cannot store goes as the learned-data file writes it, said in `converted`. Afterwards the
// folder's learned data is no news for this server (RememberLocalDataTold). Raises DataFolderError
// for a folder without data.dll, ServerNotSetUp for a server without every table, DatabaseError for
// a failure of either side; the folder is written (its identity) only once the server was found set
// up.
ServerUploadCounts UploadToServer(const DataPlace& place);

// A folder whose files already hold learned rows or statistics, refused by a download.
class DownloadRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerDownloadCounts {
    LearnedCounts learned;
    std::int64_t scores = 0, drugs = 0, months = 0;
    std::vector<std::string> made; // files made, as InitDataFiles says them
    bool replaced = false;         // rows of the folder were replaced
};

// Copies the server's links, exemptions, groups' notes and statistics (the months counted and
// its identity with them) into the folder's data.dll and AutoStudy.SQ3: the server read as one
// snapshot, both files written in one transaction, the rows in the server's order. A file
// missing from the folder is made first, as `init` makes it. A folder whose data.dll or
// AutoStudy.SQ3 holds any learned row or statistics is refused (DownloadRefused) before
// anything is made or written, unless `replace`: then what they held goes, whole. Statistics
// downloaded carry the server's identity, so that uploading the folder back to the same server
// adds nothing twice. Raises ServerNotSetUp, DataFolderError (a file that is not the program's),
// DatabaseError.
ServerDownloadCounts DownloadFromServer(const DataPlace& place, bool replace);

struct ServerTableState {
    std::string name;
    bool present = false;
    std::int64_t rows = 0;
    std::vector<std::string> missingColumns; // of a table an earlier version made
};

// What the server holds: each table of the program with its rows, in the order of
// server::AllTables, counted in one snapshot. Raises ServerRightsMissing for a role that may not
// read one of them.
std::vector<ServerTableState> ServerStatus(const std::string& address);
