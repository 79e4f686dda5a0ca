/*
 * Turns an indication file into checked rows in memory, then replaces everything in spine with
 * them. Parsing stops at the first bad line by raising, so a refused file never reaches the
 * database. The byte check and the import go through the same parser and therefore accept and
 * refuse the same files. The import prepares the data folder only after the parse, then creates
 * the table if needed, notes the old codes, deletes and inserts, all under one transaction.
 */
#include "IndicationImport.h"

#include <unordered_map>
#include <unordered_set>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"

namespace {

// One checked row; its line number is kept so that a failing insert can still be traced to the
// file.
struct Indication {
    int line;
    std::int64_t code;
    std::string text;
};

std::vector<Indication> ParseIndications(const std::filesystem::path& file,
                                         std::string_view bytes) {
    const std::string text = DecodeImportText(bytes);
    const std::vector<NumberedLine> lines = SplitNumberedLines(text);
    if (lines.empty())
        throw ImportError(file.string() + ": no indications in it");
    // The first non-empty line settles the separator for the whole file. In a tab file a later
    // line "123,abc" is therefore one field and is refused by the count below.
    const bool tabs = lines.front().text.find('\t') != std::string_view::npos;
    std::vector<Indication> rows;
    std::unordered_map<std::int64_t, int> firstLine;
    for (const NumberedLine& l : lines) {
        std::vector<std::string> fields;
        try {
            if (tabs) {
                fields.clear();
                for (const std::string_view f : SplitTabs(l.text))
                    fields.emplace_back(f);
            } else {
                fields = SplitCsvLine(l.text);
            }
        } catch (const std::invalid_argument& e) {
            FailAt(file, l.number, e.what());
        }
        // Must come before the reads of fields[0] and fields[1], which rely on exactly two fields.
        if (fields.size() != 2)
            FailAt(file, l.number,
                   std::to_string(fields.size()) +
                       " fields, expected 2 (drug code, indication text)");
        // Only the text is moved out; fields[0] has to stay intact for the code and for the
        // duplicate message.
        Indication row{l.number, 0, std::move(fields[1])};
        try {
            row.code = ParseCode(fields[0]);
        } catch (const std::invalid_argument& e) {
            FailAt(file, l.number, e.what());
        }
        // Lookups take whichever row comes first, so a second text would be silently lost.
        if (auto [it, fresh] = firstLine.emplace(row.code, l.number); !fresh)
            FailAt(file, l.number,
                   "drug code " + fields[0] + " is already on line " + std::to_string(it->second));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Indication> ReadIndications(const std::filesystem::path& file) {
    return ParseIndications(file, ReadImportFile(file));
}

std::int64_t CountSpine(FileDatabase& db) {
    return db.GetTable(indications::kCount).FieldAsInt64(0);
}

} // namespace

std::size_t ReadIndicationBytes(const std::filesystem::path& name, std::string_view bytes) {
    return ParseIndications(name, bytes).size();
}

ImportCounts ImportIndications(const std::filesystem::path& dataDir,
                               const std::filesystem::path& file, ImportProgress& progress) {
    progress.Reading(file, 0, 1);
    const std::vector<Indication> rows = ReadIndications(file);
    progress.Read(file, std::to_string(rows.size()) + " indications");

    ImportCounts n;
    n.table = "spine";
    n.label = "indications";
    // Every file read and checked: the data folder gets what it lacks, so that one import makes
    // a folder the programs can work in.
    for (const std::string& made : InitDataDir(dataDir))
        progress.Made(made);
    // Opened only now because the folder may have been made by the step above.
    FileDatabase db((dataDir / kIndicationFileName).string());
    // Lives outside the try so that the handler can read it; 0 means that no single row is at
    // fault.
    int line = 0;
    try {
        progress.Writing(file, 0, 1);
        Transaction transaction(db);
        // Inside the transaction, and ahead of the count, which needs the table to exist.
        for (const std::string& sql : indications::kFile.CreateInFile())
            db.ExecSQL(sql);
        n.before = CountSpine(db);
        // Has to be filled before the delete, or every row would count as inserted.
        std::unordered_set<std::int64_t> before;
        for (ResultTable t = db.GetTable(indications::kCodes); !t.Eof(); t.Next()) {
            try {
                before.insert(ParseCode(t.FieldAsString(0)));
            } catch (const std::invalid_argument&) {
                // Not a number: no claim's code can meet it.
            }
        }
        db.ExecSQL(indications::kDeleteAll);
        std::size_t done = 0;
        for (const Indication& row : rows) {
            line = row.line;
            db.ExecSQL(indications::kInsert, {SqlParam::Int(row.code), SqlParam::Text(row.text)});
            // erase answers 1 for a code the table had, and what is never erased was removed. With
            // old codes 1, 2, 3 and file codes 2, 4: updated 1, inserted 1, and the 1 and 3 left
            // over make deleted 2.
            ++(before.erase(row.code) ? n.updated : n.inserted);
            progress.Rows(++done, rows.size());
        }
        // A failure in the final count or the commit must not be blamed on the last row.
        line = 0;
        n.deleted = static_cast<std::int64_t>(before.size());
        n.after = CountSpine(db);
        transaction.Commit();
        progress.Written(file);
    } catch (const std::exception& e) {
        const std::string where = line > 0 ? ": line " + std::to_string(line) : "";
        throw ImportError(file.string() + where + ": " + FailureText(e) +
                          " (nothing of this file was written)");
    }
    return n;
}
