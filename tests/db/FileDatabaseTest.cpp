/*
 * Pins down the behaviour of FileDatabase, the wrapper around one SQLite connection: how it opens,
 * the exact wording of its failures, its bindings, locks, read batches and transactions, and what
 * a move or a close leaves behind. Many tests run twice, with prepared statements kept for reuse
 * and with a new one for each call, since both ways must look the same to a caller. The lock tests
 * put two connections on one file and use the second to find out what the first still holds. Two
 * records of a transaction exist side by side, the object's own flag and SQLite's state, and
 * several tests deal with the moments when they differ.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "support/MessageOf.h"
#include "support/TempDir.h"

namespace {

// The table name is joined into the text because SQL can bind values but not names. The count is
// what this connection sees, its own uncommitted rows included.
int CountRows(FileDatabase& db, const std::string& table) {
    ResultTable t = db.GetTable("SELECT count(*) FROM " + table + ";");
    return std::stoi(t.FieldAsString(0));
}

// ---- opening ----------------------------------------------------------------------------

TEST(Open, CreatesAMissingFileAndAppliesTheConnectionSettings) {
    TempDir dir;
    const std::string path = dir.file("new.db");
    FileDatabase db(path);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_FALSE(db.IsTransactionOpen());
    EXPECT_EQ(db.Path(), path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(db.GetTable("PRAGMA synchronous;").FieldAsString(0), "1"); // NORMAL
    EXPECT_EQ(db.GetTable("PRAGMA temp_store;").FieldAsString(0), "2");  // MEMORY
    // Compared with the current default and not with kBusyTimeoutMs, since a test run may have
    // shortened it.
    EXPECT_EQ(db.GetTable("PRAGMA busy_timeout;").FieldAsString(0),
              std::to_string(DefaultBusyTimeoutMs()));
}

// The product waits kBusyTimeoutMs; the tests shorten it through this seam, for every new
// connection, so that their locks held on purpose cost milliseconds.
TEST(Open, TheBusyTimeoutOfNewConnectionsComesFromOnePlace) {
    TempDir dir;
    // The default is shared by the whole program, so it is put back at once, before a check can
    // fail and before other tests open connections.
    const int saved = DefaultBusyTimeoutMs();
    SetDefaultBusyTimeoutMs(1234);
    FileDatabase db(dir.file("t.db"));
    SetDefaultBusyTimeoutMs(saved);
    // Still 1234 after the default was restored: the wait is set when the connection opens and
    // later changes do not reach it.
    EXPECT_EQ(db.GetTable("PRAGMA busy_timeout;").FieldAsString(0), "1234");
    EXPECT_EQ(kBusyTimeoutMs, 5000);
}

TEST(Open, FailuresNameThePathAndTheLibraryReason) {
    TempDir dir;
    // Longer than the 100-byte header of an SQLite file and without its opening signature, so the
    // library reads it and rejects it as foreign.
    const std::string garbage =
        dir.write("garbage.db", std::string(200, 'x') + " plainly not an SQLite file");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.path().string(),
         "Failed to open database \"" + dir.path().string() + "\" : unable to open database file"},
        {dir.file("no-such-dir/x.db"), "Failed to open database \"" + dir.file("no-such-dir/x.db") +
                                           "\" : unable to open database file"},
        // The library opens it; the first pragma is where it finds out.
        {garbage, "Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The connection is built inside the lambda because it is the constructor that throws.
        EXPECT_EQ(MessageOf([&] { FileDatabase db(c.path); }), c.message);
    }
    // A failed open may create a missing file but not the folder that would contain it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-dir")));
}

TEST(Failures, CarryThePathOfTheirConnection) {
    TempDir dir;
    const std::string path = dir.file("f.db");
    const std::string garbage = dir.write("garbage.db", std::string(200, 'x'));
    // Hands back the path carried by the exception. A call that does not throw gives "(no
    // failure)", which equals none of the expected paths and so shows up as a mismatch.
    const auto fileOf = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const DatabaseError& e) {
            return e.file();
        }
        return "(no failure)";
    };
    FileDatabase db(path);
    // Close keeps the path, so a failure on the closed object can still say which file it belonged
    // to.
    FileDatabase closed(dir.file("closed.db"));
    closed.Close();
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string file;
    } cases[] = {
        {"opening", [&] { FileDatabase{dir.path().string()}; }, dir.path().string()},
        {"not a database", [&] { FileDatabase{garbage}; }, garbage},
        {"run", [&] { db.ExecSQL("SELEC 1;"); }, path},
        {"query", [&] { db.GetTable("SELECT * FROM nowhere;"); }, path},
        {"begin twice",
         [&] {
             // The first begin succeeds and the second fails, which leaves the transaction of db
             // open for the rest of the test; the query below works inside it all the same.
             db.BeginTransaction();
             db.BeginTransaction();
         },
         path},
        {"closed", [&] { closed.GetTable("SELECT 1;"); }, dir.file("closed.db")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileOf(c.fail), c.file) << c.what;

    // What the command line prints: the file, then the message as the layer wrote it.
    try {
        db.GetTable("SELECT * FROM nowhere;");
    } catch (const DatabaseError& e) {
        // With a path in the exception the text is the path, a colon and the message. The two
        // checks after it show the message standing alone, for a DatabaseError without a file and
        // for another kind of exception.
        EXPECT_EQ(FailureText(e), path + ": " + e.what());
    }
    EXPECT_EQ(FailureText(DatabaseError("Table is at End of File")), "Table is at End of File");
    EXPECT_EQ(FailureText(std::runtime_error("other")), "other");
}

// ---- statement failures, with and without statement reuse ---------------------------------

std::string ReuseName(const testing::TestParamInfo<bool>& p) {
    // Gives the two runs readable names in place of the numbers 0 and 1.
    return p.param ? "Cached" : "PerCall";
}

// The parameter switches statement reuse on or off. A test written on this fixture therefore must
// not expect anything that holds in only one of the two modes.
class Statements : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Set before the first statement, so that the setup already runs in the chosen mode.
        db.SetReuseStatements(GetParam());
        db.ExecSQL("CREATE TABLE u (a INTEGER UNIQUE, b TEXT);");
        db.ExecSQL("INSERT INTO u VALUES (1, 'one');");
    }
    TempDir dir;
    // Declared after dir on purpose: members are built in order and destroyed in reverse, so the
    // folder exists before the file is opened and outlives the connection.
    FileDatabase db{dir.file("s.db")};
};

INSTANTIATE_TEST_SUITE_P(Reuse, Statements, testing::Bool(), ReuseName);

// Picks the method under test, ExecSQL for Run and GetTable for Query, because the two word a
// failure during execution differently.
enum class Op { Run, Query };

struct FailureCase {
    Op op;
    std::string sql;
    SqlParams params;
    std::string message;
};

TEST_P(Statements, FailureMessagesNameTheStatementAndTheReason) {
    // The wording tells the stage. "Error executing SQL" is a failure to compile or bind, "Could
    // not prepare SQL statement" here a text without any statement in it. Once running, ExecSQL
    // says "Error executing SQL statement" and GetTable "Could not retrieve data". The overflow
    // case has a = 1: -9223372036854775807 - 1 is the smallest 64-bit integer, and its absolute
    // value no longer fits.
    const FailureCase cases[] = {
        {Op::Run,
         "SELEC 1;",
         {},
         "Error executing SQL \"SELEC 1;\" : near \"SELEC\": syntax error"},
        {Op::Query,
         "SELECT c9 FROM u;",
         {},
         "Error executing SQL \"SELECT c9 FROM u;\" : no such column: c9"},
        {Op::Query,
         "SELECT * FROM nowhere;",
         {},
         "Error executing SQL \"SELECT * FROM nowhere;\" : no such table: nowhere"},
        {Op::Run, "", {}, "Could not prepare SQL statement \"\" : No message"},
        {Op::Query, "", {}, "Could not prepare SQL statement \"\" : No message"},
        {Op::Run,
         "  -- nothing\n",
         {},
         "Could not prepare SQL statement \"  -- nothing\n\" : No message"},
        // A delivered row is no error, whatever code the library last set.
        {Op::Run,
         "SELECT a FROM u;",
         {},
         "Error executing SQL statement \"SELECT a FROM u;\" : No message"},
        {Op::Run,
         "INSERT INTO u VALUES (?, 'x');",
         {SqlParam::Int(1)},
         "Error executing SQL statement \"INSERT INTO u VALUES (?, 'x');\" : UNIQUE constraint "
         "failed: u.a"},
        {Op::Query,
         "INSERT INTO u VALUES (?, 'x');",
         {SqlParam::Int(1)},
         "Could not retrieve data \"INSERT INTO u VALUES (?, 'x');\" : UNIQUE constraint failed: "
         "u.a"},
        {Op::Query,
         "SELECT abs(-9223372036854775807 - a) FROM u;",
         {},
         "Could not retrieve data \"SELECT abs(-9223372036854775807 - a) FROM u;\" : integer "
         "overflow"},
        {Op::Run,
         "COMMIT;",
         {},
         "Error executing SQL statement \"COMMIT;\" : cannot commit - no transaction is active"},
        {Op::Query,
         "SELECT ?;",
         {SqlParam::Int(1), SqlParam::Int(2)},
         "Error executing SQL \"SELECT ?;\" : column index out of range"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.sql);
        // MessageOf gives the text of the exception, or an empty string when nothing was thrown,
        // so an unexpected success fails the comparison too.
        const std::string message = MessageOf([&] {
            if (c.op == Op::Run)
                db.ExecSQL(c.sql, c.params);
            else
                db.GetTable(c.sql, c.params);
        });
        EXPECT_EQ(message, c.message);
    }
}

// The library's message after a delivered row can still be the text of an earlier failure.
TEST_P(Statements, RowAfterAnotherFailureDoesNotReportTheStaleMessage) {
    // Repeats the key 1 from SetUp, only to leave a UNIQUE failure behind as the library's last
    // message.
    EXPECT_NE(MessageOf([&] { db.ExecSQL("INSERT INTO u VALUES (1, 'dup');"); }), "");
    EXPECT_EQ(MessageOf([&] { db.ExecSQL("SELECT a FROM u;"); }),
              "Error executing SQL statement \"SELECT a FROM u;\" : No message");
}

TEST_P(Statements, FailedStatementsCanSucceedLater) {
    // Preparing failed: nothing broken may be kept for this text.
    const std::string later = "SELECT count(*) FROM later;";
    // The table does not exist yet, so compiling fails. The same text is then used again once it
    // does, which would go wrong if the failed attempt had been kept.
    EXPECT_NE(MessageOf([&] { db.GetTable(later); }), "");
    db.ExecSQL("CREATE TABLE later (x INTEGER);");
    EXPECT_EQ(db.GetTable(later).FieldAsString(0), "0");

    // Stepping failed: the same statement runs again with another value.
    const std::string insert = "INSERT INTO u VALUES (?, ?);";
    // The key 1 is taken. In the reuse mode the statement has to be reset after this failure, or
    // the next call could not bind the value 2 to it.
    EXPECT_NE(MessageOf([&] { db.ExecSQL(insert, {SqlParam::Int(1), SqlParam::Text("a")}); }), "");
    db.ExecSQL(insert, {SqlParam::Int(2), SqlParam::Text("two")});
    // The row from SetUp and the one with key 2; the failed insert added nothing.
    EXPECT_EQ(CountRows(db, "u"), 2);
}

TEST_P(Statements, OneStatementServesManyBindings) {
    const std::string insert = "INSERT INTO u VALUES (?, ?);";
    const std::string lookup = "SELECT b, a FROM u WHERE a = ? LIMIT 1;";
    // Adds keys 2 to 40 with one text, so the table holds 40 rows together with the one from
    // SetUp.
    for (int i = 2; i <= 40; ++i)
        db.ExecSQL(insert, {SqlParam::Int(i), SqlParam::Text("name" + std::to_string(i))});
    // Runs backwards and asks for another key each time, so a value or row left over from the
    // previous call would be noticed at once.
    for (int i = 40; i >= 1; --i) {
        ResultTable t = db.GetTable(lookup, {SqlParam::Int(i)});
        ASSERT_EQ(t.RowCount(), 1) << i;
        EXPECT_EQ(t.FieldAsString(0), i == 1 ? "one" : "name" + std::to_string(i));
        EXPECT_EQ(t.FieldAsString(1), std::to_string(i));
    }
    // No key 41 exists. The lookup after it shows that an empty result does not disturb the next
    // use of the statement.
    EXPECT_EQ(db.GetTable(lookup, {SqlParam::Int(41)}).RowCount(), 0);
    EXPECT_EQ(db.GetTable(lookup, {SqlParam::Int(40)}).FieldAsString(1), "40");
}

TEST_P(Statements, BindingsDoNotOutliveTheirCall) {
    // A plain ? takes the number 1 here, so the three parameters are numbered 1 to 3 and can be
    // bound in order.
    const std::string sql = "SELECT ?, typeof(?2), ?3;";
    ResultTable bound = db.GetTable(sql, {SqlParam::Text("x"), SqlParam::Int(7), SqlParam::Null()});
    EXPECT_EQ(bound.FieldAsString(0), "x");
    EXPECT_EQ(bound.FieldAsString(1), "integer");
    EXPECT_EQ(bound.ColumnTypeAt(2), ResultTable::ColumnType::Null);
    // The same text without values. Resetting a statement in SQLite keeps its bindings, so a
    // reused one must have them cleared, or "x" and 7 would come back in place of NULL.
    const ResultTable unbound = db.GetTable(sql);
    EXPECT_EQ(unbound.ColumnTypeAt(0), ResultTable::ColumnType::Null);
    EXPECT_EQ(unbound.FieldAsString(1), "null");
}

TEST_P(Statements, TextIsBoundWithItsFullLength) {
    // The length has to be given, as a string built from the bare literal would end at the zero
    // byte and hold only "ab".
    const std::string key("ab\0cd", 5);
    db.ExecSQL("INSERT INTO u VALUES (2, ?);", {SqlParam::Text(key)});
    // The cast to BLOB makes length count bytes; on a text SQLite stops counting at the first zero
    // byte and would report 2.
    ResultTable t = db.GetTable("SELECT length(CAST(b AS BLOB)), b FROM u WHERE a = 2;");
    EXPECT_EQ(t.FieldAsString(0), "5");
    EXPECT_EQ(t.FieldAsString(1), "ab"); // text reads up to its zero byte
    // Comparison in SQL uses all five bytes: the full key finds its row and the shortened "ab"
    // does not, although both read back the same.
    EXPECT_EQ(db.GetTable("SELECT a FROM u WHERE b = ?;", {SqlParam::Text(key)}).RowCount(), 1);
    EXPECT_EQ(db.GetTable("SELECT a FROM u WHERE b = ?;", {SqlParam::Text("ab")}).RowCount(), 0);
}

// The one-value query shows what the whole result would: typed by the column's declaration
// (or by the value where the column has none), cut at a zero byte, empty for NULL; none for no
// row.
TEST_P(Statements, FirstFieldShowsWhatTheResultWould) {
    // Three declared types, so that a value can differ from the type of its column.
    db.ExecSQL("CREATE TABLE m (k INTEGER, t TEXT, i INTEGER, r REAL);");
    // Row 1 is ordinary. Row 2 has NULLs and a text in the INTEGER column. Row 3 has a text with a
    // zero byte after its first letter and a very large REAL. In row 4 the column types convert
    // the values: 42 is stored as text, 3.0 as the integer 3 and 2 as a real number.
    db.ExecSQL("INSERT INTO m VALUES (1, 'name', 7, 1.5), (2, NULL, 'x', NULL), "
               "(3, CAST(X'61006263' AS TEXT), 12, 1e20), (4, 42, 3.0, 2);");
    // The last query selects an expression, which has no declared type, so there the value itself
    // decides.
    const std::string queries[] = {
        "SELECT t FROM m WHERE k = ? LIMIT 1;", "SELECT i FROM m WHERE k = ? LIMIT 1;",
        "SELECT r FROM m WHERE k = ? LIMIT 1;", "SELECT t || '' FROM m WHERE k = ? LIMIT 1;"};
    for (const std::string& sql : queries) {
        // Key 5 does not exist and covers the case of no row.
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE(sql + " " + std::to_string(k));
            // The full result serves as the measure: whatever GetTable shows for the first field,
            // FirstField must show as well.
            const ResultTable whole = db.GetTable(sql, {SqlParam::Int(k)});
            const std::optional<std::string> first = db.FirstField(sql, {SqlParam::Int(k)});
            if (whole.RowCount() == 0)
                EXPECT_EQ(first, std::nullopt);
            else
                EXPECT_EQ(first, whole.FieldAsString(0));
        }
    }
    // The loop proves only that both ways agree. These three fix the actual answers, and keep an
    // empty text for NULL apart from no value for a missing row.
    EXPECT_EQ(db.FirstField("SELECT t FROM m WHERE k = 3;"), "a");
    EXPECT_EQ(db.FirstField("SELECT t FROM m WHERE k = 2;"), "");
    EXPECT_EQ(db.FirstField("SELECT t FROM m WHERE k = 9;"), std::nullopt);
}

// A text bound as a view binds its bytes, the empty one as the empty text, never as NULL.
TEST_P(Statements, ViewsBindTheirBytes) {
    // A default-made view has a null data pointer, and SQLite binds a null pointer as NULL.
    // Binding it as an empty text therefore needs care, which the expected "0" for IS NULL checks.
    const std::string_view none;
    ResultTable t = db.GetTable(
        "SELECT ? IS NULL, length(CAST(? AS BLOB)), ?;",
        {SqlParam::View(none), SqlParam::View(std::string_view("a\0b", 3)), SqlParam::View("xyz")});
    EXPECT_EQ(t.FieldAsString(0), "0");
    EXPECT_EQ(t.FieldAsString(1), "3");
    EXPECT_EQ(t.FieldAsString(2), "xyz");
}

TEST_P(Statements, IntegersAreBoundAs64Bit) {
    // Far above 2,147,483,647, the largest value of a signed 32-bit integer.
    db.ExecSQL("INSERT INTO u VALUES (?, 'big');", {SqlParam::Int(620000001234LL)});
    ResultTable t = db.GetTable("SELECT b FROM u WHERE a = ?;", {SqlParam::Int(620000001234LL)});
    ASSERT_EQ(t.RowCount(), 1);
    EXPECT_EQ(t.FieldAsString(0), "big");
}

// ---- locks between connections ------------------------------------------------------------

constexpr int kShortWaitMs = 50;

// Two connections to one file, as two programs would have. Only a follows the reuse parameter; b
// plays the other program and shows from outside which locks a holds.
class TwoConnections : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The locks these tests hold are never given back while a statement waits: a short
        // wait fails them as a long one would, only sooner.
        a.SetBusyTimeout(kShortWaitMs);
        b.SetBusyTimeout(kShortWaitMs);
        a.SetReuseStatements(GetParam());
        a.ExecSQL("CREATE TABLE t (k INTEGER);");
        a.ExecSQL("INSERT INTO t VALUES (1), (2), (3);");
    }
    TempDir dir;
    // Both are built after dir and closed before it goes. a opens first and creates the file that
    // b then joins.
    FileDatabase a{dir.file("shared.db")};
    FileDatabase b{dir.file("shared.db")};
};

INSTANTIATE_TEST_SUITE_P(Reuse, TwoConnections, testing::Bool(), ReuseName);

TEST_P(TwoConnections, LockHeldBrieflyElsewhereIsWaitedFor) {
    // Restores the long wait for a: the lock below lasts 300 ms, and the fixture's 50 ms would
    // give up before it ends.
    a.SetBusyTimeout(kBusyTimeoutMs);
    const struct {
        const char* what;
        std::function<void()> use;
    } uses[] = {
        {"query", [&] { EXPECT_EQ(a.GetTable("SELECT k FROM t;").RowCount(), 3); }},
        {"run", [&] { a.ExecSQL("INSERT INTO t VALUES (4);"); }},
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.what);
        // Taken before the thread starts, so the lock is certain to be there when a makes its
        // attempt.
        b.ExecSQL("BEGIN EXCLUSIVE;");
        // While this thread runs, b belongs to it alone and the test itself uses only a.
        std::thread holder([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            b.ExecSQL("COMMIT;");
        });
        EXPECT_EQ(MessageOf(u.use), "");
        // Joined before the next round or the final count touches b again, and before the thread
        // object is destroyed, which would end the program if it were still joinable.
        holder.join();
    }
    // The three rows of the setup and the one inserted after the wait.
    EXPECT_EQ(CountRows(b, "t"), 4);
}

TEST_P(TwoConnections, LockHeldLongerThanTheWaitFailsAsWithoutOne) {
    const std::string select = "SELECT k FROM t;";
    const std::string insert = "INSERT INTO t VALUES (4);";
    ASSERT_EQ(a.GetTable(select).RowCount(), 3); // the schema is known: preparing needs no lock
    b.ExecSQL("BEGIN EXCLUSIVE;");
    // Here the wording speaks of preparing although the statement compiled: GetTable reports a
    // lock met on its first step this way, with a fixed text in place of the library's. ExecSQL
    // below passes on the library's own "database is locked".
    EXPECT_EQ(MessageOf([&] { a.GetTable(select); }),
              "Could not prepare SQL statement \"SELECT k FROM t;\" : SQLite is Busy");
    // A text not used before meets the lock in the same way as the one already run, so reuse makes
    // no difference to the message.
    EXPECT_EQ(MessageOf([&] { a.GetTable("SELECT max(k) FROM t;"); }),
              "Could not prepare SQL statement \"SELECT max(k) FROM t;\" : SQLite is Busy");
    EXPECT_EQ(MessageOf([&] { a.ExecSQL(insert); }),
              "Error executing SQL statement \"INSERT INTO t VALUES (4);\" : database is locked");
    b.ExecSQL("COMMIT;");
    // Works at once after the lock is gone, even with a reused statement that failed a moment ago.
    a.ExecSQL(insert); // nothing of the failures stays behind
    EXPECT_EQ(a.GetTable(select).RowCount(), 4);
}

// A lock held elsewhere is in use, not broken: the failure says so by its code, and a file that
// is no database does not.
TEST_P(TwoConnections, AFailureKeepsTheLibrarysCode) {
    // Reduces a failure to one word for comparison, and adds the code when it was not a lock.
    const auto inUse = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const DatabaseError& e) {
            return e.InUse() ? "in use" : "not in use: " + std::to_string(e.code());
        }
        return std::string("no failure");
    };
    b.ExecSQL("BEGIN EXCLUSIVE;");
    EXPECT_EQ(inUse([&] { a.GetTable("SELECT k FROM t;"); }), "in use");
    EXPECT_EQ(inUse([&] { a.ExecSQL("INSERT INTO t VALUES (4);"); }), "in use");
    b.ExecSQL("COMMIT;");
    // Code 1 is SQLite's general error, here a syntax error; 26 below is its code for a file that
    // is not a database.
    EXPECT_EQ(inUse([&] { a.ExecSQL("SELEC 1;"); }), "not in use: 1");
    const std::string garbage = dir.write("garbage.db", std::string(200, 'x'));
    EXPECT_EQ(inUse([&] { FileDatabase{garbage}; }), "not in use: 26");
    // Raised by the wrapper itself, without a code from the library, and so never taken for a
    // lock.
    EXPECT_FALSE(DatabaseError("Transaction already open").InUse());
}

TEST_P(TwoConnections, NoLockOutlivesTheCall) {
    // The order counts: the first entry expects the three rows of the setup, and the loop adds a
    // row after each use.
    const struct {
        const char* what;
        std::function<void()> use;
    } uses[] = {
        {"query", [&] { EXPECT_EQ(a.GetTable("SELECT k FROM t ORDER BY k;").RowCount(), 3); }},
        // stopped after its first row: still reading the table if not reset
        {"run returning a row",
         [&] { EXPECT_NE(MessageOf([&] { a.ExecSQL("SELECT k FROM t;"); }), ""); }},
        // fails on its second row
        {"failing query",
         [&] {
             EXPECT_NE(MessageOf([&] {
                           // k = 1 is returned as it is. For k = 2 the sum is -9223372036854775806
                           // - 2, the smallest 64-bit integer, whose absolute value overflows, so
                           // the query fails after a row has already been read.
                           a.GetTable("SELECT CASE WHEN k < 2 THEN k ELSE "
                                      "abs(-9223372036854775806 - k) END FROM t ORDER BY k;");
                       }),
                       "");
         }},
    };
    int k = 10;
    for (const auto& u : uses) {
        SCOPED_TRACE(u.what);
        u.use();
        // The write by b is the probe: it can commit only if no other connection still reads the
        // file, and it fails after 50 ms if a has left a statement unfinished. The growing k gives
        // each round a new value.
        EXPECT_EQ(MessageOf([&] { b.ExecSQL("INSERT INTO t VALUES (?);", {SqlParam::Int(k++)}); }),
                  "");
    }
}

// ---- read batches ---------------------------------------------------------------------------

TEST_P(TwoConnections, ReadBatchHoldsOneReadLockUntilItEnds) {
    // Outside a batch the count would release its lock on return, and b could write between two
    // reads. The batch keeps the lock from one query to the next.
    a.BeginReadBatch();
    EXPECT_EQ(CountRows(a, "t"), 3);
    // Inside the batch the reader keeps its lock: a writer elsewhere cannot commit.
    EXPECT_NE(MessageOf([&] { b.ExecSQL("INSERT INTO t VALUES (4);"); }), "");
    a.EndReadBatch();
    // The same insert that was just refused, so the end of the batch alone made the difference.
    EXPECT_EQ(MessageOf([&] { b.ExecSQL("INSERT INTO t VALUES (4);"); }), "");
    EXPECT_EQ(CountRows(a, "t"), 4);
}

TEST_P(TwoConnections, WritesInsideABatchKeepTheirOwnTransactions) {
    a.BeginReadBatch();
    EXPECT_EQ(CountRows(a, "t"), 3);
    // SQLite does not nest transactions, yet this begin must work while the batch is on and must
    // not be refused as "already open".
    a.BeginTransaction();
    a.ExecSQL("INSERT INTO t VALUES (4);");
    a.Commit();
    EXPECT_EQ(CountRows(b, "t"), 4); // committed for everybody while the batch goes on
    // A single write without a transaction of its own must also be committed at once and not wait
    // for the end of the batch, as the count through b shows.
    a.ExecSQL("INSERT INTO t VALUES (5);");
    EXPECT_EQ(CountRows(b, "t"), 5);
    EXPECT_EQ(CountRows(a, "t"), 5);
    a.EndReadBatch();
    // However the batch and the writes alternated, no lock may be left once it has ended.
    EXPECT_EQ(MessageOf([&] { b.ExecSQL("INSERT INTO t VALUES (6);"); }), "");
}

TEST_P(TwoConnections, BatchSurvivesAFailingQueryAndCloses) {
    a.BeginReadBatch();
    // The column does not exist. The failure belongs to this query alone, and the batch goes on
    // serving the next one.
    EXPECT_NE(MessageOf([&] { a.GetTable("SELECT nope FROM t;"); }), "");
    EXPECT_EQ(CountRows(a, "t"), 3);
    // Closed without EndReadBatch, so Close has to end the batch itself.
    a.Close(); // gives the read lock back
    EXPECT_EQ(MessageOf([&] { b.ExecSQL("INSERT INTO t VALUES (4);"); }), "");
}

TEST_P(TwoConnections, RollbackUndoesAndAllowsANewBegin) {
    a.BeginTransaction();
    a.ExecSQL("INSERT INTO t VALUES (4);");
    a.Rollback();
    EXPECT_FALSE(a.IsTransactionOpen());
    EXPECT_EQ(CountRows(b, "t"), 3);
    // Shows that the rollback freed the object for a new transaction.
    a.BeginTransaction();
    a.Commit();
    a.Rollback(); // nothing open: nothing to do
    EXPECT_FALSE(a.IsTransactionOpen());
    a.BeginReadBatch();
    EXPECT_EQ(CountRows(a, "t"), 3);
    // The read of a batch does not count as an open transaction, so Rollback finds nothing to do
    // and the batch can still be ended in the usual way.
    EXPECT_EQ(MessageOf([&] { a.Rollback(); }), ""); // a batch's read is not ours to undo
    a.EndReadBatch();
}

// ---- transactions ---------------------------------------------------------------------------

TEST_P(TwoConnections, CommitPublishesAndClearsTheFlag) {
    a.BeginTransaction();
    EXPECT_TRUE(a.IsTransactionOpen());
    a.ExecSQL("INSERT INTO t VALUES (4);");
    // b can read while a has an uncommitted write, and it sees the old state. Only the commit
    // itself needs the file alone.
    EXPECT_EQ(CountRows(b, "t"), 3);
    a.Commit();
    EXPECT_FALSE(a.IsTransactionOpen());
    EXPECT_EQ(CountRows(b, "t"), 4);
    a.BeginTransaction(); // a new one may begin
    a.Commit();
}

TEST_P(TwoConnections, BeginTwiceFailsAndKeepsTheFirstTransaction) {
    a.BeginTransaction();
    a.ExecSQL("INSERT INTO t VALUES (4);");
    // The message quotes no SQL, unlike those that come from the library: the object refuses by
    // its own flag.
    EXPECT_EQ(MessageOf([&] { a.BeginTransaction(); }), "Transaction already open");
    EXPECT_TRUE(a.IsTransactionOpen());
    a.Commit();
    // The row inserted before the refused begin is there, so the first transaction was neither
    // ended nor undone.
    EXPECT_EQ(CountRows(b, "t"), 4);
}

TEST_P(TwoConnections, FailedCommitKeepsTheTransaction) {
    a.BeginTransaction();
    a.ExecSQL("INSERT INTO t VALUES (4);");
    // A plain BEGIN takes no lock yet; the count that follows is what makes b a reader.
    b.ExecSQL("BEGIN;");
    EXPECT_EQ(CountRows(b, "t"), 3); // b now holds a shared lock until its transaction ends
    EXPECT_EQ(MessageOf([&] { a.Commit(); }),
              "Error executing SQL statement \"COMMIT;\" : database is locked");
    // The flag must stay set, because SQLite keeps the transaction open after a commit that met a
    // lock. The work is not lost, and the commit can simply be repeated once b has finished.
    EXPECT_TRUE(a.IsTransactionOpen());
    EXPECT_EQ(MessageOf([&] { a.BeginTransaction(); }), "Transaction already open");
    b.ExecSQL("COMMIT;");
    a.Commit();
    EXPECT_FALSE(a.IsTransactionOpen());
    EXPECT_EQ(CountRows(b, "t"), 4);
}

TEST(Transactions, FailingStatementInsideLeavesTheTransactionOpen) {
    TempDir dir;
    FileDatabase db(dir.file("t.db"));
    db.ExecSQL("CREATE TABLE t (k INTEGER UNIQUE);");
    db.BeginTransaction();
    db.ExecSQL("INSERT INTO t VALUES (1);");
    // By default a UNIQUE conflict undoes only the failing statement, so the first row is still
    // waiting to be committed.
    EXPECT_NE(MessageOf([&] { db.ExecSQL("INSERT INTO t VALUES (1);"); }), "");
    EXPECT_TRUE(db.IsTransactionOpen());
    db.Commit();
    EXPECT_EQ(CountRows(db, "t"), 1);
}

TEST(Transactions, EndingTheConnectionRollsBackWhatWasNotCommitted) {
    // Three ways to lose a connection with work still open. The pointer lets the destructor case
    // end the object at a chosen moment; the move case puts a connection to a second file in its
    // place, which must close the old one first.
    const struct {
        const char* how;
        std::function<void(std::unique_ptr<FileDatabase>&)> end;
    } endings[] = {
        {"Close", [](auto& db) { db->Close(); }},
        {"destructor", [](auto& db) { db.reset(); }},
        {"move assignment", [](auto& db) { *db = FileDatabase(db->Path() + "-other"); }},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.how);
        TempDir dir;
        const std::string path = dir.file("r.db");
        auto db = std::make_unique<FileDatabase>(path);
        db->ExecSQL("CREATE TABLE t (k INTEGER);");
        db->ExecSQL("INSERT INTO t VALUES (1);");
        db->BeginTransaction();
        db->ExecSQL("INSERT INTO t VALUES (2), (3);");
        e.end(db);
        // True only after Close: the destructor case leaves a null pointer, and after the move the
        // object has the path of the other file.
        if (db && db->Path() == path) {
            EXPECT_FALSE(db->IsOpen());
            EXPECT_FALSE(db->IsTransactionOpen());
        }
        // Opened only after the ending, so it finds what the file kept: the one row committed
        // before the transaction.
        FileDatabase check(path);
        EXPECT_EQ(CountRows(check, "t"), 1);
    }
}

// Refuses to prepare ROLLBACK, the one way to make it fail on demand.
int DenyRollback(void*, int action, const char* what, const char*, const char*, const char*) {
    // For SQLITE_TRANSACTION the library passes the operation's name as the first text argument.
    // Everything else is allowed, so the table, the begin and the insert still work.
    return action == SQLITE_TRANSACTION && what && std::strcmp(what, "ROLLBACK") == 0 ? SQLITE_DENY
                                                                                      : SQLITE_OK;
}

TEST(Transactions, FailingRollbackClearsTheFlagSoALaterBeginIsNotRefused) {
    TempDir dir;
    FileDatabase db(dir.file("f.db"));
    db.ExecSQL("CREATE TABLE t (k INTEGER);");
    db.BeginTransaction();
    db.ExecSQL("INSERT INTO t VALUES (1);");
    // Installed after the transaction has begun. It is asked while a statement is being compiled,
    // which is why the failure has the wording of that stage.
    sqlite3_set_authorizer(db.Handle(), DenyRollback, nullptr);
    EXPECT_EQ(MessageOf([&] { db.Rollback(); }),
              "Error executing SQL \"ROLLBACK;\" : not authorized");
    // The flag and the library now disagree: SQLite still has the transaction open. Had the flag
    // stayed set, each later begin on this object would be refused.
    EXPECT_FALSE(db.IsTransactionOpen());
    sqlite3_set_authorizer(db.Handle(), nullptr, nullptr);
    // Sent as plain SQL, because Rollback() does nothing once the flag is cleared.
    db.ExecSQL("ROLLBACK;"); // what the library had left open, ended from outside
    db.BeginTransaction();   // not "Transaction already open"
    db.ExecSQL("INSERT INTO t VALUES (2);");
    db.Commit();
    // Only the 2 was committed; the 1 went with the rollback.
    EXPECT_EQ(CountRows(db, "t"), 1);
}

TEST(Transactions, CloseAfterTheLibraryEndedTheTransactionItself) {
    TempDir dir;
    const std::string path = dir.file("r.db");
    FileDatabase db(path);
    // With this clause a conflict ends the whole transaction, where the default would undo just
    // the statement.
    db.ExecSQL("CREATE TABLE t (k INTEGER UNIQUE ON CONFLICT ROLLBACK);");
    db.BeginTransaction();
    db.ExecSQL("INSERT INTO t VALUES (1);");
    EXPECT_NE(MessageOf([&] { db.ExecSQL("INSERT INTO t VALUES (1);"); }), "");
    EXPECT_TRUE(db.IsTransactionOpen()); // the flag is this object's record, not the library's
    // SQLite has no transaction left to roll back and would answer a ROLLBACK with an error. Close
    // must cope with that although the flag is still set.
    EXPECT_EQ(MessageOf([&] { db.Close(); }), "");
    EXPECT_FALSE(db.IsOpen());
    FileDatabase check(path);
    // The first insert was undone together with the failing one.
    EXPECT_EQ(CountRows(check, "t"), 0);
}

// ---- life of the object ---------------------------------------------------------------------

TEST(Lifetime, MoveCarriesTheConnectionItsTransactionAndItsStatements) {
    TempDir dir;
    const std::string path = dir.file("m.db");
    FileDatabase first(path);
    first.ExecSQL("CREATE TABLE t (k INTEGER);");
    first.BeginTransaction();
    // Run before the move, so that a statement compiled on this connection may be kept and has to
    // travel with it.
    first.ExecSQL("INSERT INTO t VALUES (?);", {SqlParam::Int(1)});

    FileDatabase second(std::move(first));
    // The object moved from is left closed with a cleared flag; it gives an ordinary error when
    // used and has nothing to roll back when destroyed.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(first.IsTransactionOpen());
    EXPECT_EQ(MessageOf([&] { first.ExecSQL("SELECT 1;"); }),
              "Error executing SQL \"SELECT 1;\" : Database is not open");
    EXPECT_TRUE(second.IsTransactionOpen());
    EXPECT_EQ(second.Path(), path);

    FileDatabase third(dir.file("other.db"));
    // The target already has an open file of its own, which it gives up for the one it receives.
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    // The same text as the insert before the two moves, so a kept statement is used again here
    // through its new owner, still inside the transaction begun by the first.
    third.ExecSQL("INSERT INTO t VALUES (?);", {SqlParam::Int(2)});
    third.Commit();
    // Both rows, one inserted before the moves and one after, were committed by a single
    // transaction.
    EXPECT_EQ(CountRows(third, "t"), 2);
}

TEST(Lifetime, CloseIsFinalAndRepeatable) {
    TempDir dir;
    FileDatabase db(dir.file("c.db"));
    // SQLite will not fully close a connection while statements on it are unfinalized, so Close
    // has to release them first.
    db.GetTable("SELECT 1;"); // leaves a cached statement, finalized by Close
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(MessageOf([&] { db.Close(); }), "");
    // The text shows that a transaction begins as IMMEDIATE: it asks for the write lock at the
    // start and not at its first write.
    EXPECT_EQ(MessageOf([&] { db.BeginTransaction(); }),
              "Error executing SQL \"BEGIN IMMEDIATE TRANSACTION;\" : Database is not open");
    // A begin that failed must not set the flag.
    EXPECT_FALSE(db.IsTransactionOpen());
}

} // namespace
