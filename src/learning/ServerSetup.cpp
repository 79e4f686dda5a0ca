#include "ServerSetup.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <set>

#include "common/ByteText.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/LearnedTables.h"
#include "data/ServerTables.h"
#include "data/StatisticsTables.h"
#include "db/PgDatabase.h"
#include "db/SQLiteDatabase.h"
#include "db/Transaction.h"

namespace {

std::vector<PgTable> AllTables() {
    std::vector<PgTable> all = server::LearnedTables();
    for (PgTable& t : server::StatisticsTables())
        all.push_back(std::move(t));
    return all;
}

bool Holds(const std::vector<std::string>& names, const std::string& table) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return AsciiLower(n) == AsciiLower(table); });
}

} // namespace

std::vector<std::string> InitServer(const std::string& address) {
    const std::vector<PgTable> tables = AllTables();
    PgDatabase db(address, tables);
    const std::vector<std::string> there = db.TableNames();
    std::vector<std::string> missing;
    for (const PgTable& t : tables) {
        if (!Holds(there, t.name)) {
            missing.push_back(t.name);
            continue;
        }
        std::vector<std::string> expected = {"rowid"};
        expected.insert(expected.end(), t.columns.begin(), t.columns.end());
        const std::vector<std::string> columns = db.ColumnNames(t.name);
        if (columns != expected) {
            std::string list;
            for (const std::string& c : columns)
                list += (list.empty() ? "" : ", ") + c;
            throw ForeignServerTables(
                db.Path() + ": the table " + t.name + " is there with the columns (" + list +
                "), not made by sorinel: nothing was made; use an empty database");
        }
    }
    const std::vector<std::string> statements = server::CreateStatements(missing);
    db.ExecServerSQL("BEGIN");
    try {
        for (const std::string& sql : statements)
            db.ExecServerSQL(sql);
        db.ExecServerSQL("COMMIT");
    } catch (...) {
        db.Close(); // the server rolls back what the lost session began
        throw;
    }
    db.Close();
    return missing;
}

ServerUploadCounts UploadToServer(const DataPlace& place) {
    RequireDataFiles(place.dir, {kLearnFileName});
    const bool withStatistics = std::filesystem::exists(place.dir / kAutoStudyFileName);
    if (withStatistics)
        RequireDataFiles(place.dir, {kAutoStudyFileName});
    TSQLiteDatabase learnedFile((place.dir / kLearnFileName).string());
    const std::vector<LearnedRow> rows = ReadLearnedRows(learnedFile);
    learnedFile.Close();

    const std::vector<PgTable> tables = AllTables();
    PgDatabase db(place.server, tables);
    std::vector<std::string> names;
    for (const PgTable& t : tables)
        names.push_back(t.name);
    RequireServerTables(db, names);

    ServerUploadCounts counts;
    Transaction transaction(db);
    counts.learned = AddLearnedRows(db, rows);
    if (withStatistics) {
        counts.statistics = true;
        TSQLiteDatabase statistics((place.dir / kAutoStudyFileName).string());
        std::set<std::string> keys, drugs;
        db.ForEachNumberedText(statistics::kAllKeys,
                               [&](std::int64_t, std::string_view key) { keys.emplace(key); });
        db.ForEachText(statistics::kAllCountedDrugs,
                       [&](std::string_view drug) { drugs.emplace(drug); });
        // A score as the file holds it; one that is no whole number goes as text, which the
        // server refuses with its reason rather than storing another number.
        const auto number = [](const TSQLiteTable& t, int c) {
            if (t.FieldIsNull(c))
                return SqlParam::Null();
            const std::string text = t.FieldAsString(c);
            std::int64_t value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            if (error != std::errc() || end != text.data() + text.size())
                return SqlParam::Text(text);
            return SqlParam::Int(value);
        };
        TSQLiteTable scores = statistics.GetTable(statistics::kEveryScore);
        for (int r = 0; r < scores.RowCount(); ++r, scores.Next()) {
            const std::optional<std::string> key = scores.StoredText(0);
            // A key the server holds keeps the server's score: copied twice, a month is not
            // counted twice.
            if (key && !keys.insert(*key).second) {
                ++counts.scoresPresent;
                continue;
            }
            db.ExecSQL(statistics::kInsertScore,
                       {SqlParam::Stored(key), SqlParam::Stored(scores.StoredText(1)),
                        SqlParam::Stored(scores.StoredText(2)), number(scores, 3)});
            ++counts.scoresAdded;
        }
        TSQLiteTable counted = statistics.GetTable(statistics::kEveryCount);
        for (int r = 0; r < counted.RowCount(); ++r, counted.Next()) {
            const std::optional<std::string> drug = counted.StoredText(0);
            if (drug && !drugs.insert(*drug).second) {
                ++counts.drugsPresent;
                continue;
            }
            db.ExecSQL(statistics::kInsertCounted, {SqlParam::Stored(drug), number(counted, 1)});
            ++counts.drugsAdded;
        }
        statistics.Close();
    }
    transaction.Commit();
    db.Close();
    return counts;
}

std::vector<ServerTableState> ServerStatus(const std::string& address) {
    const std::vector<PgTable> tables = AllTables();
    PgDatabase db(address, tables);
    const std::vector<std::string> there = db.TableNames();
    std::vector<ServerTableState> states;
    for (const PgTable& t : tables) {
        ServerTableState s{t.name, Holds(there, t.name), 0};
        if (s.present)
            s.rows =
                std::stoll(db.FirstField("SELECT count(*) FROM " + t.name + ";").value_or("0"));
        states.push_back(s);
    }
    db.Close();
    return states;
}
