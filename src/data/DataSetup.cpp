/*
 * Makes missing database files and finds out why existing ones cannot be used. Making and checking
 * both walk DataFileSpecs with the requested names as a filter, so files are handled in that
 * list's order, whatever the order of the names. Problems are collected as data in FolderProblems;
 * the describing functions turn them into messages, and RequireDataFiles throws with the first. It
 * has to run before the files are opened for work, since opening a missing one would create it.
 */
#include "DataSetup.h"

#include <algorithm>
#include <set>

#include "common/ByteText.h"
#include "data/DataFiles.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"

namespace {

// An error while looking counts as not there, so a file that cannot be reached is reported as
// missing.
bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

void MakeFile(const std::filesystem::path& dir, const DataFileSpec& f) {
    const std::filesystem::path target = dir / f.file;
    // Kept in the same folder so that the rename below stays within one file system and swaps the
    // name in one step.
    const std::filesystem::path temp = dir / (std::string(f.file) + ".part");
    std::error_code ec;
    // A .part left by a run that was killed could already hold tables, and the create statements
    // would then fail.
    std::filesystem::remove(temp, ec);
    try {
        FileDatabase db(temp.string());
        for (const std::string& sql : f.settings)
            db.ExecSQL(sql);
        Transaction transaction(db);
        for (const std::string& sql : f.create)
            db.ExecSQL(sql);
        transaction.Commit();
        // SQLite must be done with the file before its name changes.
        db.Close();
        std::filesystem::rename(temp, target);
    } catch (...) {
        // Leaving the try block destroyed the transaction and the database, so the file is closed
        // by now. The error code keeps a failed removal from replacing the exception that is
        // rethrown.
        std::filesystem::remove(temp, ec);
        throw;
    }
}

std::vector<DataFileProblem> Check(const std::filesystem::path& dir,
                                   const std::vector<std::string>& names) {
    std::vector<DataFileProblem> problems;
    for (const DataFileSpec& f : DataFileSpecs()) {
        const std::filesystem::path path = dir / f.file;
        if (!Exists(path) || std::find(names.begin(), names.end(), f.file) == names.end())
            continue;
        try {
            FileDatabase db(path.string());
            // SQLite puts off reading a file until it is queried, so this statement also exposes a
            // file that is no database or is locked.
            ResultTable t = db.GetTable("SELECT name FROM sqlite_master WHERE type = 'table';");
            std::set<std::string> have;
            for (int r = 0; r < t.RowCount(); ++r, t.Next())
                have.insert(AsciiLower(t.FieldAsString(0)));
            for (const std::string& table : f.tables) {
                if (!have.count(AsciiLower(table))) {
                    problems.push_back({f.file, table, "", false});
                    break;
                }
            }
        } catch (const DatabaseError& e) {
            problems.push_back({f.file, f.tables.front(), e.what(), e.InUse()});
        }
    }
    return problems;
}

} // namespace

std::vector<std::string> InitDataDir(const std::filesystem::path& dir) {
    return InitDataFiles(
        dir, {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName});
}

std::vector<std::string> InitDataFiles(const std::filesystem::path& dir,
                                       const std::vector<std::string>& names) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> made;
    for (const DataFileSpec& f : DataFileSpecs()) {
        // Skipping files that exist lets a rerun after a failure carry on: those made earlier
        // stay, and the rest are made.
        if (Exists(dir / f.file) || std::find(names.begin(), names.end(), f.file) == names.end())
            continue;
        MakeFile(dir, f);
        std::string line = std::string(f.file) + ":";
        for (std::size_t i = 0; i < f.tables.size(); ++i)
            line += (i ? ", " : " ") + f.tables[i];
        made.push_back(line);
    }
    return made;
}

std::vector<DataFileProblem> CheckDataFiles(const std::filesystem::path& dir) {
    return Check(dir, {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName});
}

FolderProblems InspectDataFolder(const std::filesystem::path& dir,
                                 const std::vector<std::string>& names) {
    FolderProblems problems;
    // Unlike the check below, this follows the order of names, so the first name missing is the
    // one DescribeFirst reports.
    for (const std::string& name : names)
        if (!Exists(dir / name))
            problems.missing.push_back(name);
    problems.unusable = Check(dir, names);
    return problems;
}

std::string MissingFileMessage(const std::filesystem::path& dir, const std::string& name) {
    return "The data directory \"" + dir.string() + "\" has no " + name +
           ": \"sorinel-cli init\" makes the missing files, \"sorinel-cli import-masters "
           "FILE...\" fills the masters";
}

std::string DescribeProblem(const std::filesystem::path& dir, const DataFileProblem& p) {
    std::string text = (dir / p.file).string() + ": ";
    // This case comes first because such a problem also carries a reason, and would otherwise be
    // called unreadable and get the advice to move the file away.
    if (p.inUse)
        return text + "it is in use by another program (" + p.reason +
               "); try again when that program is done with it";
    // Check leaves the reason empty for a missing table and fills it when reading failed.
    text += p.reason.empty() ? "the table " + p.table + " is missing"
                             : "it cannot be read as a database (" + p.reason + ")";
    if (p.file == kMasterFileName)
        return text + "; \"sorinel-cli import-masters FILE...\" with the official master files "
                      "makes the tables";
    if (p.file == kIndicationFileName && p.reason.empty())
        return text + "; \"sorinel-cli import-indications FILE\" makes the table";
    return text + "; it is no data file of this program: move it away, then \"sorinel-cli "
                  "init\" makes an empty one";
}

std::string DescribeFirst(const std::filesystem::path& dir, const FolderProblems& problems) {
    if (!problems.missing.empty())
        return MissingFileMessage(dir, problems.missing.front());
    if (!problems.unusable.empty())
        return DescribeProblem(dir, problems.unusable.front());
    return {};
}

void RequireDataFiles(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    FolderProblems problems = InspectDataFolder(dir, names);
    if (!problems.empty())
        throw DataFolderError(dir, std::move(problems));
}
