/*
 * Reads the learned links and exemptions into parallel lists for display, and deletes or restores
 * them by their stored values. A line's position joins the vectors of LearnedLists: ExemptionParts
 * sorts those positions into parts by group id, and the stored key or name at a position is what
 * DeleteLinks or DeleteExemptions takes. Both return the rows they removed, which RestoreDeleted
 * stores again. Each function that touches the database opens its own connection, and those that
 * write commit before closing it.
 */
#include "Review.h"

#include <deque>
#include <map>
#include <utility>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/ReadSnapshot.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"
#include "learning/ExemptionGroups.h"

namespace {

std::unique_ptr<Database> Open(const DataPlace& place) { return OpenLearned(place); }

// Copies the first `columns` fields of every row found for the stored value, with NULL kept as
// none, so that the rows can be inserted again unchanged.
std::vector<StoredRow> RowsOf(Database& db, const Statement& sql,
                              const std::optional<std::string>& stored, int columns) {
    std::vector<StoredRow> rows;
    ResultTable t = db.GetTable(sql, {SqlParam::Stored(stored)});
    for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
        StoredRow row;
        for (int c = 0; c < columns; ++c)
            row.push_back(t.StoredText(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

SqlParams Params(const StoredRow& row) {
    SqlParams params;
    for (const std::optional<std::string>& v : row)
        params.push_back(SqlParam::Stored(v));
    return params;
}

} // namespace

std::vector<ExemptionPart> ExemptionParts(const LearnedLists& lists) {
    // The clerk's own part stands first under the empty id, and the erase at the end spares it
    // even without lines.
    std::vector<ExemptionPart> parts{{"", {}}};
    for (const ExemptionGroup& g : ExemptionGroups())
        parts.push_back({g.id, {}});
    std::map<std::string, std::size_t> index;
    for (std::size_t k = 0; k < parts.size(); ++k)
        index[parts[k].group] = k;
    // Ids that no known group has are collected in a map, which puts their parts in order of id
    // after the known ones.
    std::map<std::string, std::vector<std::size_t>> others;
    for (std::size_t line = 0; line < lists.exemptionGroups.size(); ++line) {
        const std::string& group = lists.exemptionGroups[line];
        if (auto it = index.find(group); it != index.end())
            parts[it->second].lines.push_back(line);
        else
            others[group].push_back(line);
    }
    for (auto& [group, lines] : others)
        parts.push_back({group, std::move(lines)});
    std::erase_if(parts,
                  [](const ExemptionPart& p) { return !p.group.empty() && p.lines.empty(); });
    return parts;
}

std::string ExemptionPartHeading(const std::string& group, std::size_t lines) {
    return Utf8ToSjis(ExemptionGroupName(group) + "（" + std::to_string(lines) + "件）");
}

void ReadLearnedLists(const DataPlace& place, LearnedLists& lists) {
    lists = {};
    const std::unique_ptr<Database> opened = Open(place);
    Database& db = *opened;
    // Exemptions and their groups' notes as one moment had them, whatever another terminal
    // applies or takes back meanwhile.
    ReadSnapshot snapshot(db);
    ResultTable links = db.GetTable(learned::kAllLinks);
    if (links.RowCount() > 0) {
        const int c1 = links.FieldIndex("c1"), c2 = links.FieldIndex("c2"),
                  c3 = links.FieldIndex("c3");
        for (int r = 0; r < links.RowCount(); ++r, links.Next()) {
            // Key and line are pushed for the same row, so that one index serves both vectors.
            lists.linkKeys.push_back(links.StoredText(c1));
            lists.linkLines.push_back(Utf8ToSjis(links.FieldAsString(c2)) + "--" +
                                      Utf8ToSjis(links.FieldAsString(c3)));
        }
    }
    // Each group note claims one exemption of its key and name.
    std::map<std::pair<std::optional<std::string>, std::optional<std::string>>,
             std::deque<std::string>>
        notes;
    // Without the table there are no notes, and every exemption below counts as the clerk's own.
    if (HoldsGroupTable(db)) {
        ResultTable t = db.GetTable(learned::kExportGroups);
        for (int r = 0; r < t.RowCount(); ++r, t.Next())
            notes[{t.StoredText(0), t.StoredText(1)}].push_back(t.FieldAsString(2));
    }
    ResultTable exemptions = db.GetTable(learned::kAllExemptions);
    if (exemptions.RowCount() > 0) {
        const int c1 = exemptions.FieldIndex("c1"), c2 = exemptions.FieldIndex("c2");
        for (int r = 0; r < exemptions.RowCount(); ++r, exemptions.Next()) {
            lists.exemptionNames.push_back(exemptions.StoredText(c2));
            lists.exemptionLines.push_back(Utf8ToSjis(exemptions.FieldAsString(c2)));
            std::string group;
            if (auto it = notes.find({exemptions.StoredText(c1), exemptions.StoredText(c2)});
                it != notes.end() && !it->second.empty()) {
                // The note is used up here: with two exemptions of the same key and name but one
                // note, the first one read gets the group and the second stays the clerk's own.
                group = std::move(it->second.front());
                it->second.pop_front();
            }
            lists.exemptionGroups.push_back(std::move(group));
        }
    }
    snapshot.End();
    db.Close();
}

DeletedRows DeleteLinks(const DataPlace& place, const std::optional<std::string>& key) {
    const std::unique_ptr<Database> opened = Open(place);
    Database& db = *opened;
    Transaction transaction(db);
    DeletedRows deleted;
    // Read before the delete, as afterwards there would be nothing left to return.
    deleted.links = RowsOf(db, learned::kLinksOfKey, key, 3);
    db.ExecSQL(learned::kDeleteLinks, {SqlParam::Stored(key)});
    transaction.Commit();
    db.Close();
    return deleted;
}

DeletedRows DeleteExemptions(const DataPlace& place, const std::optional<std::string>& storedName) {
    const std::unique_ptr<Database> opened = Open(place);
    Database& db = *opened;
    Transaction transaction(db);
    DeletedRows deleted;
    deleted.exemptions = RowsOf(db, learned::kExemptionsNamed, storedName, 2);
    db.ExecSQL(learned::kDeleteExemptions, {SqlParam::Stored(storedName)});
    // Asked first, since the table may not be there; RestoreDeleted makes it when it has notes to
    // store.
    if (HoldsGroupTable(db)) {
        deleted.groupNotes = RowsOf(db, learned::kGroupRowsNamed, storedName, 3);
        db.ExecSQL(learned::kDeleteGroupRowsNamed, {SqlParam::Stored(storedName)});
    }
    transaction.Commit();
    db.Close();
    return deleted;
}

void RestoreDeleted(const DataPlace& place, const DeletedRows& rows) {
    const std::unique_ptr<Database> opened = Open(place);
    Database& db = *opened;
    Transaction transaction(db);
    for (const StoredRow& row : rows.links)
        db.ExecSQL(learned::kInsertLink, Params(row));
    for (const StoredRow& row : rows.exemptions)
        db.ExecSQL(learned::kInsertExemption, Params(row));
    // Made only when there are notes to put back, and before the inserts that need it.
    if (!rows.groupNotes.empty())
        EnsureGroupTable(db);
    for (const StoredRow& row : rows.groupNotes)
        db.ExecSQL(learned::kInsertGroupRow, Params(row));
    transaction.Commit();
    db.Close();
}
