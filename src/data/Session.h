#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/DataPlace.h"
#include "db/FileDatabase.h"

// The data files of one run of the program, the window's life or one command, opened and
// closed by one rule that both follow:
//
// Start: every file the run needs must be there and be a data file of this program, or nothing
// is opened (DataFolderError): opening a missing file would leave it behind empty, working in a
// foreign one would write indexes and statistics into it. Then the three long-lived connections
// are opened in order, each with its indexes: analyzE3.dll, data.dll, analyzE4.dll. A failure
// there is raised as it is; what opened stays open, the rest stays closed, and the run has not
// started. With a server, the learned data is the server's instead of data.dll (and
// AutoStudy.SQ3 is not needed in the folder): it must hold the program's tables
// (ServerNotSetUp otherwise), whose indexes the server's set-up made.
//
// Finish: the upkeep (fresh planner statistics for the three files, data.dll compacted) only
// after a good start, since a file that failed is not known to be this program's and must not
// be written; a statement of it that meets another program's lock is skipped, since the work
// itself is done. Each statement runs where it is due: statistics where a file has none or
// changed during the run, compaction where data.dll has free pages; a server keeps its own.
// Then every connection is closed.
class DataSession {
public:
    explicit DataSession(DataPlace place);
    // Closes without any upkeep; never throws.
    ~DataSession();
    DataSession(const DataSession&) = delete;
    DataSession& operator=(const DataSession&) = delete;

    const DataPlace& Place() const { return place_; }

    // The three files of the check; the automatic learning needs AutoStudy.SQ3 as well.
    static const std::vector<std::string>& CheckFiles();
    static const std::vector<std::string>& AllFiles();

    // Refuses the folder (DataFolderError) unless every file of `needed` is there and can
    // serve, then opens. Raises the first opening failure (DatabaseError naming its file).
    void Start(const std::vector<std::string>& needed = CheckFiles());
    bool Started() const { return started_; }
    // Whether the last start failed at the server (unreachable, or without the tables): the
    // folder's files were fine, and starting again is worth a try once the server is back.
    bool StartFailedOnServer() const {
        return !started_ && place_.OnServer() && failedFile_ == serverFailure_;
    }

    // Whether none of the code masters holds a row (a folder made by init and filled by a
    // learned-data import only): every item would show as "…エラー". Known after a good start.
    bool MastersEmpty() const { return mastersEmpty_; }

    // The connections. Raise DataFileUnusable for a file that failed at start or was never
    // opened: using it would only fail again without saying which file; with a server that
    // could not be reached at the start, a lost server's DatabaseError naming it (without
    // its password).
    FileDatabase& Masters();
    Database& Learned(); // data.dll, or the server's learned data
    FileDatabase& Indications();

    // The upkeep and the close. Answers a note per upkeep statement skipped because another
    // program held the file ("<path>: ANALYZE; skipped: ..."). Raises any other failure of the
    // upkeep, after closing every connection all the same.
    std::vector<std::string> Finish();

    // On: every statement prepared per use. Only the benchmark turns it on.
    void SetReuseStatements(bool reuse);

private:
    friend class ReadBatch;
    void RequireServer() const;
    DataPlace place_;
    std::unique_ptr<FileDatabase> masters_, indications_;
    std::unique_ptr<Database> learned_;
    FileDatabase* learnedFile_ = nullptr; // learned_, when it is data.dll
    std::string failedFile_;
    static constexpr const char* serverFailure_ = "server";
    bool mastersEmpty_ = false;
    unsigned versions_[3] = {}; // each file's DataVersion when it was opened
    bool started_ = false;
};

// The lookups of one whole pass over a claim file share a read transaction on the masters and
// the indications, for as long as this object lives. Create it around a pass inside one
// handler, never around waiting for the user: other programs cannot write these files while it
// lives. data.dll is never held so: another terminal teaches while a pass runs.
class ReadBatch {
public:
    explicit ReadBatch(DataSession& session);
    ~ReadBatch();
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    DataSession& session_;
};
