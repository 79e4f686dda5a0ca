/*
 * Builds absent database files, checks present ones and picks the folder for them. Files() is the
 * one description of what the files must hold, and both InitDataDir and Check walk it, so a table
 * added there is created in new files and demanded of existing ones. Check produces problem
 * records, DescribeProblem turns one into text, and RequireDataFiles throws that text.
 * ChooseDataDir stands apart: it only names a folder, which InitDataDir may still have to create.
 */
#include "DataSetup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>

#include "common/ByteText.h"
#include "db/DataFiles.h"
#include "db/SQLiteDatabase.h"
#include "db/SQLiteException.h"
#include "db/Schema.h"
#include "db/Statements.h"
#include "db/Transaction.h"

namespace {

// The list of tables must not be empty, since Check takes its first name when a file cannot be
// read. The create statements run from front to back, so a table has to stand before its indexes.
struct FileTables {
    const char* file;
    std::vector<std::string> tables;
    std::vector<std::string> create; // table statements, then index statements
};

std::vector<FileTables> Files() {
    FileTables masters{kMasterFileName, {}, {}};
    for (const schema::Master& m : schema::kMasters) {
        masters.tables.push_back(m.table);
        masters.create.push_back(schema::CreateMasterTable(m.table, m.officialColumns));
    }
    for (const char* index : statements::kMasterIndexes)
        masters.create.push_back(index);
    FileTables learn{
        kLearnFileName, {"brain", "musi"}, {schema::kCreateBrain, schema::kCreateMusi}};
    for (const char* index : statements::kLearnIndexes)
        learn.create.push_back(index);
    FileTables indications{kIndicationFileName, {"spine"}, {schema::kCreateSpine}};
    for (const char* index : statements::kIndicationIndexes)
        indications.create.push_back(index);
    FileTables statistics{
        kAutoStudyFileName, {"Auto", "CountIY"}, {schema::kCreateAuto, schema::kCreateCountIY}};
    for (const char* index : statements::kAutoStudyIndexes)
        statistics.create.push_back(index);
    return {masters, learn, indications, statistics};
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

void MakeFile(const std::filesystem::path& dir, const FileTables& f) {
    const std::filesystem::path target = dir / f.file;
    const std::filesystem::path temp = dir / (std::string(f.file) + ".part");
    std::error_code ec;
    // A .part file left by a run that was cut short would be opened with its old contents, so it
    // goes first; having none is no error.
    std::filesystem::remove(temp, ec);
    try {
        TSQLiteDatabase db(temp.string());
        Transaction transaction(db);
        for (const std::string& sql : f.create)
            db.ExecSQL(sql);
        transaction.Commit();
        // Closed before the rename, because SQLite derives its journal's name from the path it
        // opened and must not go on working under a name that is gone.
        db.Close();
        std::filesystem::rename(temp, target);
    } catch (...) {
        // Unwinding has already destroyed transaction and db here. The error code keeps a failed
        // removal from replacing the exception that is raised again below.
        std::filesystem::remove(temp, ec);
        throw;
    }
}

} // namespace

std::vector<std::string> InitDataDir(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> made;
    for (const FileTables& f : Files()) {
        if (Exists(dir / f.file))
            continue;
        MakeFile(dir, f);
        std::string line = std::string(f.file) + ":";
        for (std::size_t i = 0; i < f.tables.size(); ++i)
            line += (i ? ", " : " ") + f.tables[i];
        made.push_back(line);
    }
    return made;
}

namespace {

std::vector<DataFileProblem> Check(const std::filesystem::path& dir,
                                   const std::vector<std::string>& names) {
    std::vector<DataFileProblem> problems;
    for (const FileTables& f : Files()) {
        const std::filesystem::path path = dir / f.file;
        if (!Exists(path) || std::find(names.begin(), names.end(), f.file) == names.end())
            continue;
        try {
            TSQLiteDatabase db(path.string());
            TSQLiteTable t = db.GetTable("SELECT name FROM sqlite_master WHERE type = 'table';");
            std::set<std::string> have;
            for (int r = 0; r < t.RowCount(); ++r, t.Next())
                have.insert(AsciiLower(t.FieldAsString(0)));
            for (const std::string& table : f.tables) {
                // Both sides are lowered because SQLite matches table names without regard to
                // ASCII case. The search stops at the first gap: a data.dll with neither brain nor
                // musi gives one problem, naming brain.
                if (!have.count(AsciiLower(table))) {
                    problems.push_back({f.file, table, ""});
                    break;
                }
            }
        } catch (const ESQLiteException& e) {
            // The non-empty reason, not the table, is what makes DescribeProblem speak of an
            // unreadable file.
            problems.push_back({f.file, f.tables.front(), e.what()});
        }
    }
    return problems;
}

} // namespace

std::vector<DataFileProblem> CheckDataFiles(const std::filesystem::path& dir) {
    return Check(dir, {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName});
}

std::string DataFolderProblem(const std::filesystem::path& dir,
                              const std::vector<std::string>& names) {
    // Missing files are looked for first because Check passes over them in silence.
    for (const std::string& name : names)
        if (!Exists(dir / name))
            return MissingFileMessage(dir, name);
    const std::vector<DataFileProblem> problems = Check(dir, names);
    return problems.empty() ? std::string() : DescribeProblem(dir, problems.front());
}

void RequireDataFiles(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    if (const std::string problem = DataFolderProblem(dir, names); !problem.empty())
        throw std::runtime_error(problem);
}

std::string DescribeProblem(const std::filesystem::path& dir, const DataFileProblem& p) {
    std::string text = (dir / p.file).string() + ": ";
    text += p.reason.empty() ? "the table " + p.table + " is missing"
                             : "it cannot be read as a database (" + p.reason + ")";
    // The masters get the import advice for either kind of problem. The indications get theirs
    // only for a missing table; an unreadable analyzE4.dll falls through to the last advice.
    if (p.file == kMasterFileName)
        return text + "; \"sorinel-cli import-masters FILE...\" with the official master files "
                      "makes the tables";
    if (p.file == kIndicationFileName && p.reason.empty())
        return text + "; \"sorinel-cli import-indications FILE\" makes the table";
    return text + "; it is no data file of this program: move it away, then \"sorinel-cli "
                  "init\" makes an empty one";
}

bool IsWritableDir(const std::filesystem::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

std::filesystem::path
ChooseDataDir(const std::optional<std::filesystem::path>& given,
              const std::filesystem::path& programDir, const std::filesystem::path& userDataDir,
              const std::function<bool(const std::filesystem::path&)>& writable) {
    if (given)
        return *given;
    // One of the four files is enough, and this comes before the write test, so a read-only folder
    // that already holds data is still chosen.
    for (const char* name :
         {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName})
        if (Exists(programDir / name))
            return programDir;
    // An installed program's folder is never a data folder, whoever runs it.
    const std::string dir = programDir.string();
    // rfind with position 0 tests for a prefix: "/usr/bin" matches "/usr/" while "/usrdata" does
    // not.
    const bool system = dir.rfind("/usr/", 0) == 0 || dir == "/usr" || dir.rfind("/bin", 0) == 0;
    if (!system && writable(programDir))
        return programDir;
    return userDataDir;
}

std::filesystem::path UserDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored; otherwise the data folder would change with the working
    // directory.
    if (xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "sorinel";
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the answer is "/.local/share/sorinel".
    return std::filesystem::path(home && home[0] ? home : "/") / ".local" / "share" / "sorinel";
}
