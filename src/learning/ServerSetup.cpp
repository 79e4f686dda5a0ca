/*
 * Sets up the PostgreSQL tables, adds a folder's learned data and statistics to them, writes the
 * server's content back into a folder, and reports the state of the tables. An upload reads the
 * folder's files first and then writes in one server transaction; the folder's identity, recorded
 * with it, keeps the statistics from being added twice. A download reads the server in one
 * snapshot, then replaces the contents of both local files in one SQLite transaction and gives the
 * folder the server's identity. EarlierUploadOf recognises that identity later, which is why
 * InitServer stores one.
 */
#include "ServerSetup.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <unordered_map>

#include "common/ByteText.h"
#include "common/LocalTime.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/LearnedTables.h"
#include "data/LocalLearnedData.h"
#include "data/ReadSnapshot.h"
#include "data/ServerTables.h"
#include "data/StatisticsTables.h"
#include "db/FileDatabase.h"
#include "db/PgDatabase.h"
#include "db/Transaction.h"

namespace {

// Names are compared without regard to ASCII case, as PostgreSQL folds unquoted names to lower
// case while the schemas may spell them with capitals.
bool Holds(const std::vector<std::string>& names, const std::string& table) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return AsciiLower(n) == AsciiLower(table); });
}

// 128 random bits: two folders never draw the same.
std::string NewIdentity() {
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    // Four words of eight hex digits each, highest digit first, make 32 characters.
    for (int word = 0; word < 4; ++word) {
        const std::uint32_t bits = random();
        for (int shift = 28; shift >= 0; shift -= 4)
            id += digits[(bits >> shift) & 0xF];
    }
    return id;
}

// Where an upload came from, for whoever reads the server's record: host and folder.
std::string Origin(const std::filesystem::path& dir) {
    // gethostname may leave a name that it cut short without a terminator; the last byte, which it
    // is not given, stays zero.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    std::error_code ec;
    // A path that cannot be made absolute is recorded as given rather than failing the upload.
    const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    return std::string(host) + ":" + (ec ? dir : absolute).string();
}

using Value = std::optional<std::string>;

// A number as a file holds it; one that is no whole number goes as text, which the server
// refuses with its reason rather than storing another number.
SqlParam Number(const ResultTable& t, int c) {
    if (t.FieldIsNull(c))
        return SqlParam::Null();
    const std::string text = t.FieldAsString(c);
    std::int64_t value = 0;
    // The whole text has to be consumed: "12" becomes an integer, while "12.5" stops at the point
    // and goes as text, as does a number beyond 64 bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return SqlParam::Text(text);
    return SqlParam::Int(value);
}

// The rows of a folder's statistics, as a server can store them.
struct FolderStatistics {
    std::string identity;
    struct Score {
        Value key, drug, disease;
        // Kept as parameters rather than integers, since Number may answer NULL, an integer or
        // text, and each has to reach the server as it is.
        SqlParam score = SqlParam::Null(), patients = SqlParam::Null(), months = SqlParam::Null();
    };
    std::vector<Score> scores;
    struct Counted {
        Value drug;
        SqlParam count = SqlParam::Null(); // count minus one, as CountIY holds it
    };
    std::vector<Counted> counts;
    std::vector<std::vector<Value>> months;
};

// The folder's identity, made when it has none: before anything goes to the server, so that
// whatever happens there, the folder keeps the one identity it was recorded under.
std::string FolderIdentity(FileDatabase& file) {
    // Whether the identity is there to read is asked first; when that or the read itself finds
    // nothing, a new one is made below.
    if (file.HasRow(statistics::kIdentityExists))
        if (const std::optional<std::string> id = file.FirstField(statistics::kIdentity))
            return *id;
    const std::string id = NewIdentity();
    Transaction transaction(file);
    file.ExecSQL(statistics::kIdentityTable.CreateInFile());
    file.ExecSQL(statistics::kInsertIdentity, {SqlParam::Text(id)});
    transaction.Commit();
    return id;
}

// Reads the folder's scores, counts and months into memory, so that the upload holds no server
// transaction open while the file is read. The file may be written to first: it gets an identity
// when it has none, and EnsureStatisticsColumns runs before the rows are read. `converted` gains a
// message for every text value that had to be escaped.
FolderStatistics ReadFolderStatistics(const std::filesystem::path& path,
                                      std::vector<std::string>& converted) {
    FileDatabase file(path.string());
    FolderStatistics s;
    s.identity = FolderIdentity(file);
    EnsureStatisticsColumns(file);
    // A value that the server could not store is escaped and reported with its table, row and
    // column, rather than failing the whole upload. NULL passes through unchanged. Rows and
    // columns are reported counting from 1.
    const auto storable = [&](Value v, const char* table, int row, int column) {
        if (v && !ServerStorable(*v)) {
            *v = EscapedLearnedValue(*v);
            converted.push_back(path.string() + ": " + table + " row " + std::to_string(row) +
                                ", c" + std::to_string(column) +
                                ": not UTF-8 text; stored on the server as \"" + *v + "\"");
        }
        return v;
    };
    // Begun only after the identity and the columns are seen to, so that those writes are over and
    // all the rows come from one state of the file.
    ReadSnapshot snapshot(file);
    ResultTable scores = file.GetTable(statistics::kEveryScore);
    for (int r = 0; r < scores.RowCount(); ++r, scores.Next())
        s.scores.push_back({storable(scores.StoredText(0), "Auto", r + 1, 1),
                            storable(scores.StoredText(1), "Auto", r + 1, 2),
                            storable(scores.StoredText(2), "Auto", r + 1, 3), Number(scores, 3),
                            Number(scores, 4), Number(scores, 5)});
    ResultTable counted = file.GetTable(statistics::kEveryCount);
    for (int r = 0; r < counted.RowCount(); ++r, counted.Next())
        s.counts.push_back(
            {storable(counted.StoredText(0), "CountIY", r + 1, 1), Number(counted, 1)});
    if (file.HasRow(statistics::kMonthsExist)) {
        ResultTable months = file.GetTable(statistics::kEveryMonth);
        for (int r = 0; r < months.RowCount(); ++r, months.Next())
            s.months.push_back({storable(months.StoredText(0), "Months", r + 1, 1),
                                storable(months.StoredText(1), "Months", r + 1, 2),
                                storable(months.StoredText(2), "Months", r + 1, 3)});
    }
    snapshot.End();
    file.Close();
    return s;
}

// Tells whether a folder's figures are in the server already. Either the folder carries the
// server's own identity, which a download gave it, or its identity is in the record of uploads;
// none means that the figures are new here and may be added.
std::optional<EarlierUpload> EarlierUploadOf(Database& db, const std::string& identity) {
    // A server without an identity gives an empty optional, which never equals a string, so the
    // record of uploads decides.
    if (db.FirstField(statistics::kIdentity) == identity)
        return EarlierUpload{true, {}, {}};
    ResultTable t = db.GetTable(statistics::kUploadOf, {SqlParam::Text(identity)});
    if (t.RowCount() == 0)
        return std::nullopt;
    return EarlierUpload{false, t.FieldAsString(0), t.FieldAsString(1)};
}

// The folder's figures added to the server's, inside the upload's transaction.
void AddStatistics(Database& db, const FolderStatistics& s, ServerUploadCounts& counts) {
    // The first row of each key and drug the server holds: a figure of the folder is added
    // there, once.
    std::unordered_map<std::string, std::int64_t> keys, drugs;
    db.ForEachNumberedText(statistics::kAllKeys, [&](std::int64_t rowid, std::string_view key) {
        // emplace leaves a key that is already there alone, which keeps the first row where the
        // server holds a key more than once.
        keys.emplace(key, rowid);
    });
    db.ForEachNumberedText(
        statistics::kAllCountRows,
        [&](std::int64_t rowid, std::string_view drug) { drugs.emplace(drug, rowid); });
    // A NULL key is looked up nowhere and so counts as absent: its row is inserted as new rather
    // than joined to another.
    const auto at = [](const std::unordered_map<std::string, std::int64_t>& rows, const Value& v) {
        const auto it = v ? rows.find(*v) : rows.end();
        return it == rows.end() ? std::optional<std::int64_t>() : it->second;
    };
    // ExecEach asks for one set of parameters at a time until the answer is false. `k` lives
    // outside the lambda and is advanced before each return, so that the next call goes on after
    // the row just handed out.
    std::size_t k = 0;
    db.ExecEach(statistics::kAddScoreAt, [&](SqlParams& four) {
        for (; k < s.scores.size(); ++k) {
            const std::optional<std::int64_t> rowid = at(keys, s.scores[k].key);
            if (!rowid)
                continue;
            ++counts.scoresSummed;
            // A NULL score adds nothing, as a sum passes it over. The support adds as the
            // score does, and where either side's is unknown (NULL), so is the sum's.
            if (std::holds_alternative<std::monostate>(s.scores[k].score.value()))
                continue;
            four = {s.scores[k].score, s.scores[k].patients, s.scores[k].months,
                    SqlParam::Int(*rowid)};
            ++k;
            return true;
        }
        return false;
    });
    // The second walk takes the rows that the first passed over. `keys` stays as read before the
    // additions, so both walks divide the folder's rows in the same way and none is both added to
    // and inserted.
    k = 0;
    db.ExecEach(statistics::kInsertScore, [&](SqlParams& six) {
        for (; k < s.scores.size(); ++k) {
            const FolderStatistics::Score& row = s.scores[k];
            if (at(keys, row.key))
                continue;
            ++counts.scoresAdded;
            six = {SqlParam::Stored(row.key),
                   SqlParam::Stored(row.drug),
                   SqlParam::Stored(row.disease),
                   row.score,
                   row.patients,
                   row.months};
            ++k;
            return true;
        }
        return false;
    });
    // CountIY holds a count minus one: n met there and m here are n + m, one more than the sum.
    k = 0;
    db.ExecEach(statistics::kAddCountAt, [&](SqlParams& two) {
        for (; k < s.counts.size(); ++k) {
            const std::optional<std::int64_t> rowid = at(drugs, s.counts[k].drug);
            if (!rowid)
                continue;
            ++counts.drugsSummed;
            const SqlParam::Value& v = s.counts[k].count.value();
            // A drug without a count here is still reported as summed, though there is nothing to
            // add.
            if (std::holds_alternative<std::monostate>(v))
                continue;
            const auto* n = std::get_if<std::int64_t>(&v);
            // Met 5 times on the server, stored as 4, and 3 times in the folder, stored as 2: the
            // 4 grows by 2 + 1 to 7, which stands for 8. A count that is text goes as it stands.
            two = {n ? SqlParam::Int(*n + 1) : s.counts[k].count, SqlParam::Int(*rowid)};
            ++k;
            return true;
        }
        return false;
    });
    k = 0;
    db.ExecEach(statistics::kInsertCounted, [&](SqlParams& two) {
        for (; k < s.counts.size(); ++k) {
            if (at(drugs, s.counts[k].drug))
                continue;
            ++counts.drugsAdded;
            // A new drug keeps the stored form, count minus one, so nothing is added to it.
            two = {SqlParam::Stored(s.counts[k].drug), s.counts[k].count};
            ++k;
            return true;
        }
        return false;
    });
    // The months: each count of a month once, as many times as it was counted.
    std::map<std::vector<Value>, std::int64_t> there;
    ResultTable months = db.GetTable(statistics::kEveryMonth);
    for (int r = 0; r < months.RowCount(); ++r, months.Next())
        ++there[{months.StoredText(0), months.StoredText(1), months.StoredText(2)}];
    for (const std::vector<Value>& month : s.months) {
        // Each match uses up one row of the server: with the same month twice in the folder and
        // once on the server, one is present and one is added.
        if (auto it = there.find(month); it != there.end() && it->second > 0) {
            --it->second;
            ++counts.monthsPresent;
            continue;
        }
        db.ExecSQL(
            statistics::kInsertMonth,
            {SqlParam::Stored(month[0]), SqlParam::Stored(month[1]), SqlParam::Stored(month[2])});
        ++counts.monthsAdded;
    }
}

} // namespace

namespace {

// The tables of `tables` there that the connection's role may not read: a terminal's role is
// granted the rows of the learned data and the statistics only, never Identity and Uploads.
std::vector<std::string> Unreadable(PgDatabase& db, const std::vector<TableSchema>& tables,
                                    const std::vector<std::string>& there) {
    // The name is put in lower case and quoted together with the current schema, so that the check
    // meets that very table and not one of the same name elsewhere on the search path.
    static const Statement readable(
        {},
        "SELECT 1 WHERE has_table_privilege(quote_ident(current_schema()) || '.' || "
        "quote_ident(lower($1)), 'SELECT')",
        Statement::Read);
    std::vector<std::string> names;
    // Only tables that exist are asked about, since has_table_privilege raises an error for a name
    // that is not there.
    for (const TableSchema& t : tables)
        if (Holds(there, t.name) && !db.HasRow(readable, {SqlParam::Text(t.name)}))
            names.emplace_back(t.name);
    return names;
}

// Work of the database's owner asked of a role that lacks the rights: said as such, with the
// address (the role's name in it) that the owner runs it with.
[[noreturn]] void OwnersWork(PgDatabase& db, const std::string& command, const std::string& lacks) {
    ResultTable roles =
        db.GetTable(Statement({},
                              "SELECT current_user, pg_get_userbyid(datdba) FROM pg_database "
                              "WHERE datname = current_database()",
                              Statement::Read));
    const std::string role = roles.FieldAsString(0), owner = roles.FieldAsString(1);
    // postgresql://[user@]host…: the owner's name in the user's place.
    std::string rest = db.Path().substr(db.Path().find("//") + 2);
    // From "clerk@host/data" only "host/data" is kept, to be put behind the owner's name; without
    // a user the rest stays whole.
    if (const std::size_t at = rest.find('@'); at != std::string::npos)
        rest.erase(0, at + 1);
    throw ServerRightsMissing(db.Path() + ": the role " + role + " " + lacks + ": \"sorinel-cli " +
                              "server " + command + "\" is for the database's owner, " + owner +
                              ": run it with --server postgresql://" + owner + "@" + rest +
                              "; nothing was done");
}

std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    return list;
}

} // namespace

// Makes the tables that are absent and adds the columns that an earlier table lacks, answering
// with what was made. Everything is checked and collected before BEGIN, so that a foreign table or
// a missing right stops the work before anything is written. Where no table or column is missing
// the answer is empty, but an identity is still stored if there is none.
std::vector<std::string> InitServer(const std::string& address) {
    const std::vector<TableSchema> tables = server::AllTables();
    PgDatabase db(address, tables);
    const std::vector<std::string> there = db.TableNames();
    // A role without the rights sees the owner's tables without their columns: that is said,
    // not taken for tables of another program.
    if (!db.HasRow(Statement({}, "SELECT 1 WHERE has_schema_privilege(current_schema(), 'CREATE')",
                             Statement::Read)))
        OwnersWork(db, "init", "may not make tables in this database (CREATE on its schema)");
    if (const std::vector<std::string> hidden = Unreadable(db, tables, there); !hidden.empty())
        OwnersWork(db, "init",
                   "may not read the table" + std::string(hidden.size() > 1 ? "s " : " ") +
                       Listed(hidden));
    std::vector<std::string> missing, made, added;
    for (const TableSchema& t : tables) {
        if (!Holds(there, t.name)) {
            missing.push_back(t.name);
            continue;
        }
        std::vector<std::string> expected = t.ColumnNames();
        // A server table begins with a rowid column, which the schema's own list of columns does
        // not name.
        expected.insert(expected.begin(), "rowid");
        const std::vector<std::string> columns = db.ColumnNames(t.name);
        // A table an earlier version made lacks the columns added since, at its end.
        std::vector<TableSchema::Column> later;
        // Only columns at the end may be missing: those there have to be the beginning of the
        // expected list. Otherwise `later` stays empty and the table is refused below.
        if (columns.size() < expected.size() &&
            std::equal(columns.begin(), columns.end(), expected.begin()))
            later = t.MissingColumns(columns);
        // Refused when the difference cannot be mended: there is nothing to add, or one of the
        // missing columns is not marked as added later, so that even an early table of this
        // program would have had it.
        if (columns != expected &&
            (later.empty() || std::any_of(later.begin(), later.end(),
                                          [](const TableSchema::Column& c) { return !c.later; }))) {
            std::string list;
            for (const std::string& c : columns)
                list += (list.empty() ? "" : ", ") + c;
            throw ForeignServerTables(
                db.Path() + ": the table " + std::string(t.name) + " is there with the columns (" +
                list + "), not made by sorinel: nothing was made; use an empty database");
        }
        if (later.empty())
            continue;
        std::string names;
        for (const TableSchema::Column& c : later) {
            // Only collected here: another table further on in the loop may still be refused, and
            // then nothing must have changed.
            added.push_back(t.AddColumnOnServer(c));
            names += (names.empty() ? "" : ", ") + std::string(c.name);
        }
        made.push_back("the column" + std::string(later.size() > 1 ? "s " : " ") + names + " of " +
                       t.name);
    }
    std::vector<std::string> statements = server::CreateStatements(missing);
    statements.insert(statements.end(), added.begin(), added.end());
    made.insert(made.begin(), missing.begin(), missing.end());
    // PostgreSQL takes CREATE and ALTER inside a transaction, so the tables, the columns and the
    // identity come together or not at all.
    db.ExecServerSQL("BEGIN", Statement::Begin);
    try {
        for (const std::string& sql : statements)
            db.ExecServerSQL(sql);
        // What a folder downloaded from this server carries, so that it never adds the
        // server's own figures to it again.
        if (!db.FirstField(statistics::kIdentity))
            db.ExecSQL(statistics::kInsertIdentity, {SqlParam::Text(NewIdentity())});
        db.ExecServerSQL("COMMIT");
    } catch (...) {
        db.Close(); // the server rolls back what the lost session began
        throw;
    }
    db.Close();
    return made;
}

// The learned rows go with every upload, but the statistics only once for each identity: figures
// are summed, and a second time would double them. A folder without a statistics file uploads its
// learned data alone.
ServerUploadCounts UploadToServer(const DataPlace& place) {
    RequireDataFiles(place.dir, {kLearnFileName});
    const std::filesystem::path statisticsFile = place.dir / kAutoStudyFileName;
    const bool withStatistics = std::filesystem::exists(statisticsFile);
    if (withStatistics)
        RequireDataFiles(place.dir, {kAutoStudyFileName});

    const std::vector<TableSchema> tables = server::AllTables();
    PgDatabase db(place.server, tables);
    // Comes before the folder's files are read, since reading the statistics may already write an
    // identity into the file.
    RequireServerTables(db, tables);

    ServerUploadCounts counts;
    std::vector<LearnedRow> rows;
    {
        FileDatabase learnedFile((place.dir / kLearnFileName).string());
        ReadSnapshot snapshot(learnedFile);
        rows = ReadLearnedRows(learnedFile);
        snapshot.End();
        learnedFile.Close();
    }
    counts.converted = MakeServerStorable(rows, (place.dir / kLearnFileName).string());
    FolderStatistics folder;
    if (withStatistics)
        folder = ReadFolderStatistics(statisticsFile, counts.converted);

    Transaction transaction(db);
    counts.learned = AddLearnedRows(db, rows);
    if (withStatistics) {
        counts.statistics = true;
        counts.earlier = EarlierUploadOf(db, folder.identity);
        if (!counts.earlier) {
            AddStatistics(db, folder, counts);
            // Recorded in the transaction that adds the figures, so that a failed upload leaves
            // neither and can be run again.
            db.ExecSQL(statistics::kInsertUpload,
                       {SqlParam::Text(folder.identity), SqlParam::Text(LocalTimeNow()),
                        SqlParam::Text(Origin(place.dir))});
        }
    }
    transaction.Commit();
    db.Close();
    RememberLocalDataTold(place);
    return counts;
}

namespace {

// The download's connection holds AutoStudy.SQ3 attached under this name beside data.dll: its
// statements name their tables with it (TableSchema's …InFile(kStatisticsSchema)).
constexpr const char* kStatisticsSchema = "stats";

// A table name cannot be a parameter, so it is written into the SQL text; the callers here take it
// from the table schemas, with a prefix where a file is attached.
std::int64_t CountOf(Database& db, const std::string& table) {
    const std::string count = "SELECT count(*) FROM " + table;
    return db.GetTable(Statement(count + ";", count, Statement::Read)).FieldAsInt64(0);
}

// What one file holds of the tables named (those it has), as "data.dll: brain 3, musi 1"; ""
// when it holds no row of them. `schema` names the file on a connection that holds it attached.
std::string Held(Database& db, const std::string& file, const std::vector<std::string>& tables,
                 const std::string& schema = {}) {
    std::vector<std::string> there;
    // With `schema` given the tables are taken to be there, as the download sees to them first; a
    // missing one would make the count fail.
    if (schema.empty())
        there = db.TableNames();
    std::string part;
    for (const std::string& t : tables) {
        if (schema.empty() && !Holds(there, t))
            continue;
        if (const std::int64_t n = CountOf(db, schema + t); n > 0)
            part += (part.empty() ? "" : ", ") + t + " " + std::to_string(n);
    }
    return part.empty() ? "" : file + ": " + part;
}

const std::vector<std::string>& LearnedTableNames() {
    static const std::vector<std::string> names = TableNames(server::LearnedTables());
    return names;
}
const std::vector<std::string>& StatisticsTableNames() {
    static const std::vector<std::string> names = TableNames(server::StatisticsTables());
    return names;
}

std::string Joined(const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

} // namespace

// Puts the server's content in place of what the folder's files hold. The server is read whole and
// its connection closed before the folder is touched, so a failure up to there leaves the folder
// as it was. Without `replace`, a folder that holds rows of its own raises DownloadRefused.
ServerDownloadCounts DownloadFromServer(const DataPlace& place, bool replace) {
    const std::vector<TableSchema> tables = server::AllTables();
    PgDatabase db(place.server, tables);
    RequireServerTables(db, tables);
    // The whole server as one moment had it: no exemption without its group's note, no count
    // without its scores.
    ReadSnapshot snapshot(db);
    const std::vector<LearnedRow> rows = ReadLearnedRows(db);
    // These results are walked only after the connection is closed, inside the file's transaction,
    // so they have to hold their rows without it.
    ResultTable scores = db.GetTable(statistics::kEveryScore);
    ResultTable counted = db.GetTable(statistics::kEveryCount);
    ResultTable months = db.GetTable(statistics::kEveryMonth);
    const std::optional<std::string> identity = db.FirstField(statistics::kIdentity);
    snapshot.End();
    db.Close();

    const std::vector<std::string> files = ServerHeldFiles();
    std::vector<std::string> there;
    for (const std::string& f : files)
        if (std::filesystem::exists(place.dir / f))
            there.push_back(f);
    RequireDataFiles(place.dir, there);
    const auto refuse = [&](const std::string& held) {
        return DownloadRefused(place.dir.string() +
                               ": the folder holds learned data or "
                               "statistics of its own (" +
                               held +
                               "): nothing was written; --replace replaces them with the "
                               "server's, or download into an empty folder");
    };
    // Said before anything is made or written; read again under the write lock below.
    if (!replace) {
        std::string held;
        for (const std::string& f : there) {
            FileDatabase probe((place.dir / f).string());
            held = Joined(
                held,
                Held(probe, f, f == kLearnFileName ? LearnedTableNames() : StatisticsTableNames()));
            probe.Close();
        }
        if (!held.empty())
            throw refuse(held);
    }
    ServerDownloadCounts counts;
    counts.made = InitDataFiles(place.dir, files);

    FileDatabase file((place.dir / kLearnFileName).string());
    // The name written here and in the DETACH below has to agree with kStatisticsSchema, which the
    // statements in between use. The path goes as a parameter, so a quote in a folder's name needs
    // no escaping.
    file.ExecSQL("ATTACH DATABASE ? AS stats;",
                 {SqlParam::Text((place.dir / kAutoStudyFileName).string())});
    {
        // Both files in one transaction: SQLite commits attached files together.
        Transaction transaction(file);
        // Files that were there before may lack these tables and columns, and the counts, deletes
        // and inserts below need them.
        EnsureGroupTable(file);
        file.ExecSQL(statistics::kMonthsTable.CreateInFile(kStatisticsSchema));
        file.ExecSQL(statistics::kIdentityTable.CreateInFile(kStatisticsSchema));
        EnsureStatisticsColumns(file, kStatisticsSchema);
        const std::string held = Joined(Held(file, kLearnFileName, LearnedTableNames(), "main."),
                                        Held(file, kAutoStudyFileName, StatisticsTableNames(),
                                             std::string(kStatisticsSchema) + "."));
        // Thrown from here, the refusal leaves the transaction uncommitted, so what was made just
        // above does not stay.
        if (!held.empty() && !replace)
            throw refuse(held);
        // Says whether rows of the folder's own were given up: an empty folder reports false even
        // when `replace` is set.
        counts.replaced = !held.empty();
        for (const TableSchema& table : server::LearnedTables())
            file.ExecSQL(table.DeleteAllInFile());
        for (const TableSchema& table : server::StatisticsTables())
            file.ExecSQL(table.DeleteAllInFile(kStatisticsSchema));
        // The folder's former identity goes with its figures: from now on they are the server's,
        // and a later upload there has to recognise them as such.
        file.ExecSQL(statistics::kIdentityTable.DeleteAllInFile(kStatisticsSchema));
        for (const LearnedRow& row : rows) {
            SqlParams params;
            for (const LearnedValue& v : row.values)
                params.push_back(SqlParam::Stored(v));
            // The row's table picks the statement here and the counter below; what is neither a
            // link nor an exemption is a group note.
            file.ExecSQL(row.table == LearnedTable::Links        ? learned::kInsertLink
                         : row.table == LearnedTable::Exemptions ? learned::kInsertExemption
                                                                 : learned::kInsertGroupRow,
                         params);
            ++(row.table == LearnedTable::Links        ? counts.learned.links
               : row.table == LearnedTable::Exemptions ? counts.learned.exemptions
                                                       : counts.learned.groupNotes);
        }
        const std::string insertScore = statistics::kAutoTable.InsertInFile(kStatisticsSchema);
        for (int r = 0; r < scores.RowCount(); ++r, scores.Next(), ++counts.scores)
            file.ExecSQL(insertScore, {SqlParam::Stored(scores.StoredText(0)),
                                       SqlParam::Stored(scores.StoredText(1)),
                                       SqlParam::Stored(scores.StoredText(2)), Number(scores, 3),
                                       Number(scores, 4), Number(scores, 5)});
        const std::string insertCount = statistics::kCountTable.InsertInFile(kStatisticsSchema);
        for (int r = 0; r < counted.RowCount(); ++r, counted.Next(), ++counts.drugs)
            file.ExecSQL(insertCount,
                         {SqlParam::Stored(counted.StoredText(0)), Number(counted, 1)});
        const std::string insertMonth = statistics::kMonthsTable.InsertInFile(kStatisticsSchema);
        for (int r = 0; r < months.RowCount(); ++r, months.Next(), ++counts.months)
            file.ExecSQL(insertMonth, {SqlParam::Stored(months.StoredText(0)),
                                       SqlParam::Stored(months.StoredText(1)),
                                       SqlParam::Stored(months.StoredText(2))});
        if (identity)
            file.ExecSQL(statistics::kIdentityTable.InsertInFile(kStatisticsSchema),
                         {SqlParam::Text(*identity)});
        transaction.Commit();
    }
    // Comes after the commit, since SQLite refuses to detach a database that an open transaction
    // still uses.
    file.ExecSQL("DETACH DATABASE stats;");
    file.Close();
    return counts;
}

// Reports on each expected table: whether it is there, how many rows it holds and which columns it
// lacks. A database that is only partly set up is accepted, an absent table being listed with 0
// rows and no missing columns.
std::vector<ServerTableState> ServerStatus(const std::string& address) {
    const std::vector<TableSchema> tables = server::AllTables();
    PgDatabase db(address, tables);
    const std::vector<std::string> there = db.TableNames();
    // Asked first, since counting a table that the role may not read would fail without saying who
    // can.
    if (const std::vector<std::string> hidden = Unreadable(db, tables, there); !hidden.empty())
        OwnersWork(db, "status",
                   "may not read the table" + std::string(hidden.size() > 1 ? "s " : " ") +
                       Listed(hidden));
    std::vector<ServerTableState> states;
    // One snapshot for all the counts, so that rows written together in several tables are counted
    // together.
    ReadSnapshot snapshot(db);
    for (const TableSchema& t : tables) {
        ServerTableState s{t.name, Holds(there, t.name), 0, {}};
        if (s.present) {
            s.rows = CountOf(db, t.name);
            for (const TableSchema::Column& c : t.MissingColumns(db.ColumnNames(t.name)))
                s.missingColumns.emplace_back(c.name);
        }
        states.push_back(s);
    }
    snapshot.End();
    db.Close();
    return states;
}
