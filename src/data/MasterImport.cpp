/*
 * Loads code master files into their tables, either replacing a table whole or applying row by row
 * changes. All files are parsed and checked in memory first, so a bad line in the last one stops
 * the run before the database is opened. Each file is then written in its own transaction: the
 * table is widened to fit, an Applier runs the row statements, and the counts are taken around
 * them. If a later file fails, those already committed stay. Results for files of the same table
 * are merged into one entry.
 */
#include "MasterImport.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/MasterTables.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"

namespace {

using masters::Master;

// One line of the file. The fields are kept as a packed copy, so a row outlives the decoded text
// it came from; the code is the third field as a number.
struct Row {
    int line = 0;
    char change = '0';
    std::int64_t code = 0;
    PackedFields fields;

    std::size_t size() const { return fields.size(); }
    std::string_view field(std::size_t i) const { return fields.field(i); }
};

// A file that passed the checks. The master is null only until the first row is parsed, columns is
// the width of the widest row, and the rows keep the file's order, which matters when an update
// names a code twice.
struct MasterFile {
    std::filesystem::path path;
    const Master* master = nullptr;
    bool full = false;
    std::size_t columns = 0;
    std::vector<Row> rows;
};

// The change kinds of the official files: 0 unchanged, 1 deleted, 2 revived, 3 new, 5 changed,
// 9 abolished. Any other would be applied as a guess.
bool KnownChangeKind(std::string_view change) {
    return change.size() == 1 &&
           std::string_view("012359").find(change[0]) != std::string_view::npos;
}

// Checks line by line and raises at the first fault; the width check of a full file can only
// follow once every row is known.
MasterFile ParseMasterFile(const std::filesystem::path& path, std::string_view bytes,
                           MasterFileMode mode) {
    MasterFile f;
    f.path = path;
    const std::string text = DecodeImportText(bytes);
    bool anyUnchanged = false;
    for (const NumberedLine& l : SplitNumberedLines(text)) {
        Row row;
        row.line = l.number;
        if (std::string reason = ParseCsvLine(l.text, row.fields); !reason.empty())
            FailAt(path, l.number, reason);
        if (row.size() > kMaxMasterColumns)
            FailAt(path, l.number,
                   std::to_string(row.size()) + " fields, more than a code master has (at most " +
                       std::to_string(kMaxMasterColumns) + ")");
        // The reads of fields 0, 1 and 2 below depend on this minimum.
        if (row.size() < 3)
            FailAt(path, l.number,
                   std::to_string(row.size()) +
                       " fields, a master row has at least 3 (change kind, "
                       "master kind, code)");
        // The first row settles which master the file is for. A later row with an unknown kind
        // yields null, which differs from that master too, so it is refused by the same
        // comparison.
        const Master* m = masters::MasterOfKind(row.field(1));
        if (f.master == nullptr) {
            if (m == nullptr)
                throw ImportError(path.string() + ": not a code master file: line " +
                                  std::to_string(l.number) + " has \"" + std::string(row.field(1)) +
                                  "\" in column 2, not Y, S, B, T or Z");
            f.master = m;
        } else if (m != f.master) {
            FailAt(path, l.number,
                   "master kind \"" + std::string(row.field(1)) + "\" in a file of " +
                       f.master->label + " (" + f.master->kind + ")");
        }
        const std::string_view change = row.field(0);
        if (!KnownChangeKind(change))
            FailAt(path, l.number,
                   "change kind \"" + std::string(change) + "\" is none of 0, 1, 2, 3, 5, 9");
        row.change = change[0];
        anyUnchanged = anyUnchanged || row.change == '0';
        try {
            row.code = ParseCode(row.field(2));
        } catch (const std::invalid_argument& e) {
            FailAt(path, l.number, e.what());
        }
        f.columns = std::max(f.columns, row.size());
        f.rows.push_back(std::move(row));
    }
    if (f.rows.empty())
        throw ImportError(path.string() + ": not a code master file: it has no rows");
    // When detecting, a single unchanged row makes the file a full one: kinds 3, 5, 0 give full,
    // kinds 3, 5, 9 give an update. The choice is weighty, since a full file also removes the
    // codes it does not name.
    f.full = mode == MasterFileMode::Full || (mode == MasterFileMode::Detect && anyUnchanged);
    if (!f.full)
        return f;
    // A row of another width in a full file is a cut or a damaged line, not a partial update.
    // The file's width is the one most of its rows have, so that the message names the odd
    // row, whether it lacks fields or has more.
    std::map<std::size_t, std::size_t> widths;
    for (const Row& row : f.rows)
        ++widths[row.size()];
    // Starting from the first row's width and replacing it only on a strictly higher count lets
    // the first row win a tie. For widths 34, 35, 35 it starts at 34 (one row), moves to 35 (two
    // rows), and the message then names the first line as the odd one.
    std::size_t width = f.rows.front().size();
    for (const auto& [w, rows] : widths)
        if (rows > widths[width])
            width = w;
    for (const Row& row : f.rows)
        if (row.size() != width)
            FailAt(path, row.line,
                   std::to_string(row.size()) + " fields where the file has " +
                       std::to_string(width));
    return f;
}

MasterFile ReadMasterFile(const std::filesystem::path& path, MasterFileMode mode) {
    return ParseMasterFile(path, ReadImportFile(path), mode);
}

// Repeats the pattern once per column, each # becoming the column's number from 1: three columns
// with "c#" give "c1, c2, c3", and with "?" give "?, ?, ?".
std::string ColumnList(std::size_t columns, const char* each) {
    std::string s;
    for (std::size_t c = 1; c <= columns; ++c) {
        if (c > 1)
            s += ", ";
        std::string item = each;
        for (std::size_t p; (p = item.find('#')) != std::string::npos;)
            item.replace(p, 1, std::to_string(c));
        s += item;
    }
    return s;
}

std::int64_t CountRows(FileDatabase& db, const std::string& table) {
    return db.GetTable("SELECT count(*) FROM " + table + ";").FieldAsInt64(0);
}

// Creates the table, or gives an older one the columns it lacks, so that it has c1 … cN. Runs
// inside the file's transaction, before any row: a failure later in the file takes the new
// columns back with the rows. The library adds one column per statement; the width cap keeps
// that to a few milliseconds.
std::size_t EnsureTable(FileDatabase& db, const Master& m, std::size_t fileColumns) {
    const std::string table = m.table;
    // At least up to the name column, even when the file's rows are narrower. The result is also
    // the number of columns the row statements cover, so further columns of a wider table are not
    // named in them.
    const std::size_t want =
        std::max<std::size_t>(fileColumns, static_cast<std::size_t>(m.nameColumn));
    const std::set<std::string> have = masters::ColumnNamesOf(db, table);
    // No columns means that the table does not exist yet.
    if (have.empty()) {
        db.ExecSQL(masters::CreateMasterTable(table, want));
    } else {
        for (std::size_t c = 1; c <= want; ++c)
            if (!have.count("c" + std::to_string(c)))
                db.ExecSQL(masters::AddMasterColumn(table, c));
    }
    // After the columns, because an index can only be made over columns that are there.
    db.ExecSQL(m.index.CreateInFile());
    // Wrapped in a string_view to compare the names' characters; two plain pointers would compare
    // addresses.
    if (std::string_view(m.table) == masters::MasterOf(ItemKind::Drug).table)
        masters::EnsureGeneralNameIndex(db);
    return want;
}

// The distinct codes as numbers, so that they can be compared with the parsed codes of the file.
std::unordered_set<std::int64_t> CodesOf(FileDatabase& db, const std::string& table) {
    std::unordered_set<std::int64_t> codes;
    ResultTable t = db.GetTable("SELECT DISTINCT c3 FROM " + table + ";");
    for (; !t.Eof(); t.Next()) {
        try {
            codes.insert(ParseCode(t.FieldAsString(0)));
        } catch (const std::invalid_argument&) {
            // A code that is no number can never meet a claim's code; it counts for nothing.
        }
    }
    return codes;
}

// Runs the statements for single rows of one table. Their text depends only on the table and the
// column count, so it is built once and each row merely binds its values; c3, the code, is the key
// throughout.
class Applier {
public:
    Applier(FileDatabase& db, const Master& m, std::size_t columns)
        : db_(db), table_(m.table), columns_(columns) {
        insert_ = "INSERT INTO " + table_ + " (" + ColumnList(columns, "c#") + ") VALUES (" +
                  ColumnList(columns, "?") + ");";
        exists_ = "SELECT 1 FROM " + table_ + " WHERE c3 = ? LIMIT 1;";
        delete_ = "DELETE FROM " + table_ + " WHERE c3 = ?;";
        // For four columns this gives "SET c1 = coalesce(?, c1), c2 = coalesce(?, c2), c4 =
        // coalesce(?, c4) WHERE c3 = ?;", where a NULL bound to a column leaves its old value.
        update_ = "UPDATE " + table_ + " SET ";
        for (std::size_t c = 1; c <= columns; ++c)
            if (c != 3)
                update_ += (c > 1 ? ", c" : "c") + std::to_string(c) + " = coalesce(?, c" +
                           std::to_string(c) + ")";
        update_ += " WHERE c3 = ?;";
    }

    // Binds exactly one value per column. Index 2 is c3, bound as a number; fields beyond the
    // row's end become NULL, while an empty field is stored as empty text.
    void Insert(const Row& row) {
        SqlParams p;
        p.reserve(columns_);
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c == 2)
                p.push_back(SqlParam::Int(row.code));
            else if (c < row.size())
                p.push_back(SqlParam::Text(std::string(row.field(c))));
            else
                p.push_back(SqlParam::Null());
        }
        db_.ExecSQL(insert_, p);
    }
    bool Exists(std::int64_t code) { return db_.HasRow(exists_, {SqlParam::Int(code)}); }
    void Delete(std::int64_t code) { db_.ExecSQL(delete_, {SqlParam::Int(code)}); }
    // Only the fields the row fills; an empty or missing one keeps the stored value.
    void Update(const Row& row) {
        // The order must follow the statement: every column but c3, then the code for the WHERE.
        // With four columns that is c1, c2, c4, code.
        SqlParams p;
        p.reserve(columns_);
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c == 2)
                continue;
            if (c < row.size() && !row.field(c).empty())
                p.push_back(SqlParam::Text(std::string(row.field(c))));
            else
                p.push_back(SqlParam::Null());
        }
        p.push_back(SqlParam::Int(row.code));
        db_.ExecSQL(update_, p);
    }

private:
    // Held by reference, so the database has to outlive the Applier.
    FileDatabase& db_;
    std::string table_;
    std::size_t columns_;
    std::string insert_, exists_, delete_, update_;
};

// Where a run's writing stands, for the progress display.
struct RowCounter {
    // One counter serves all files of a run; the total is complete before the first row is
    // written, because every file is read first.
    ImportProgress& progress;
    std::size_t done = 0, total = 0;
    void Next() { progress.Rows(++done, total); }
};

// Replaces the table's content. With codes 1 and 2 stored and a file holding 2, 3, 3, it counts
// updated 1, inserted 1 and deleted 1, and the table ends with three rows.
void ApplyFull(FileDatabase& db, Applier& apply, const MasterFile& f, ImportCounts& n, int& line,
               RowCounter& rows) {
    // Must be gathered before the delete below empties the table.
    const std::unordered_set<std::int64_t> before = CodesOf(db, f.master->table);
    db.ExecSQL(std::string("DELETE FROM ") + f.master->table + ";");
    std::unordered_set<std::int64_t> seen;
    for (const Row& row : f.rows) {
        line = row.line;
        apply.Insert(row);
        // A code repeated in the file is inserted each time but counted only at its first row.
        if (seen.insert(row.code).second)
            ++(before.count(row.code) ? n.updated : n.inserted);
        rows.Next();
    }
    for (std::int64_t code : before)
        n.deleted += seen.count(code) ? 0 : 1;
}

// Applies the rows in file order; codes the file does not name are left alone.
void ApplyUpdate(Applier& apply, const MasterFile& f, ImportCounts& n, int& line,
                 RowCounter& rows) {
    for (const Row& row : f.rows) {
        line = row.line;
        // Asked anew for each row, because an earlier row may have added or removed the same code:
        // a new row followed by a changed one for an unknown code counts inserted 1 and updated 1.
        const bool exists = apply.Exists(row.code);
        switch (row.change) {
        case '1': // deleted
            // Deleting a code the table lacks changes nothing and is not counted, not even as not
            // found.
            if (exists) {
                apply.Delete(row.code);
                ++n.deleted;
            }
            break;
        case '5': // changed
        case '9': // abolished: old claims still name it, so the row stays
            if (exists) {
                apply.Update(row);
                ++n.updated;
            } else {
                ++n.notFound;
            }
            break;
        default: // 0 unchanged, 2 revived, 3 new: the whole row
            // The insert alone would add a second row beside the old one. The delete takes every
            // row of the code, so copies shrink to one.
            if (exists)
                apply.Delete(row.code);
            apply.Insert(row);
            ++(exists ? n.updated : n.inserted);
            break;
        }
        rows.Next();
    }
}

// Writes one file as a unit. An exception leaves the block before the commit, and is raised again
// with the file's name and, once rows are being applied, the line.
ImportCounts ApplyFile(FileDatabase& db, const MasterFile& f, RowCounter& rows) {
    ImportCounts n;
    n.table = f.master->table;
    n.label = f.master->label;
    int line = 0;
    try {
        Transaction transaction(db);
        // Comes before the count, which would fail on a table that does not exist.
        const std::size_t columns = EnsureTable(db, *f.master, f.columns);
        n.before = CountRows(db, n.table);
        Applier apply(db, *f.master, columns);
        if (f.full)
            ApplyFull(db, apply, f, n, line, rows);
        else
            ApplyUpdate(apply, f, n, line, rows);
        n.after = CountRows(db, n.table);
        transaction.Commit();
    } catch (const std::exception& e) {
        const std::string where = line > 0 ? ": line " + std::to_string(line) : "";
        throw ImportError(f.path.string() + where + ": " + FailureText(e) +
                          " (nothing of this file was written)");
    }
    return n;
}

} // namespace

// Runs the import's own parser on bytes in memory, so its verdict matches what an import would
// accept.
MasterFileSummary ReadMasterBytes(const std::filesystem::path& name, std::string_view bytes,
                                  MasterFileMode mode) {
    const MasterFile f = ParseMasterFile(name, bytes, mode);
    return {f.master->table, f.full, f.rows.size(), f.columns};
}

std::vector<ImportCounts> ImportMasters(const std::filesystem::path& dataDir,
                                        const std::vector<std::filesystem::path>& files,
                                        MasterFileMode mode, ImportProgress& progress) {
    if (files.empty())
        throw ImportError("no master file given");
    const int count = static_cast<int>(files.size());
    std::vector<MasterFile> read;
    // Declared outside both loops: the first adds to its total, the second advances it.
    RowCounter rows{progress};
    for (const std::filesystem::path& path : files) {
        // The number of files read so far is the index of the next one.
        progress.Reading(path, static_cast<int>(read.size()), count);
        read.push_back(ReadMasterFile(path, mode));
        const MasterFile& f = read.back();
        rows.total += f.rows.size();
        progress.Read(path, std::string(f.master->label) + " (" + f.master->table + "), " +
                                (f.full ? "full" : "update") + ", " +
                                std::to_string(f.rows.size()) + " rows, " +
                                std::to_string(f.columns) + " columns");
    }

    // Every file read and checked: the data folder gets what it lacks, so that one import makes
    // a folder the programs can work in.
    for (const std::string& made : InitDataDir(dataDir))
        progress.Made(made);
    FileDatabase db((dataDir / kMasterFileName).string());
    std::vector<ImportCounts> total;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const MasterFile& f = read[i];
        progress.Writing(f.path, static_cast<int>(i), count);
        const ImportCounts n = ApplyFile(db, f, rows);
        progress.Written(f.path);
        // Several files may feed one table, for instance a full file and then its update. Changes
        // add up, before stays that of the first file and after becomes that of the last: 10 rows,
        // then 12, then 13 report before 10, after 13.
        auto it = std::find_if(total.begin(), total.end(),
                               [&](const ImportCounts& t) { return t.table == n.table; });
        if (it == total.end()) {
            total.push_back(n);
        } else {
            it->inserted += n.inserted;
            it->updated += n.updated;
            it->deleted += n.deleted;
            it->notFound += n.notFound;
            it->after = n.after;
        }
    }
    return total;
}
