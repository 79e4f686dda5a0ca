/*
 * Turns the readable table text into database files, and UTF-8 lines into a claim file's bytes.
 * BuildDataSet first parses the whole text, gathering rows under their table's name, and only then
 * creates files, so a malformed text stops it before anything is written. Tables() drives both
 * halves: it gives the parser the section names and field counts to accept, and the writer the
 * file, CREATE and INSERT of each table. Master rows go through MasterRow to get their official
 * columns; the others are bound field by field.
 */
#include "DataSet.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "db/FileDatabase.h"

namespace {

struct Table {
    // Serves as the section name in the text and as the table name in the INSERT, so it must match
    // the table that create makes.
    const char* name;
    const char* file;
    std::string create;
    const char* insert;
    int fields;  // fields a row of the text gives
    char master; // master kind letter, or 0 for the learned tables
    // Made only when the text gives it rows, with its index, as only an import makes it.
    std::string optionalIndex = {};
    // As many fields as a row of an earlier version's table had, the others NULL (0: none).
    int fewerFields = 0;
};

// Only the tail of the statement: BuildDataSet puts INSERT INTO and the table name before it. The
// placeholders must agree in number and order with what MasterRow returns.
constexpr const char* kMasterInsert = "(c1, c2, c3, c4, c5, c6) VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kModifierInsert = "(c1, c2, c3, c4, c5, c6, c7) VALUES (?, ?, ?, ?, ?, ?, ?)";

const std::vector<Table>& Tables() {
    static const std::vector<Table> tables = [] {
        std::vector<Table> t;
        for (const masters::Master& m : masters::kMasters)
            t.push_back({m.table, kMasterFileName,
                         masters::CreateMasterTable(m.table, masters::kShortMasterColumns),
                         kMasterInsert, 2, m.kind});
        const masters::Master& z = masters::kModifierMaster;
        t.push_back({z.table, kMasterFileName,
                     masters::CreateMasterTable(z.table, static_cast<std::size_t>(z.nameColumn)),
                     kModifierInsert, 2, z.kind, z.index.CreateInFile()});
        t.push_back({"brain", kLearnFileName, learned::kBrainTable.CreateInFile(),
                     "(c1, c2, c3) VALUES (?, ?, ?)", 3, 0});
        t.push_back({"musi", kLearnFileName, learned::kMusiTable.CreateInFile(),
                     "(c1, c2) VALUES (?, ?)", 2, 0});
        t.push_back({"spine", kIndicationFileName, indications::kCreateSpine,
                     "(IyakuhinCode, kounou) VALUES (?, ?)", 2, 0});
        t.push_back({"Auto",
                     kAutoStudyFileName,
                     statistics::kAutoTable.CreateInFile(),
                     "(c1, c2, c3, c4, c5, c6) VALUES (?, ?, ?, ?, ?, ?)",
                     6,
                     0,
                     {},
                     4});
        t.push_back({"CountIY", kAutoStudyFileName, statistics::kCountTable.CreateInFile(),
                     "(c1, c2) VALUES (?, ?)", 2, 0});
        return t;
    }();
    return tables;
}

using Field = std::optional<std::string>; // nullopt: NULL

std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

std::vector<Field> SplitRow(std::string_view line) {
    std::vector<Field> fields;
    size_t start = 0;
    while (true) {
        const size_t bar = line.find('|', start);
        // Empty fields count: "a||b" gives three, the middle one an empty string, which is not
        // NULL. With no bar left, npos as the length takes the rest of the line.
        std::string f = Trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
        fields.push_back(f == "\\N" ? Field() : Field(std::move(f)));
        if (bar == std::string_view::npos)
            return fields;
        start = bar + 1;
    }
}

// The official layouts count name lengths in characters; that is what c4 (or c5 for diseases)
// holds beside the name.
std::string CharCount(const Field& name) {
    if (!name)
        return "0";
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so 腰痛症, nine bytes long,
    // gives "3".
    for (unsigned char c : *name)
        n += (c & 0xC0) != 0x80;
    return std::to_string(n);
}

// Lays code and name out from c1 onwards: seven values for kind Z, six for the others. A NULL code
// or name becomes an empty string here, and a NULL name counts 0 characters.
SqlParams MasterRow(char kind, const std::vector<Field>& f) {
    const auto text = [](const Field& v) { return SqlParam::Text(v.value_or("")); };
    SqlParams p = {SqlParam::Text("0"), SqlParam::Text(std::string(1, kind)), text(f[0])};
    if (kind == 'B') {
        // Diseases carry the code twice, in c3 and c4, which moves the length and the name on to
        // c5 and c6.
        p.push_back(text(f[0]));
        p.push_back(SqlParam::Text(CharCount(f[1])));
        p.push_back(text(f[1]));
    } else if (kind == 'Z') {
        p.push_back(SqlParam::Text(""));
        p.push_back(SqlParam::Text(""));
        p.push_back(SqlParam::Text(CharCount(f[1])));
        p.push_back(text(f[1]));
    } else {
        p.push_back(SqlParam::Text(CharCount(f[1])));
        p.push_back(text(f[1]));
        p.push_back(SqlParam::Text(""));
    }
    return p;
}

} // namespace

void BuildDataSet(const std::filesystem::path& dir, std::string_view text) {
    std::map<std::string, std::vector<std::vector<Field>>> rows;
    const Table* current = nullptr;
    size_t lineNo = 0;
    for (size_t start = 0; start <= text.size(); ++lineNo) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        // Moved on before any continue below, which would otherwise read the same line again.
        // After the last line it is size + 1, which ends the loop.
        start = end + 1;
        const auto fail = [&](const std::string& why) {
            return DataSetError("data set line " + std::to_string(lineNo + 1) + ": " + why);
        };
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            current = nullptr;
            for (const Table& t : Tables())
                if (name == t.name)
                    current = &t;
            if (!current)
                throw fail("unknown table " + name);
            continue;
        }
        if (!current)
            throw fail("a row before any [table]");
        auto fields = SplitRow(line);
        const int n = static_cast<int>(fields.size());
        // SplitRow returns at least one field, so a fewerFields of 0 never matches.
        if (n != current->fields && n != current->fewerFields)
            throw fail(std::string(current->name) + " takes " +
                       (current->fewerFields ? std::to_string(current->fewerFields) + " or " : "") +
                       std::to_string(current->fields) + " fields, not " + std::to_string(n));
        // An Auto row of four fields grows to six, the last two NULL, so that it binds one value
        // for each placeholder.
        fields.resize(static_cast<std::size_t>(current->fields));
        rows[current->name].push_back(std::move(fields));
    }

    std::filesystem::create_directories(dir);
    std::map<std::string, std::unique_ptr<FileDatabase>> files;
    for (const Table& t : Tables()) {
        if (!t.optionalIndex.empty() && rows[t.name].empty())
            continue;
        // Tables naming the same file share one connection and one transaction, opened at the
        // first of them.
        auto& db = files[t.file];
        if (!db) {
            db = std::make_unique<FileDatabase>((dir / t.file).string());
            db->BeginTransaction();
        }
        db->ExecSQL(t.create);
        const std::string insert = std::string("INSERT INTO ") + t.name + " " + t.insert + ";";
        for (const auto& f : rows[t.name]) {
            SqlParams params;
            if (t.master) {
                params = MasterRow(t.master, f);
            } else {
                for (const Field& v : f)
                    params.push_back(v ? SqlParam::Text(*v) : SqlParam::Null());
            }
            db->ExecSQL(insert, params);
        }
        if (!t.optionalIndex.empty())
            db->ExecSQL(t.optionalIndex);
    }
    for (auto& [name, db] : files) {
        db->Commit();
        db->Close();
    }
}

std::string ClaimBytes(std::string_view utf8Lines) {
    std::string crlf;
    for (char c : utf8Lines) {
        if (c == '\n')
            crlf += "\r\n";
        else
            crlf += c;
    }
    // The loop copies single bytes, so a multi-byte character is whole only in the finished
    // string; that is why the conversion comes last.
    return Utf8ToSjis(crlf);
}
