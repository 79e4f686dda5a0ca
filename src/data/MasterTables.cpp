/*
 * Builds the SQL that creates, widens and indexes the code master tables, and maps a kind letter
 * or an item kind to its table description. The four standing masters sit in one array that is
 * searched by letter or indexed by fixed position, while the modifier master stands apart and is
 * reached through its letter. Table creation and later widening share one column rule, so a column
 * gets the same type either way.
 */
#include "MasterTables.h"

#include "common/ByteText.h"
#include "db/FileDatabase.h"

namespace masters {

namespace {

constexpr const char* kDrugs = "iyakuhin";
constexpr const char* kProcedures = "sinryoukoui";
constexpr const char* kDiseases = "syoubyoumei";
constexpr const char* kMaterials = "tokuteikizai";
constexpr const char* kModifiers = "syuusyokugo";

} // namespace

// The order is part of the contract: MasterOf and DiseaseMaster pick entries by position, so a
// reordered row would silently send lookups to another table.
const Master kMasters[4] = {
    {'Y',
     kDrugs,
     "drugs",
     5,
     {"iyakuhin_index", kDrugs, "c3"},
     40,
     "SELECT c5 FROM iyakuhin WHERE c3 = ? LIMIT 1;"},
    {'S',
     kProcedures,
     "procedures",
     5,
     {"sinryoukoui_index", kProcedures, "c3"},
     150,
     "SELECT c5 FROM sinryoukoui WHERE c3 = ? LIMIT 1;"},
    {'B',
     kDiseases,
     "disease names",
     6,
     {"syoubyoumei_index", kDiseases, "c3"},
     46,
     "SELECT c6 FROM syoubyoumei WHERE c3 = ? LIMIT 1;"},
    {'T',
     kMaterials,
     "special materials",
     5,
     {"tokuteikizai_index", kMaterials, "c3"},
     38,
     "SELECT c5 FROM tokuteikizai WHERE c3 = ? LIMIT 1;"},
};

const Master kModifierMaster = {'Z',
                                kModifiers,
                                "modifiers",
                                7,
                                {"syuusyokugo_index", kModifiers, "c3"},
                                19,
                                "SELECT c7 FROM syuusyokugo WHERE c3 = ? LIMIT 1;"};

// Must stay below kModifierMaster, whose table name it reads: globals of one file are initialised
// in order of definition.
const std::string kModifierTableExists = TableExistsInFile(kModifierMaster.table);

// Tables come first, as an index cannot be created before its table.
std::vector<std::string> CreateInFile() {
    std::vector<std::string> out;
    for (const Master& m : kMasters)
        out.push_back(CreateMasterTable(m.table, m.officialColumns));
    for (const Master& m : kMasters)
        out.push_back(m.index.CreateInFile());
    return out;
}

const Master* MasterOfKind(std::string_view kind) {
    if (kind.size() != 1)
        return nullptr;
    for (const Master& m : kMasters)
        if (kind[0] == m.kind)
            return &m;
    return kind[0] == kModifierMaster.kind ? &kModifierMaster : nullptr;
}

const Master& MasterOf(ItemKind kind) {
    switch (kind) {
    case ItemKind::Procedure:
        return kMasters[1];
    case ItemKind::Drug:
        return kMasters[0];
    case ItemKind::Material:
        // Materials leave the switch for the final return, which also gives a value outside the
        // enumerators a result.
        break;
    }
    return kMasters[3];
}

const Master& DiseaseMaster() { return kMasters[2]; }

namespace {

std::string ColumnDefinition(std::size_t column) {
    return "c" + std::to_string(column) + (column == 3 ? " INTEGER" : " TEXT");
}

} // namespace

std::set<std::string> ColumnNamesOf(FileDatabase& db, std::string_view table) {
    // The table name is pasted into the text, so it must come from the constants here. A missing
    // table gives no rows, hence the empty set.
    ResultTable info = db.GetTable("PRAGMA table_info(" + std::string(table) + ");");
    std::set<std::string> names;
    if (info.RowCount() == 0)
        return names;
    const int name = info.FieldIndex("name");
    for (; !info.Eof(); info.Next())
        names.insert(AsciiLower(info.FieldAsString(name)));
    return names;
}

bool EnsureGeneralNameIndex(FileDatabase& db) {
    if (!ColumnNamesOf(db, MasterOf(ItemKind::Drug).table).count(kGeneralNameColumn))
        return false;
    // IF NOT EXISTS lets this run again on a folder that already has the index.
    db.ExecSQL(kGeneralNameIndex);
    return true;
}

// With 3 columns: "CREATE TABLE t (c1 TEXT, c2 TEXT, c3 INTEGER);". At least one column is needed
// for a valid statement.
std::string CreateMasterTable(std::string_view table, std::size_t columns) {
    std::string create = "CREATE TABLE " + std::string(table) + " (";
    for (std::size_t c = 1; c <= columns; ++c)
        create += (c > 1 ? ", " : "") + ColumnDefinition(c);
    return create + ");";
}

std::string AddMasterColumn(std::string_view table, std::size_t column) {
    return "ALTER TABLE " + std::string(table) + " ADD COLUMN " + ColumnDefinition(column) + ";";
}

} // namespace masters
