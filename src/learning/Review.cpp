#include "Review.h"

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace {

void DeleteStored(const DataPlace& dataDir, const char* sql,
                  const std::optional<std::string>& stored) {
    const std::unique_ptr<Database> db = OpenLearned(dataDir);
    Transaction transaction(*db);
    db->ExecSQL(sql, {SqlParam::Stored(stored)});
    transaction.Commit();
    db->Close();
}

} // namespace

void ReadLearnedLists(const DataPlace& dataDir, LearnedLists& lists) {
    lists = {};
    const std::unique_ptr<Database> db = OpenLearned(dataDir);
    TSQLiteTable links = db->GetTable(learned::kAllLinks);
    if (links.RowCount() > 0) {
        const int c1 = links.FieldIndex("c1"), c2 = links.FieldIndex("c2"),
                  c3 = links.FieldIndex("c3");
        for (int r = 0; r < links.RowCount(); ++r, links.Next()) {
            lists.linkKeys.push_back(links.StoredText(c1));
            lists.linkLines.push_back(Utf8ToSjis(links.FieldAsString(c2)) + "--" +
                                      Utf8ToSjis(links.FieldAsString(c3)));
        }
    }
    TSQLiteTable exemptions = db->GetTable(learned::kAllExemptions);
    if (exemptions.RowCount() > 0) {
        const int c2 = exemptions.FieldIndex("c2");
        for (int r = 0; r < exemptions.RowCount(); ++r, exemptions.Next()) {
            lists.exemptionNames.push_back(exemptions.StoredText(c2));
            lists.exemptionLines.push_back(Utf8ToSjis(exemptions.FieldAsString(c2)));
        }
    }
    db->Close();
}

void DeleteLinks(const DataPlace& dataDir, const std::optional<std::string>& key) {
    DeleteStored(dataDir, learned::kDeleteLinks, key);
}

void DeleteExemptions(const DataPlace& dataDir, const std::optional<std::string>& storedName) {
    DeleteStored(dataDir, learned::kDeleteExemptions, storedName);
}
