/*
 * Checks how a query result behaves as a table: reals turned into text, a cursor walked over the
 * rows, fields found by name and read as text or integers, and column types settled by a
 * declaration or a first value. The earlier tests call FormatReal or build a ResultTable in
 * memory; the ColumnReading tests run SQL through a FileDatabase in a temporary folder and inspect
 * what GetTable returns. A new table stands on its first row, field reads refer to the current row
 * and Next moves on, so the order of reads and Next calls matters within a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "db/ResultTable.h"
#include "support/MessageOf.h"
#include "support/TempDir.h"

namespace {

using Type = ResultTable::ColumnType;

// ---- FormatReal -------------------------------------------------------------------------

struct RealCase {
    double value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RealCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.text; }

class FormatRealTest : public testing::TestWithParam<RealCase> {};

TEST_P(FormatRealTest, ReadsAsGeneralFormat) {
    EXPECT_EQ(FormatReal(GetParam().value), GetParam().text);
}

// The choice between fixed and exponent form follows the rounding: 999999999999999.9 has 15
// integral digits but rounds to 1E15 at 15 significant digits, so it takes the exponent form.
// Trailing zeros are dropped, which is how 0.1 + 0.2 (0.30000000000000004) becomes 0.3, and
// negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatRealTest,
    testing::Values(
        RealCase{0.0, "0"}, RealCase{-0.0, "0"}, RealCase{3.0, "3"}, RealCase{-5.0, "-5"},
        RealCase{2.5, "2.5"}, RealCase{-2.5, "-2.5"}, RealCase{100.5, "100.5"},
        RealCase{1234.5678, "1234.5678"},
        // 15 significant digits, rounded
        RealCase{0.1 + 0.2, "0.3"}, RealCase{1.0 / 3.0, "0.333333333333333"},
        RealCase{2.0 / 3.0, "0.666666666666667"},
        RealCase{123456.7890123456789, "123456.789012346"},
        // the fixed range ends at 15 integral digits
        RealCase{1e14, "100000000000000"}, RealCase{123456789012345.0, "123456789012345"},
        RealCase{1e15, "1E15"}, RealCase{999999999999999.9, "1E15"},
        RealCase{1234567890123456789.0, "1.23456789012346E18"}, RealCase{1e20, "1E20"},
        RealCase{-2.5e30, "-2.5E30"}, RealCase{1.7976931348623157e308, "1.79769313486232E308"},
        // ... and starts at 1E-5
        RealCase{0.00001, "0.00001"}, RealCase{0.000123, "0.000123"}, RealCase{0.000009, "9E-6"},
        RealCase{1.5e-7, "1.5E-7"}, RealCase{-1.25e-10, "-1.25E-10"},
        RealCase{std::numeric_limits<double>::infinity(), "INF"},
        RealCase{-std::numeric_limits<double>::infinity(), "-INF"}));

// ---- walking and looking up an in-memory result ---------------------------------------

ResultTable TwoRows() {
    // Two columns share the name C1 but hold different values (1 and 10, then 2 and 20), so a test
    // can tell which one it got. The NULL in the second row serves the test of empty text.
    return ResultTable({"C1", "NAME", "C1"}, {Type::Integer, Type::Text, Type::Integer},
                       {{std::int64_t{1}, std::string("a"), std::int64_t{10}},
                        {std::int64_t{2}, std::nullopt, std::int64_t{20}}});
}

struct LookupCase {
    const char* name;
    int index;        // -1: fails
    const char* fail; // the message when it fails
};

// The quotes keep the case with the empty name visible in test output.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FieldIndexTest : public testing::TestWithParam<LookupCase> {};

TEST_P(FieldIndexTest, FindsFirstColumnIgnoringCase) {
    const LookupCase& c = GetParam();
    const ResultTable t = TwoRows();
    if (c.index >= 0)
        EXPECT_EQ(t.FieldIndex(c.name), c.index);
    else
        EXPECT_EQ(MessageOf([&] { t.FieldIndex(c.name); }), c.fail);
}

// "nam" is a prefix of NAME and still fails, so whole names are compared. The message repeats the
// name in the caller's own case, although the comparison ignores case.
INSTANTIATE_TEST_SUITE_P(Names, FieldIndexTest,
                         testing::Values(LookupCase{"C1", 0, ""}, LookupCase{"c1", 0, ""},
                                         LookupCase{"Name", 1, ""}, LookupCase{"name", 1, ""},
                                         LookupCase{"c2", -1, "Field not found in dataset: c2"},
                                         LookupCase{"nam", -1, "Field not found in dataset: nam"},
                                         LookupCase{"", -1, "Field not found in dataset: "}));

// A result without columns has a message of its own, worded differently from the one for a name
// that matches no column.
TEST(FieldIndex, EmptyResultNamesTheFieldAsWritten) {
    const ResultTable empty;
    EXPECT_EQ(MessageOf([&] { empty.FieldIndex("brain_c1"); }),
              "Field brain_c1 Not found. Empty dataset");
}

// Next returns true whenever it moves, even from the last row onto the end, and false once it is
// already there: with two rows it gives true, true, false. Its result therefore does not say that
// a row can be read; a loop has to ask Eof.
TEST(TableWalk, NextReachesTheEndOnceAndFieldReadingStopsThere) {
    ResultTable t = TwoRows();
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldAsString(0), "1");
    EXPECT_EQ(t.FieldAsString(1), "a");
    EXPECT_TRUE(t.Next());
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldAsString(2), "20");
    EXPECT_EQ(t.FieldAsString(1), ""); // NULL
    EXPECT_TRUE(t.Next());             // from the last row onto the end
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.Next());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(MessageOf([&] { t.FieldAsString(0); }), "Table is at End of File");
}

TEST(TableWalk, EmptyResultStartsAtTheEnd) {
    ResultTable t;
    EXPECT_EQ(t.RowCount(), 0);
    EXPECT_EQ(t.ColCount(), 0);
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.Next());
    EXPECT_EQ(MessageOf([&] { t.FieldAsString(0); }), "Table is at End of File");
}

// The row has columns 0 to 2, so -1 and 3 lie just outside on either side. The test requires some
// message but leaves its wording open.
TEST(TableWalk, ColumnOutsideTheRowRaises) {
    const ResultTable t = TwoRows();
    for (int column : {-1, 3})
        EXPECT_NE(MessageOf([&] { t.FieldAsString(column); }), "") << column;
}

// An integer is read as stored, beyond what a double holds; NULL is none, and a value of another
// type is refused by name rather than cut to its leading digits.
TEST(TableWalk, IntegersReadAsStoredAndOtherValuesAreRefused) {
    // A double would round this to 9007199254740992, so a detour through floating point would
    // show.
    constexpr std::int64_t kLarge = 9007199254740993; // 2^53 + 1
    const ResultTable t({"N", "T", "R", "E"}, {Type::Integer, Type::Text, Type::Real, Type::Null},
                        {{kLarge, std::string("12abc"), 2.5, std::int64_t{7}},
                         {std::nullopt, std::string("3"), 3.0, std::nullopt}});
    EXPECT_EQ(t.FieldAsInt64(0), kLarge);
    EXPECT_EQ(t.FieldAsOptionalInt64(0), kLarge);
    EXPECT_EQ(MessageOf([&] { t.FieldAsInt64(1); }), "Field 1 is not an integer: \"12abc\"");
    EXPECT_EQ(MessageOf([&] { t.FieldAsOptionalInt64(2); }), "Field 2 is not an integer: \"2.5\"");
    // A column typed by a null first value reads as empty, so as no number either.
    EXPECT_EQ(t.FieldAsOptionalInt64(3), std::nullopt);
    // The table is const and Next changes the position, so the walk is done on a copy, which
    // starts on the first row as well.
    ResultTable second = t;
    second.Next();
    EXPECT_EQ(second.FieldAsOptionalInt64(0), std::nullopt);
    // The same NULL gives nullopt through the optional reader and an error through the plain one.
    EXPECT_EQ(MessageOf([&] { second.FieldAsInt64(0); }), "Field 0 is not an integer: NULL");
    second.Next();
    EXPECT_EQ(MessageOf([&] { second.FieldAsInt64(0); }), "Table is at End of File");
}

// ---- reading columns of a real query --------------------------------------------------

class ColumnReading : public testing::Test {
protected:
    // Declared before db because db's initializer uses it; destruction runs in reverse, so the
    // database object goes before its folder.
    TempDir dir;
    FileDatabase db{dir.file("columns.db")};
};

struct DeclCase {
    const char* decl;   // declared type in CREATE TABLE
    const char* insert; // SQL literal stored
    Type type;          // column type of the result
    // A std::string because an expected blob may contain a zero byte, where a C string would end.
    std::string text;   // read as text
};

// Values can change twice. SQLite may convert on insert by the column's affinity, as with '42' in
// an INTEGER column, and the read then follows the result's column type, as with 2.7 read as 2. A
// declared type also holds when the first value is NULL, unlike for computed columns.
TEST_F(ColumnReading, DeclaredTypeDecidesHowValuesRead) {
    const DeclCase cases[] = {
        {"INTEGER", "-5", Type::Integer, "-5"},
        {"INTEGER", "'42'", Type::Integer, "42"}, // text converted to the column's type
        {"INTEGER", "2.7", Type::Integer, "2"},   // real truncated by the library
        {"BOOLEAN", "1", Type::Integer, "1"},
        {"NUMERIC", "2.5", Type::Real, "2.5"},
        {"NUMERIC", "3.0", Type::Real, "3"},
        {"FLOAT", "3", Type::Real, "3"},
        {"DOUBLE", "1e20", Type::Real, "1E20"},
        {"REAL", "1.5e-7", Type::Real, "1.5E-7"},
        {"REAL", "-1234567.8901234567", Type::Real, "-1234567.89012346"},
        {"TEXT", "'abc'", Type::Text, "abc"},
        {"VARCHAR(20)", "12", Type::Text, "12"},
        // Compared exactly: a lower-case name is text...
        {"double", "3.0", Type::Text, "3.0"},
        {"boolean", "2.5", Type::Text, "2.5"},
        {"Numeric", "-5", Type::Text, "-5"},
        // ...except the library's own type names, which it reports in upper case whatever
        // the table definition says.
        {"integer", "2.5", Type::Integer, "2"},
        {"real", "3.0", Type::Real, "3"},
        {"blob", "x'41'", Type::Blob, "A"},
        {"TEXT", "x'6162006364'", Type::Text, "ab"}, // text ends at its first zero byte
        {"BLOB", "x'6162006364'", Type::Blob, std::string("ab\0cd", 5)},
        {"BLOB", "x''", Type::Blob, ""},
        {"INTEGER", "NULL", Type::Integer, ""},
        {"BLOB", "NULL", Type::Blob, ""},
    };
    // The cases share one database, so the counter gives each its own table: t0, t1 and so on.
    int n = 0;
    for (const DeclCase& c : cases) {
        SCOPED_TRACE(std::string(c.decl) + " " + c.insert);
        const std::string table = "t" + std::to_string(n++);
        db.ExecSQL("CREATE TABLE " + table + " (v " + c.decl + ");");
        db.ExecSQL("INSERT INTO " + table + " VALUES (" + c.insert + ");");
        ResultTable t = db.GetTable("SELECT v FROM " + table + ";");
        ASSERT_EQ(t.RowCount(), 1);
        EXPECT_EQ(t.ColumnTypeAt(0), c.type);
        EXPECT_EQ(t.FieldAsString(0), c.text);
    }
}

struct ComputedCase {
    const char* sql;
    Type type;
    std::vector<std::string> texts; // one per row
};

// Column v has no declared type, so it is treated like an expression: the first row's value fixes
// the type and later rows are converted to it. In descending order 2.5 comes first and makes the
// column real, so 'x' reads as 0; from k = 2 upwards 7 makes it integer, so 2.5 reads as 2. A
// leading NULL makes every row read as empty, even 7 and 'x'.
TEST_F(ColumnReading, ComputedColumnTakesTheTypeOfItsFirstValue) {
    db.ExecSQL("CREATE TABLE n (k INTEGER, v);"); // v: declared without a type
    db.ExecSQL("INSERT INTO n VALUES (1, NULL), (2, 7), (3, 'x'), (4, 2.5);");
    const ComputedCase cases[] = {
        {"SELECT v FROM n ORDER BY k;", Type::Null, {"", "", "", ""}},
        {"SELECT v FROM n ORDER BY k DESC;", Type::Real, {"2.5", "0", "7", ""}},
        {"SELECT v FROM n WHERE k > 1 ORDER BY k;", Type::Integer, {"7", "0", "2"}},
        {"SELECT count(*) FROM n;", Type::Integer, {"4"}},
        {"SELECT avg(k) FROM n;", Type::Real, {"2.5"}},
        {"SELECT sum(k) * 1.0 FROM n;", Type::Real, {"10"}},
        {"SELECT max(v) FROM n WHERE k = 1;", Type::Null, {""}},
        {"SELECT 'a' || k FROM n WHERE k < 3 ORDER BY k;", Type::Text, {"a1", "a2"}},
        {"SELECT x'00ff' FROM n WHERE k = 1;", Type::Blob, {std::string("\0\xff", 2)}},
    };
    for (const ComputedCase& c : cases) {
        SCOPED_TRACE(c.sql);
        ResultTable t = db.GetTable(c.sql);
        // Stops the test on a wrong count, since the loop below reads one row per expected text
        // and a read at the end raises.
        ASSERT_EQ(t.RowCount(), static_cast<int>(c.texts.size()));
        EXPECT_EQ(t.ColumnTypeAt(0), c.type);
        for (const std::string& text : c.texts) {
            EXPECT_EQ(t.FieldAsString(0), text);
            t.Next();
        }
    }
}

TEST_F(ColumnReading, NamesAreUpperCasedAtTheFirstRow) {
    db.ExecSQL("CREATE TABLE brain (c1 TEXT, \"Mixed\u00e9Name\" TEXT, IyakuhinCode INTEGER);");
    EXPECT_EQ(db.GetTable("SELECT * FROM brain;").ColCount(), 0); // no rows, no columns
    db.ExecSQL("INSERT INTO brain VALUES ('k', 'n', 1);");
    const ResultTable t = db.GetTable("SELECT *, c1 AS alias FROM brain;");
    EXPECT_EQ(t.ColumnNames(),
              (std::vector<std::string>{"C1", "MIXED\u00e9NAME", "IYAKUHINCODE", "ALIAS"}));
    EXPECT_EQ(t.FieldIndex("iyakuhincode"), 2);
}

} // namespace
