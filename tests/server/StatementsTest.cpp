// Every statement written for both databases runs on a file and on a real server holding the same
// rows, and answers the same rows in the same order (a write: leaves the same table). A statement
// added to a table's header without a case here fails the first test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/LearnedTables.h"
#include "data/ServerTables.h"
#include "data/StatisticsTables.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "db/PgDatabase.h"
#include "learning/ServerSetup.h"
#include "support/Rows.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

struct Case {
    std::string name; // as its header declares it: namespace::constant
    Statement statement;
    SqlParams params = {};
    // A write: the table read back afterwards (none: only that it runs).
    const TableSchema* after = nullptr;
    // The file's order is its planner's (a covering index may serve it), and no reader needs it.
    bool anyOrder = false;
    // A server's statement alone: what it answers (a write: the table afterwards).
    std::vector<std::string> expected = {};
};

#define CASE(constant, ...)                                                                        \
    Case { #constant, constant, __VA_ARGS__ }

SqlParam Text(const char* s) { return SqlParam::Text(s); }
SqlParam Int(std::int64_t n) { return SqlParam::Int(n); }
SqlParam Null() { return SqlParam::Stored(std::nullopt); }

const std::string kKey1 = "620000001IY-1000001SY", kKey2 = "620000001IY-1000002SY";

std::vector<Case> Cases() {
    using namespace learned;
    using namespace statistics;
    std::vector<Case> cases = {
        CASE(learned::kExemption, {Text("111000110SI-")}),
        CASE(learned::kLink, {Text(kKey1.c_str())}),
        CASE(learned::kInsertLink, {Text("k"), Null(), Text("病名")}, &kBrainTable),
        CASE(learned::kCountSameLink, {Text(kKey1.c_str()), Text("ロキソニン"), Text("腰痛症")}),
        // IS matches NULL as a value.
        CASE(learned::kCountSameLink, {Text(kKey2.c_str()), Text("ロキソニン"), Null()}),
        CASE(learned::kAllLinkKeys, {}, nullptr, true),
        CASE(learned::kAllExemptionKeys, {}, nullptr, true),
        CASE(learned::kLinkKeysAtMost),
        CASE(learned::kExemptionKeysAtMost),
        CASE(learned::kInsertExemption, {Text("k"), Text("名")}, &kMusiTable),
        CASE(learned::kAllLinkRows, {}, nullptr, true),
        CASE(learned::kAllExemptionRows, {}, nullptr, true),
        CASE(learned::kKeysStoredSince, {Int(2), Int(1)}, nullptr, true),
        CASE(learned::kKeysAmong,
             {Text("{\"620000001IY-1000001SY\",\"nowhere\"}"), Text("{\"111000110SI-\"}")}, nullptr,
             true,
             {"0|620000001IY-1000001SY", "0|620000001IY-1000001SY", "1|111000110SI-",
              "1|111000110SI-"}),
        // NULL first, ties in stored order, texts by their bytes.
        CASE(learned::kAllLinks),
        CASE(learned::kAllExemptions),
        CASE(learned::kDeleteLinks, {Text(kKey1.c_str())}, &kBrainTable),
        CASE(learned::kDeleteLinks, {Null()}, &kBrainTable),
        CASE(learned::kDeleteExemptions, {Null()}, &kMusiTable),
        CASE(learned::kDeleteExemptions, {Text("")}, &kMusiTable),
        CASE(learned::kExportLinks),
        CASE(learned::kExportExemptions),
        CASE(learned::kExportGroups),
        CASE(learned::kLinksOfKey, {Text(kKey1.c_str())}),
        CASE(learned::kLinksOfKey, {Null()}),
        CASE(learned::kExemptionsNamed, {Text("初診料")}),
        CASE(learned::kGroupRowsNamed, {Text("初診料")}),
        CASE(learned::kDeleteGroupRowsNamed, {Text("初診料")}, &kGroupTable),
        CASE(learned::kInsertGroupRow, {Text("k"), Text("名"), Text("basic-fees")}, &kGroupTable),
        CASE(learned::kGroupRowsOf, {Text("basic-fees")}),
        CASE(learned::kGroupCounts),
        CASE(learned::kExemptionRowids, {Text("111000110SI-"), Text("初診料")}),
        CASE(learned::kDeleteExemptionRow, {Int(2)}, &kMusiTable),
        CASE(learned::kDeleteGroupRowsOf, {Text("common-fees")}, &kGroupTable),
        CASE(learned::kNewestLinkRowid, {Text(kKey1.c_str()), Text("ロキソニン"), Text("腰痛症")}),
        CASE(learned::kNewestExemptionRowid, {Text("620000002IY-"), Null()}),
        CASE(learned::kDeleteLinkRow, {Int(5)}, &kBrainTable),

        CASE(statistics::kScore, {Text(kKey2.c_str())}),
        CASE(statistics::kAddScore, {Int(5), Int(1), Int(0), Text(kKey1.c_str())}, &kAutoTable),
        // A support nobody counted stays unknown.
        CASE(statistics::kAddScore, {Int(5), Int(1), Int(1), Text(kKey2.c_str())}, &kAutoTable),
        CASE(statistics::kInsertScore, {Text("k"), Text("薬"), Text("病"), Int(1), Int(1), Int(1)},
             &kAutoTable),
        CASE(statistics::kCount, {Text("ロキソニン")}),
        CASE(statistics::kAddCount, {Text("カロナール")}, &kCountTable),
        CASE(statistics::kInsertCount, {Text("新薬")}, &kCountTable),
        CASE(statistics::kAllKeys),
        CASE(statistics::kAddScoreAt, {Int(3), Int(2), Int(1), Int(3)}, &kAutoTable),
        CASE(statistics::kAddScoreAt, {Int(3), Null(), Null(), Int(1)}, &kAutoTable),
        CASE(statistics::kAllCountedDrugs, {}, nullptr, true),
        CASE(statistics::kAddCounts, {Int(2), Text("ロキソニン")}, &kCountTable),
        CASE(statistics::kInsertCounted, {Text("x"), Int(4)}, &kCountTable),
        CASE(statistics::kInsertMonth, {Text("D.UKE"), Text("def"), Text("when")}, &kMonthsTable),
        CASE(statistics::kLastCount, {Text("abc")}),
        CASE(statistics::kDeleteAllMonths, {}, &kMonthsTable),
        CASE(statistics::kIdentity),
        CASE(statistics::kInsertIdentity, {Text("id-3")}, &kIdentityTable),
        CASE(statistics::kEveryScore),
        CASE(statistics::kEveryCount),
        CASE(statistics::kEveryMonth),
        CASE(statistics::kAllCountRows, {}, nullptr, true),
        CASE(statistics::kAddCountAt, {Int(1), Int(1)}, &kCountTable),
        CASE(statistics::kUploadOf, {Text("id-9")}, nullptr, false, {"2026-12-01 09:00:00|here"}),
        CASE(statistics::kInsertUpload, {Text("id-8"), Text("when"), Text("there")}, &kUploadsTable,
             false, {"id-9|2026-12-01 09:00:00|here", "id-8|when|there"}),
        // Ties: the first stored; NULL last when descending.
        CASE(statistics::kCountedAt, {Int(0)}),
        CASE(statistics::kCountedAt, {Int(1)}),
        CASE(statistics::kCountedAt, {Int(2)}),
        CASE(statistics::kCountedAt, {Int(4)}),
        CASE(statistics::kDrugRows, {Text("ロキソニン")}),
        CASE(statistics::kDiseaseSums, {Text("ロキソニン")}),
        CASE(statistics::kDeleteCount, {Text("ロキソニン")}, &kCountTable),
        CASE(statistics::kDeleteDrugScores, {Text("ロキソニン")}, &kAutoTable),
        CASE(statistics::kDeleteAllScores, {}, &kAutoTable),
        CASE(statistics::kDeleteAllCounts, {}, &kCountTable),
    };
    static const std::vector<MadeStatement> indexes = [] {
        std::vector<MadeStatement> made;
        for (const IndexSchema& index : server::Indexes())
            made.push_back(index.Create());
        return made;
    }();
    for (const MadeStatement& index : indexes)
        cases.push_back({"index " + index.Server(), index});
    return cases;
}

// namespace::constant for every constant of type Statement (made or written) that a header under
// src declares.
std::set<std::string> DeclaredStatements() {
    std::set<std::string> names;
    const std::regex space(R"(namespace (\w+) \{)"),
        constant(R"((?:constexpr Statement|const MadeStatement) (k\w+))");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SORINEL_SOURCE_DIR)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        std::smatch m;
        const std::string ns = std::regex_search(s, m, space) ? m[1].str() + "::" : "";
        // A transaction's own statements run in every writing test.
        if (ns == "statements::")
            continue;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), constant);
             it != std::sregex_iterator(); ++it)
            names.insert(ns + (*it)[1].str());
    }
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every row of a table in stored order, in each database's words.
Statement ReadBack(const TableSchema& table, std::string& file, std::string& server) {
    std::string columns;
    for (const TableSchema::Column& c : table.columns)
        columns += std::string(columns.empty() ? "" : ", ") + c.name;
    server = "SELECT " + columns + " FROM " + table.name + " ORDER BY rowid";
    file = server + ";";
    return Statement(file, server, Statement::Read);
}

class Statements : public ::testing::Test {
protected:
    void SetUp() override {
        address_ = TestServer::Shared().NewDatabase();
        InitServer(address_);
        server_ = std::make_unique<PgDatabase>(address_, server::AllTables());
        server_->ExecServerSQL("DELETE FROM Identity");
        file_ = std::make_unique<FileDatabase>((dir_.path() / "both.db").string());
        for (const TableSchema& t : server::AllTables())
            if (std::string(t.name) != "Uploads")
                file_->ExecSQL(t.CreateInFile());
        for (const IndexSchema& index : server::Indexes())
            file_->ExecSQL(index.CreateInFile());

        // Duplicates, NULLs, ties and texts whose bytes order them otherwise than their letters.
        const std::vector<SqlParams> links = {
            {Text(kKey1.c_str()), Text("ロキソニン"), Text("腰痛症")},
            {Text(kKey2.c_str()), Text("ロキソニン"), Null()},
            {Text("620000002IY-1000001SY"), Null(), Text("頭痛")},
            {Null(), Text("カロナール"), Text("")},
            {Text(kKey1.c_str()), Text("ロキソニン"), Text("腰痛症")},
            {Text("620000003IY-1000003SY"), Text("Ａ薬"), Text("b")},
            {Text("620000004IY-1000003SY"), Text("a"), Text("b")},
        };
        const std::vector<SqlParams> exemptions = {
            {Text("111000110SI-"), Text("初診料")}, {Text("620000002IY-"), Null()},
            {Text("111000110SI-"), Text("初診料")}, {Text("112007410SI-"), Text("")},
            {Text("160000310SI-"), Text("初診料")},
        };
        const std::vector<SqlParams> groups = {
            {Text("111000110SI-"), Text("初診料"), Text("basic-fees")},
            {Text("112007410SI-"), Text(""), Text("common-fees")},
            {Text("111000110SI-"), Text("初診料"), Null()},
        };
        const std::vector<SqlParams> scores = {
            {Text(kKey1.c_str()), Text("ロキソニン"), Text("腰痛症"), Int(30), Int(2), Int(1)},
            {Text(kKey2.c_str()), Text("ロキソニン"), Text("頭痛"), Int(30), Null(), Null()},
            {Text("620000002IY-1000001SY"), Text("カロナール"), Text("腰痛症"), Int(5), Int(1),
             Int(1)},
            {Text("620000003IY-1000003SY"), Text("カロナール"), Text("頭痛"), Null(), Int(3),
             Int(2)},
            {Text("⟪SI⟫111-1SY"), Text("⟪SI⟫処置"), Text("⟪SI⟫腰痛症"), Int(7), Int(4), Int(3)},
            {Text("620000004IY-1000004SY"), Text("ロキソニン"), Null(), Int(-2), Int(1), Int(1)},
            {Text("620000004IY-1000005SY"), Text("ロキソニン"), Text("頭痛"), Null(), Null(),
             Null()},
        };
        const std::vector<SqlParams> counts = {
            {Text("ロキソニン"), Int(3)}, {Text("カロナール"), Int(3)},
            {Text("⟪SI⟫処置"), Int(0)},   {Null(), Int(1)},
            {Text("数なし"), Null()},
        };
        const std::vector<SqlParams> months = {
            {Text("A.UKE"), Text("abc"), Text("2026-12-01 10:00:00")},
            {Text("B.UKE"), Text("abc"), Text("2026-12-02 11:00:00")},
            {Text("C.UKE"), Null(), Text("2026-12-03 12:00:00")},
        };
        for (Database* db :
             {static_cast<Database*>(file_.get()), static_cast<Database*>(server_.get())}) {
            for (const SqlParams& p : links)
                db->ExecSQL(learned::kInsertLink, p);
            for (const SqlParams& p : exemptions)
                db->ExecSQL(learned::kInsertExemption, p);
            for (const SqlParams& p : groups)
                db->ExecSQL(learned::kInsertGroupRow, p);
            for (const SqlParams& p : scores)
                db->ExecSQL(statistics::kInsertScore, p);
            for (const SqlParams& p : counts)
                db->ExecSQL(statistics::kInsertCounted, p);
            for (const SqlParams& p : months)
                db->ExecSQL(statistics::kInsertMonth, p);
            db->ExecSQL(statistics::kInsertIdentity, {Text("id-1")});
            db->ExecSQL(statistics::kInsertIdentity, {Text("id-2")});
        }
        server_->ExecSQL(statistics::kInsertUpload,
                         {Text("id-9"), Text("2026-12-01 09:00:00"), Text("here")});
        // A server answers a freshly filled table in the order its rows were stored, asked for or
        // not. One row of each table is stored anew under its rowid, after the others in the
        // table and in its indexes, so that only a statement that asks for the order answers in
        // it: the first row, or the second where that leaves the newest of a key behind an older
        // one (a link's and a month's).
        const std::pair<const char*, int> moved[] = {
            {"brain", 2},   {"musi", 1},   {"musi_group", 1}, {"Auto", 1},
            {"CountIY", 1}, {"Months", 2}, {"Identity", 1}};
        for (const auto& [table, nth] : moved)
            server_->ExecServerSQL(std::string("WITH moved AS (DELETE FROM ") + table +
                                   " WHERE rowid = (SELECT rowid FROM " + table +
                                   " ORDER BY rowid OFFSET " + std::to_string(nth - 1) +
                                   " LIMIT 1) RETURNING *) INSERT INTO " + table +
                                   " SELECT * FROM moved");
    }

    // What a statement answers on one database, or leaves of its table; a write is undone.
    std::vector<std::string> Run(Database& db, const Case& c) {
        std::vector<std::string> rows;
        if (c.after || c.statement.Shown().rfind("CREATE", 0) == 0) {
            db.BeginTransaction();
            db.ExecSQL(c.statement, c.params);
            if (c.after) {
                std::string file, server;
                rows = JoinedRows(db.GetTable(ReadBack(*c.after, file, server)), "null");
            }
            db.Rollback();
        } else {
            rows = JoinedRows(db.GetTable(c.statement, c.params), "null");
        }
        return c.anyOrder ? Sorted(rows) : rows;
    }

    TempDir dir_;
    std::string address_;
    std::unique_ptr<PgDatabase> server_;
    std::unique_ptr<FileDatabase> file_;
};

TEST_F(Statements, EveryStatementOfBothDatabasesAnswersTheSameOnBoth) {
    const std::vector<Case> cases = Cases();
    std::set<std::string> tested;
    for (const Case& c : cases) {
        tested.insert(c.name);
        SCOPED_TRACE(c.name + ": " + std::string(c.statement.Shown()));
        ASSERT_FALSE(c.statement.Server().empty());
        std::vector<std::string> onServer;
        ASSERT_NO_THROW(onServer = Run(*server_, c));
        if (c.statement.File().empty()) {
            EXPECT_EQ(onServer, c.anyOrder ? Sorted(c.expected) : c.expected);
            continue;
        }
        std::vector<std::string> onFile;
        ASSERT_NO_THROW(onFile = Run(*file_, c));
        EXPECT_EQ(onServer, onFile);
        // Every read that can answer anything does here: a case that answers nothing on both
        // would compare nothing.
        if (!c.after && !c.statement.Shown().starts_with("CREATE")) {
            EXPECT_FALSE(onFile.empty());
        }
    }
    std::set<std::string> untested;
    for (const std::string& name : DeclaredStatements())
        if (!tested.count(name))
            untested.insert(name);
    EXPECT_TRUE(untested.empty()) << "statements without a case here: "
                                  << ::testing::PrintToString(untested);
    EXPECT_GT(tested.size(), 60u);
}

// What a statement says it does decides whether a lost connection asks it again: a read that
// wrote, asked twice, would write twice. SQLite tells whether a prepared statement writes, and a
// server refuses a write in a read-only transaction.
TEST_F(Statements, EveryStatementReadsOrWritesAsItSays) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir_.path() / "both.db").string().c_str(), &raw,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> file(raw, sqlite3_close);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name + ": " + std::string(c.statement.Shown()));
        const bool reads = c.statement.WhatItDoes() == Statement::Read;
        if (!c.statement.File().empty()) {
            sqlite3_stmt* stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(file.get(), c.statement.File().data(),
                                         static_cast<int>(c.statement.File().size()), &stmt,
                                         nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(file.get());
            EXPECT_EQ(sqlite3_stmt_readonly(stmt) != 0, reads);
            sqlite3_finalize(stmt);
        }
        server_->ExecServerSQL("BEGIN READ ONLY");
        bool ran = true;
        try {
            if (reads)
                server_->GetTable(c.statement, c.params);
            else
                server_->ExecSQL(c.statement, c.params);
        } catch (const DatabaseError& e) {
            ran = false;
            EXPECT_NE(std::string(e.what()).find("read-only transaction"), std::string::npos)
                << e.what();
        }
        server_->ExecServerSQL("ROLLBACK");
        EXPECT_EQ(ran, reads);
    }
}

// A column the server cannot trace to a table's column reads as a file's computed column does:
// typed by its first row, so that a first NULL leaves every row of it empty.
TEST_F(Statements, AComputedColumnWhoseFirstValueIsNullIsEmptyInEveryRowOnBoth) {
    const Statement computed("SELECT nullif(c2, 'ロキソニン'), c2 FROM brain ORDER BY rowid;",
                             "SELECT nullif(c2, 'ロキソニン'), c2 FROM brain ORDER BY rowid",
                             Statement::Read);
    const std::vector<std::string> expected = {"null|ロキソニン", "null|ロキソニン", "null|null",
                                               "null|カロナール", "null|ロキソニン", "null|Ａ薬",
                                               "null|a"};
    EXPECT_EQ(JoinedRows(file_->GetTable(computed), "null"), expected);
    EXPECT_EQ(JoinedRows(server_->GetTable(computed), "null"), expected);
}

// Statements prepared once per connection stay themselves when preparing is switched off and on
// again: none runs another's text.
TEST_F(Statements, SwitchingReuseOffAndOnRunsEachStatementAsItself) {
    server_->SetReuseStatements(false);
    const std::vector<std::string> links = JoinedRows(server_->GetTable(learned::kExportLinks), "");
    server_->GetTable(learned::kExportExemptions);
    server_->SetReuseStatements(true);
    EXPECT_EQ(JoinedRows(server_->GetTable(learned::kExportLinks), ""), links);
    server_->SetReuseStatements(false);
    server_->GetTable(learned::kExportGroups);
    server_->SetReuseStatements(true);
    EXPECT_EQ(JoinedRows(server_->GetTable(learned::kExportLinks), ""), links);
    EXPECT_EQ(links.size(), 7u);
}

// A failure on the server quotes what was sent there, never the file's words for it: the
// clinic's IT person reads it beside the server's log.
TEST_F(Statements, AFailureOnTheServerQuotesTheServersWords) {
    const Statement missingColumn("SELECT nowhere FROM brain;", "SELECT nowhere FROM brain",
                                  Statement::Read);
    const Statement zeroByte("INSERT INTO brain(c1) VALUES (?);",
                             "INSERT INTO brain(c1) VALUES ($1)", Statement::Write);
    const struct {
        const char* what;
        std::function<void()> run;
        std::string quoted;
    } cases[] = {
        {"a query", [&] { server_->GetTable(missingColumn); },
         "\"SELECT nowhere FROM brain\" : column \"nowhere\" does not exist"},
        {"a text the server cannot store",
         [&] { server_->ExecSQL(zeroByte, {SqlParam::Text(std::string("a\0b", 3))}); },
         "\"INSERT INTO brain(c1) VALUES ($1)\" : a text holds a zero byte"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": ran";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.quoted), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

// A statement in one database's words alone is refused by the other, by name, before anything
// runs.
TEST_F(Statements, AStatementWithoutTheWordsOfADatabaseIsRefusedThere) {
    try {
        server_->GetTable(Statement("SELECT c1 FROM brain;"));
        ADD_FAILURE() << "a file's statement ran on the server";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error executing SQL \"SELECT c1 FROM brain;\" : the statement has no form for "
                  "a server");
    }
    try {
        file_->GetTable(learned::kKeysAmong, {Text("{}"), Text("{}")});
        ADD_FAILURE() << "a server's statement ran on a file";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("written for a server only"), std::string::npos)
            << e.what();
    }
}

} // namespace
