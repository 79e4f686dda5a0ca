#include "LearnedFile.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "common/FileBytes.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/ImportFiles.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace {

constexpr const char* kHeader = "table\tc1\tc2\tc3";
constexpr const char* kLinks = "brain";
constexpr const char* kExemptions = "musi";

std::size_t ValueCount(bool link) { return link ? 3 : 2; }

void Escape(const std::string& value, std::string& out) {
    static const char digits[] = "0123456789ABCDEF";
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t n = Utf8CharLength(rest);
        const char c = rest[0];
        if (n == 0 || c == '\0') { // a zero byte too: a text file should not hold one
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
    out = std::move(value);
    return {};
}

} // namespace

std::vector<LearnedRow> ReadLearnedRows(Database& db) {
    std::vector<LearnedRow> rows;
    for (const bool link : {true, false}) {
        TSQLiteTable t = db.GetTable(link ? learned::kExportLinks : learned::kExportExemptions);
        for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
            LearnedRow row{link, {}};
            // With its length: a value holding a zero byte is exported and compared whole.
            for (int c = 0; c < static_cast<int>(ValueCount(link)); ++c)
                row.values.push_back(t.StoredText(c));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

namespace {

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
        text += row.link ? kLinks : kExemptions;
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
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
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
        if (fields[0] == kLinks)
            row.link = true;
        else if (fields[0] == kExemptions)
            row.link = false;
        else
            throw fail("\"" + std::string(fields[0]) + "\" is neither brain nor musi");
        if (fields.size() != ValueCount(row.link) + 1)
            throw fail(std::to_string(fields.size()) + " fields, a " + std::string(fields[0]) +
                       " row has " + std::to_string(ValueCount(row.link) + 1));
        for (std::size_t i = 1; i < fields.size(); ++i) {
            LearnedValue v;
            if (const std::string reason = Unescape(fields[i], v); !reason.empty())
                throw fail("field " + std::to_string(i + 1) + ": " + reason);
            row.values.push_back(std::move(v));
        }
        rows.push_back(std::move(row));
    }
    if (!header) {
        number = 1;
        throw fail("the file is empty: the header line is missing");
    }
    return rows;
}

LearnedCounts ExportLearned(const DataPlace& dataDir, const std::filesystem::path& file) {
    const std::unique_ptr<Database> db = OpenExistingLearned(dataDir);
    const std::vector<LearnedRow> rows = ReadLearnedRows(*db);
    db->Close();
    LearnedCounts counts;
    for (const LearnedRow& row : rows)
        ++(row.link ? counts.links : counts.exemptions);

    WriteWholeFile(file, WriteLearnedText(rows));
    return counts;
}

LearnedImportCounts AddLearnedRows(Database& db, const std::vector<LearnedRow>& incoming) {
    // How often each row is there already; every one of them answers one row of the file.
    std::map<std::pair<bool, std::vector<LearnedValue>>, std::int64_t> have;
    for (LearnedRow& row : ReadLearnedRows(db))
        ++have[{row.link, std::move(row.values)}];
    LearnedImportCounts counts;
    std::vector<const LearnedRow*> added[2]; // exemptions, links; each table's rows in order
    for (const LearnedRow& row : incoming) {
        auto it = have.find({row.link, row.values});
        if (it != have.end() && it->second > 0) {
            --it->second;
            ++(row.link ? counts.present.links : counts.present.exemptions);
            continue;
        }
        added[row.link].push_back(&row);
        ++(row.link ? counts.added.links : counts.added.exemptions);
    }
    for (const bool link : {true, false}) {
        std::size_t k = 0;
        db.ExecEach(link ? learned::kInsertLink : learned::kInsertExemption,
                    [&](SqlParams& params) {
                        if (k == added[link].size())
                            return false;
                        params = Params(*added[link][k++]);
                        return true;
                    });
    }
    return counts;
}

LearnedImportCounts ImportLearned(const DataPlace& dataDir, const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadWholeFile(file);
    } catch (const FileReadError& e) {
        throw LearnedFileError(file.string() + ": cannot be read: " + e.what());
    }
    const std::vector<LearnedRow> incoming = ReadLearnedText(text, file.string());

    const std::unique_ptr<Database> db = OpenExistingLearned(dataDir);
    Transaction transaction(*db);
    const LearnedImportCounts counts = AddLearnedRows(*db, incoming);
    transaction.Commit();
    db->Close();
    return counts;
}
