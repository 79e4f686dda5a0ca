// The automatic learning's pieces for the benchmark (bench/learn.sh):
//
//   sorinel-bench-learn straightforward DATADIR FILE
//       the collection pass the straightforward way: every statement prepared per use, every
//       lookup its own autocommit read, no index in AutoStudy.SQ3
//   sorinel-bench-learn printlist DATADIR RUNS
//       prints the median milliseconds of CurrentProposal over RUNS runs, in this process
//   sorinel-bench-learn inserts STATISTICS NEWFILE
//       the floor under a pass's write: the Auto rows of STATISTICS (a file a pass wrote), in
//       their order, inserted by a bare loop of SQLite calls into NEWFILE with the pass's
//       settings (its large pages, its small cache while appending), then the two indexes on
//       Auto built and committed; prints the milliseconds of each step and the file's size;
//       FLOOR_PRAGMAS="PRAGMA cache_size = -262144;" (or any statements) runs after them on
//       the new file, to try what the pass might do
//   sorinel-bench-learn precision DATADIR PLAN N
//       registers the first N proposals of each kind as they are selected and prints, per kind,
//       how many of the selected pairs, and of the top lines, are among PLAN's true links
//       (learning keys, one a line; sorinel-benchgen --plan writes it)
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include <sqlite3.h>

#include "app/cli/LearnCommands.h"
#include "data/DataPlace.h"
#include "data/StatisticsTables.h"
#include "db/Database.h"
#include "learning/AutoLearning.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "straightforward") {
        LearnRequest request;
        request.place = DataPlace{argv[2]};
        request.claimFile = argv[3];
        request.straightforward = true;
        std::ios::sync_with_stdio(false);
        return RunLearn(request, std::cout, std::cerr);
    }
    if (argc == 4 && mode == "printlist") {
        AutoLearning learning(DataPlace{argv[2]});
        std::vector<double> ms;
        std::size_t lines = 0;
        for (int i = 0; i < std::stoi(argv[3]); ++i) {
            const auto start = std::chrono::steady_clock::now();
            lines = learning.CurrentProposal().lines.size();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(ms.begin(), ms.end());
        std::cout << ms[ms.size() / 2] << " " << lines << "\n";
        return 0;
    }
    if (argc == 4 && mode == "inserts") {
        struct Row {
            std::string key, item, disease;
            sqlite3_int64 score, patients, months;
        };
        std::vector<Row> rows;
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        const auto check = [&](int rc, const char* what) {
            if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
                std::cerr << what << ": " << sqlite3_errmsg(db) << "\n";
                std::exit(1);
            }
        };
        const auto text = [&](int c) {
            const auto* t = sqlite3_column_text(st, c);
            return t ? std::string(reinterpret_cast<const char*>(t),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, c)))
                     : std::string();
        };
        check(sqlite3_open(argv[2], &db), "open");
        check(sqlite3_prepare_v2(db, "SELECT c1, c2, c3, c4, c5, c6 FROM Auto ORDER BY rowid;", -1,
                                 &st, nullptr),
              "select");
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({text(0), text(1), text(2), sqlite3_column_int64(st, 3),
                            sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 5)});
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::filesystem::remove(argv[3]);
        check(sqlite3_open(argv[3], &db), "open");
        const std::string settings = std::string(statistics::kLargePages) +
                                     statistics::kAppendCache +
                                     "PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY; "
                                     "CREATE TABLE Auto (c1 TEXT, c2 TEXT, c3 TEXT, c4 INTEGER, "
                                     "c5 INTEGER, c6 INTEGER); "
                                     "CREATE TABLE CountIY (c1 TEXT, c2 INTEGER);";
        check(sqlite3_exec(db, settings.c_str(), nullptr, nullptr, nullptr), "create");
        const std::string extra = std::getenv("FLOOR_PRAGMAS") ? std::getenv("FLOOR_PRAGMAS") : "";
        check(sqlite3_exec(db, extra.c_str(), nullptr, nullptr, nullptr), "extra");
        using Clock = std::chrono::steady_clock;
        const auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        const auto t0 = Clock::now();
        check(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), "begin");
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO Auto (c1, c2, c3, c4, c5, c6) VALUES (?, ?, ?, ?, ?, "
                                 "?);",
                                 -1, &st, nullptr),
              "insert");
        for (const Row& r : rows) {
            sqlite3_bind_text(st, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, r.item.data(), static_cast<int>(r.item.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, r.disease.data(), static_cast<int>(r.disease.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(st, 4, r.score);
            sqlite3_bind_int64(st, 5, r.patients);
            sqlite3_bind_int64(st, 6, r.months);
            check(sqlite3_step(st), "step");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        const auto t1 = Clock::now();
        check(sqlite3_exec(db, "CREATE INDEX Auto_c2 ON Auto (c2);", nullptr, nullptr, nullptr),
              "index");
        const auto t2 = Clock::now();
        check(sqlite3_exec(db, "CREATE INDEX Auto_c3 ON Auto (c3, c4);", nullptr, nullptr, nullptr),
              "index");
        const auto t3 = Clock::now();
        check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), "commit");
        const auto t4 = Clock::now();
        sqlite3_close(db);
        std::cout << rows.size() << " rows: insert " << ms(t0, t1) << " ms, index c2 " << ms(t1, t2)
                  << " ms, index c3 " << ms(t2, t3) << " ms, commit " << ms(t3, t4) << " ms, total "
                  << ms(t0, t4) << " ms; file " << std::filesystem::file_size(argv[3])
                  << " bytes\n";
        return 0;
    }
    if (argc == 5 && mode == "precision") {
        const DataPlace place{argv[2]};
        std::ifstream planFile(argv[3], std::ios::binary);
        std::unordered_set<std::string> truth;
        for (std::string key; std::getline(planFile, key);)
            truth.insert(key);
        const int limit = std::stoi(argv[4]);
        struct Tally {
            int items = 0, selected = 0, selectedTrue = 0, topTrue = 0;
        } tally[3];
        AutoLearning learning(place);
        const std::unique_ptr<Database> learnDb = OpenLearned(place);
        const std::unique_ptr<Database> statisticsDb = OpenStatistics(place);
        // Registering keeps every score, so later proposals are judged on the same statistics;
        // a proposal with nothing selected leaves the counts the same way.
        for (Proposal p = learning.CurrentProposal(); !learning.CandKeys().empty();) {
            Tally& t = tally[static_cast<int>(SplitGroupName(learning.CandDrugs()[0]).first)];
            if (t.items < limit) {
                ++t.items;
                t.topTrue += truth.count(learning.CandKeys()[0]) ? 1 : 0;
                for (std::size_t i = 0; i < p.selected.size(); ++i)
                    if (p.selected[i]) {
                        ++t.selected;
                        t.selectedTrue += truth.count(learning.CandKeys()[i]) ? 1 : 0;
                    }
            }
            if (std::all_of(std::begin(tally), std::end(tally),
                            [&](const Tally& k) { return k.items >= limit; }))
                break;
            if (std::find(p.selected.begin(), p.selected.end(), true) != p.selected.end()) {
                p = learning.Register(p.selected, *learnDb);
            } else {
                statisticsDb->ExecSQL(statistics::kDeleteCount,
                                      {SqlParam::Text(learning.CandDrugs()[0])});
                p = learning.CurrentProposal();
            }
        }
        const char* names[] = {"procedures", "drugs", "materials"};
        for (int k = 0; k < 3; ++k) {
            const Tally& t = tally[k];
            if (t.items == 0)
                continue;
            std::cout << names[k] << ": top " << t.items << " proposals, selected pairs "
                      << t.selectedTrue << "/" << t.selected << " true ("
                      << (t.selected ? 100.0 * t.selectedTrue / t.selected : 0.0)
                      << " %), top line true " << t.topTrue << "/" << t.items << " ("
                      << 100.0 * t.topTrue / t.items << " %)\n";
        }
        return 0;
    }
    std::cerr << "usage: sorinel-bench-learn straightforward DATADIR FILE\n"
                 "       sorinel-bench-learn printlist DATADIR RUNS\n"
                 "       sorinel-bench-learn inserts STATISTICS NEWFILE\n"
                 "       sorinel-bench-learn precision DATADIR PLAN N\n";
    return 2;
}
