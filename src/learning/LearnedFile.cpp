/*
 * Moves learned rows between a database and escaped tab-separated text, one line per row.
 * ExportLearned reads the rows in a snapshot, closes the database, then writes the file.
 * ImportLearned parses the whole file before it opens the database, converts values when that is a
 * server, and lets AddLearnedRows insert what is lacking inside one transaction. LearnedTable's
 * values index kTables, so the enum and that array must keep the same order.
 */
#include "LearnedFile.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "common/FileBytes.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/ImportFiles.h"
#include "data/LearnedTables.h"
#include "data/ReadSnapshot.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"

namespace {

constexpr const char* kHeader = "table\tc1\tc2\tc3";
// In the order of LearnedTable.
constexpr const TableSchema* kTables[] = {&learned::kBrainTable, &learned::kMusiTable,
                                          &learned::kGroupTable};

const char* TableName(LearnedTable table) { return kTables[static_cast<int>(table)]->name; }

std::size_t ValueCount(LearnedTable table) {
    return kTables[static_cast<int>(table)]->columns.size();
}

// Answers a reference, so callers count up the field of a row's table in place.
std::int64_t& CountOf(LearnedCounts& counts, LearnedTable table) {
    return table == LearnedTable::Links        ? counts.links
           : table == LearnedTable::Exemptions ? counts.exemptions
                                               : counts.groupNotes;
}

// Appends to `out` without clearing it. The walk goes by character, not by byte, so a well-formed
// multi-byte character is copied whole. A byte that starts none is written as \x and two digits:
// 0x83 gives 8 from the shift and 3 from the mask, hence \x83.
void Escape(const std::string& value, std::string& out) {
    static const char digits[] = "0123456789ABCDEF";
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t n = Utf8CharLength(rest);
        const char c = rest[0];
        if (n == 0 || c == '\0') { // a zero byte too: a text file should not hold one
            // Unsigned before the shift: a plain char of 0x80 or above can be negative and would
            // then give a wrong index into digits.
            const auto b = static_cast<unsigned char>(c);
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out.append(rest.substr(0, n));
        }
        // An ill-formed byte counts as one, so the walk moves on and tries again at the very next
        // byte.
        rest.remove_prefix(n == 0 ? 1 : n);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Answers the reason for a bad escape, or "" with the value in `out`.
std::string Unescape(std::string_view field, LearnedValue& out) {
    // Compared as a whole field before escapes are read. A text that really is \N was written with
    // its backslash doubled, so it does not match here.
    if (field == "\\N") {
        out.reset();
        return {};
    }
    std::string value;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            value += field[i];
            continue;
        }
        if (++i >= field.size())
            return "a backslash at the end of a value";
        switch (field[i]) {
        case '\\':
            value += '\\';
            break;
        case 't':
            value += '\t';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 'x': {
            // A digit past the field's end counts as -1, so a field ending in \x8 is refused. For
            // \x83 the value is 8 * 16 + 3 = 131, and i then skips both digits.
            const int hi = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
            const int lo = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return "\\x must be followed by two hexadecimal digits";
            value += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return std::string("unknown escape \\") + field[i];
        }
    }
    // Set only once the whole field has been read, so a bad escape leaves `out` as it was.
    out = std::move(value);
    return {};
}

} // namespace

std::string EscapedLearnedValue(std::string_view value) {
    std::string out;
    Escape(std::string(value), out);
    return out;
}

// Refuses the same bytes that Escape writes as \x. Tabs, line ends and backslashes pass, so a
// value holding only those is not converted.
bool ServerStorable(std::string_view value) {
    for (std::string_view rest = value; !rest.empty();) {
        const std::size_t n = Utf8CharLength(rest);
        if (n == 0 || rest[0] == '\0')
            return false;
        rest.remove_prefix(n);
    }
    return true;
}

std::vector<std::string> MakeServerStorable(std::vector<LearnedRow>& rows,
                                            const std::string& source) {
    std::vector<std::string> said;
    LearnedCounts numbers;
    for (LearnedRow& row : rows) {
        // Counts from 1 within each table, and counts rows that need no change too, so the message
        // gives the row's place among the rows of its own table.
        const std::int64_t number = ++CountOf(numbers, row.table);
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            LearnedValue& v = row.values[c];
            if (!v || ServerStorable(*v))
                continue;
            *v = EscapedLearnedValue(*v);
            said.push_back(source + ": " + TableName(row.table) + " row " + std::to_string(number) +
                           ", c" + std::to_string(c + 1) +
                           ": not UTF-8 text; stored on the server as \"" + *v + "\"");
        }
    }
    return said;
}

std::vector<LearnedRow> ReadLearnedRows(Database& db) {
    std::vector<LearnedRow> rows;
    // Asked once up front, because a data.dll from before groups has no such table to select from.
    const bool groups = HoldsGroupTable(db);
    for (const LearnedTable table :
         {LearnedTable::Links, LearnedTable::Exemptions, LearnedTable::GroupNotes}) {
        // Group notes come last in the list, so leaving the loop skips no other table.
        if (table == LearnedTable::GroupNotes && !groups)
            break;
        ResultTable t = db.GetTable(table == LearnedTable::Links        ? learned::kExportLinks
                                    : table == LearnedTable::Exemptions ? learned::kExportExemptions
                                                                        : learned::kExportGroups);
        for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
            LearnedRow row{table, {}};
            // With its length: a value holding a zero byte is exported and compared whole.
            for (int c = 0; c < static_cast<int>(ValueCount(table)); ++c)
                row.values.push_back(t.StoredText(c));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

namespace {

// One parameter per value, in column order; nullopt is bound as NULL and so stays apart from the
// empty text.
SqlParams Params(const LearnedRow& row) {
    SqlParams params;
    for (const LearnedValue& v : row.values)
        params.push_back(v ? SqlParam::Text(*v) : SqlParam::Null());
    return params;
}

} // namespace

std::string WriteLearnedText(const std::vector<LearnedRow>& rows) {
    std::string text = std::string(kHeader) + "\n";
    for (const LearnedRow& row : rows) {
        text += TableName(row.table);
        for (const LearnedValue& v : row.values) {
            text += '\t';
            if (v)
                Escape(*v, text);
            else
                text += "\\N";
        }
        text += '\n';
    }
    return text;
}

std::vector<LearnedRow> ReadLearnedText(std::string_view text, const std::string& source) {
    int number = 0;
    const auto fail = [&](const std::string& reason) {
        return LearnedFileError(source + ": line " + std::to_string(number) + ": " + reason);
    };
    // Checks the whole text before any line is split, so bad UTF-8 is reported ahead of a wrong
    // header or field.
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t n = Utf8CharLength(rest);
        if (n == 0) {
            const std::string_view before = text.substr(0, text.size() - rest.size());
            number = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
            throw fail("the text is not UTF-8");
        }
        rest.remove_prefix(n);
    }
    std::vector<LearnedRow> rows;
    bool header = false;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a line feed ends at the text's end. After a final line feed, start
        // equals the size and no empty line follows.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Takes off one carriage return as part of the line end; one that belongs to a value is
        // written as \r and is not touched here.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!header) {
            if (line != kHeader)
                throw fail(std::string("the first line is not the header \"") + kHeader +
                           "\" (tab-separated)");
            header = true;
            continue;
        }
        const std::vector<std::string_view> fields = SplitTabs(line);
        LearnedRow row;
        const auto* name = std::find_if(std::begin(kTables), std::end(kTables),
                                        [&](const TableSchema* t) { return fields[0] == t->name; });
        if (name == std::end(kTables))
            throw fail("\"" + std::string(fields[0]) + "\" is neither brain, musi nor musi_group");
        row.table = static_cast<LearnedTable>(name - std::begin(kTables));
        // The table name is a field too: a brain row has three values and so four fields.
        if (fields.size() != ValueCount(row.table) + 1)
            throw fail(std::to_string(fields.size()) + " fields, a " + std::string(fields[0]) +
                       " row has " + std::to_string(ValueCount(row.table) + 1));
        for (std::size_t i = 1; i < fields.size(); ++i) {
            LearnedValue v;
            // The message counts the table name as field 1, so a bad c1, where i is 1, is reported
            // as field 2.
            if (const std::string reason = Unescape(fields[i], v); !reason.empty())
                throw fail("field " + std::to_string(i + 1) + ": " + reason);
            row.values.push_back(std::move(v));
        }
        rows.push_back(std::move(row));
    }
    // Reached only for an empty text, since the first line either is the header or raises.
    if (!header) {
        number = 1;
        throw fail("the file is empty: the header line is missing");
    }
    return rows;
}

LearnedCounts ExportLearned(const DataPlace& place, const std::filesystem::path& file) {
    const std::unique_ptr<Database> db = OpenExistingLearned(place);
    ReadSnapshot snapshot(*db);
    const std::vector<LearnedRow> rows = ReadLearnedRows(*db);
    // The rows are all in memory by now, so the snapshot and the database are let go before the
    // file is written.
    snapshot.End();
    db->Close();
    LearnedCounts counts;
    for (const LearnedRow& row : rows)
        ++CountOf(counts, row.table);

    WriteWholeFile(file, WriteLearnedText(rows));
    return counts;
}

LearnedImportCounts ImportLearned(const DataPlace& place, const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadWholeFile(file);
    } catch (const FileReadError& e) {
        throw LearnedFileError(file.string() + ": cannot be read: " + e.what());
    }
    // Parsed in full before the database is opened, so a malformed file raises before anything
    // there is touched.
    std::vector<LearnedRow> incoming = ReadLearnedText(text, file.string());

    const std::unique_ptr<Database> db = OpenExistingLearned(place);
    std::vector<std::string> converted;
    // Must come before AddLearnedRows compares rows: an earlier import left the escaped text on
    // the server, and only an escaped incoming value is found equal to it.
    if (db->OnServer())
        converted = MakeServerStorable(incoming, file.string());
    Transaction transaction(*db);
    LearnedImportCounts counts = AddLearnedRows(*db, incoming);
    counts.converted = std::move(converted);
    transaction.Commit();
    db->Close();
    return counts;
}

// Counts what the database holds, judges each incoming row against that count, and inserts the
// rest table by table. Repeats are matched one to one: with a row there twice and three times in
// the file, two count as present and the third is added. The pointers collected below lead into
// `incoming`, which must not change until the inserts are done.
LearnedImportCounts AddLearnedRows(Database& db, const std::vector<LearnedRow>& incoming) {
    // How often each row is there already; every one of them answers one row of the file.
    std::map<std::pair<LearnedTable, std::vector<LearnedValue>>, std::int64_t> have;
    for (LearnedRow& row : ReadLearnedRows(db))
        ++have[{row.table, std::move(row.values)}];
    // The exemptions this import adds, by key and name: the ones a group note may claim.
    std::map<std::vector<LearnedValue>, std::int64_t> addedExemptions;
    LearnedImportCounts counts;
    // The file's order, but group notes after every exemption, wherever the file has them.
    std::vector<const LearnedRow*> ordered;
    // Two passes: the first takes links and exemptions, the second group notes, because a note is
    // judged by the exemptions added before it.
    for (const bool notes : {false, true})
        for (const LearnedRow& row : incoming)
            if ((row.table == LearnedTable::GroupNotes) == notes)
                ordered.push_back(&row);
    // Each table's rows in order, written together: a server is waited for once per thousand.
    std::vector<const LearnedRow*> links, exemptions, notes;
    for (const LearnedRow* row : ordered) {
        auto it = have.find({row->table, row->values});
        if (it != have.end() && it->second > 0) {
            --it->second;
            ++CountOf(counts.present, row->table);
            continue;
        }
        if (row->table == LearnedTable::GroupNotes) {
            // A note's first two values are the key and name of its exemption. Each added
            // exemption covers one note: with one added and two notes for it, neither present yet,
            // the first is added and the second goes to ownKept.
            const std::vector<LearnedValue> exemption(row->values.begin(), row->values.begin() + 2);
            auto added = addedExemptions.find(exemption);
            if (added == addedExemptions.end() || added->second == 0) {
                ++counts.ownKept;
                continue;
            }
            --added->second;
        }
        (row->table == LearnedTable::Links        ? links
         : row->table == LearnedTable::Exemptions ? exemptions
                                                  : notes)
            .push_back(row);
        // Only exemptions to be inserted are counted, not those found present, so a note cannot
        // claim one that was there already.
        if (row->table == LearnedTable::Exemptions)
            ++addedExemptions[row->values];
        ++CountOf(counts.added, row->table);
    }
    // Comes before the inserts, which need the table, and is left out when there is no note to
    // write.
    if (!notes.empty())
        EnsureGroupTable(db);
    for (const auto& [sql, rows] : {std::pair{learned::kInsertLink, &links},
                                    std::pair{learned::kInsertExemption, &exemptions},
                                    std::pair{learned::kInsertGroupRow, &notes}}) {
        if (rows->empty())
            continue;
        std::size_t next = 0;
        // Each call fills in one row and moves next on; false ends the run. Three rows mean three
        // calls answering true and a fourth answering false.
        db.ExecEach(sql, [&, rows = rows](SqlParams& params) {
            if (next == rows->size())
                return false;
            params = Params(*(*rows)[next++]);
            return true;
        });
    }
    return counts;
}
