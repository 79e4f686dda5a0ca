/*
 * Builds the SQL text for the code master tables and reads back which columns a table has.
 * CreateMasterTable and AddMasterColumn both take their column wording from one helper, so a
 * column added later has the same type as one made with the table. Nothing here runs the built
 * statements; only ColumnNamesOf queries the database.
 */
#include "Schema.h"

#include "Statements.h"
#include "common/ByteText.h"
#include "db/SQLiteDatabase.h"

namespace schema {

const Master kMasters[4] = {
    {'Y', "iyakuhin", "drugs", 5, statements::kMasterIndexes[0], 40},
    {'S', "sinryoukoui", "procedures", 5, statements::kMasterIndexes[1], 150},
    {'B', "syoubyoumei", "disease names", 6, statements::kMasterIndexes[2], 46},
    {'T', "tokuteikizai", "special materials", 5, statements::kMasterIndexes[3], 38},
};

// Kinds match in exact case and must be one character long, so "y", "YS" and the empty text give
// nullptr.
const Master* MasterOfKind(std::string_view kind) {
    for (const Master& m : kMasters)
        if (kind.size() == 1 && kind[0] == m.kind)
            return &m;
    return nullptr;
}

namespace {

std::string ColumnDefinition(std::size_t column) {
    return "c" + std::to_string(column) + (column == 3 ? " INTEGER" : " TEXT");
}

} // namespace

std::set<std::string> ColumnNamesOf(TSQLiteDatabase& db, std::string_view table) {
    TSQLiteTable info = db.GetTable("PRAGMA table_info(" + std::string(table) + ");");
    std::set<std::string> names;
    // Returning early is needed because FieldIndex raises on a result without rows, which is what
    // a missing table gives.
    if (info.RowCount() == 0)
        return names;
    const int name = info.FieldIndex("name");
    for (; !info.Eof(); info.Next())
        names.insert(AsciiLower(info.FieldAsString(name)));
    return names;
}

std::string CreateMasterTable(std::string_view table, std::size_t columns) {
    std::string create = "CREATE TABLE " + std::string(table) + " (";
    // Columns count from 1 to match their names: 3 gives "c1 TEXT, c2 TEXT, c3 INTEGER".
    for (std::size_t c = 1; c <= columns; ++c)
        create += (c > 1 ? ", " : "") + ColumnDefinition(c);
    return create + ");";
}

std::string AddMasterColumn(std::string_view table, std::size_t column) {
    return "ALTER TABLE " + std::string(table) + " ADD COLUMN " + ColumnDefinition(column) + ";";
}

} // namespace schema
