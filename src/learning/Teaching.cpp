#include "Teaching.h"

#include <stdexcept>

#include "check/LookupStatements.h"
#include "common/Sjis.h"
#include "db/DataFiles.h"
#include "db/DataSetup.h"
#include "db/SQLiteDatabase.h"
#include "db/Schema.h"
#include "db/Transaction.h"
#include "learning/LearnedStatements.h"

namespace {

struct KindInfo {
    const std::vector<std::string> CurrentClaim::*codes;
    const std::vector<std::string> CurrentClaim::*names;
    const char* tag;
    const char* captionTail;
};

const KindInfo& Info(ItemKind kind) {
    static const KindInfo procedure{&CurrentClaim::SiCodes, &CurrentClaim::SiNames, "SI-",
                                    "に該当する傷病名"};
    static const KindInfo drug{&CurrentClaim::IyCodes, &CurrentClaim::IyNames, "IY-",
                               "に該当する傷病名"};
    static const KindInfo material{&CurrentClaim::ToCodes, &CurrentClaim::ToNames, "TO-",
                                   "に該当する学習項目"};
    switch (kind) {
    case ItemKind::Procedure:
        return procedure;
    case ItemKind::Drug:
        return drug;
    case ItemKind::Material:
        break;
    }
    return material;
}

// A connection of one handler's own to data.dll.
TSQLiteDatabase OpenLearned(const std::filesystem::path& dataDir) {
    return TSQLiteDatabase((dataDir / kLearnFileName).string());
}

// One statement in a transaction of its own; a failure leaves nothing of it.
void WriteOne(const std::filesystem::path& dataDir, const char* sql, const SqlParams& params) {
    TSQLiteDatabase db = OpenLearned(dataDir);
    Transaction transaction(db);
    db.ExecSQL(sql, params);
    transaction.Commit();
    db.Close();
}

} // namespace

StudyItem StudyItemOf(const CurrentClaim& claim, ItemKind kind, int line) {
    const KindInfo& info = Info(kind);
    const auto& codes = claim.*info.codes;
    const auto& names = claim.*info.names;
    if (line < 0 || static_cast<std::size_t>(line) >= codes.size() ||
        static_cast<std::size_t>(line) >= names.size())
        throw std::out_of_range("The chosen line is not an item of the patient on display");
    const std::string& name = names[static_cast<std::size_t>(line)];
    return {codes[static_cast<std::size_t>(line)] + info.tag, name,
            name + Utf8ToSjis(info.captionTail)};
}

std::vector<std::string> LearningDialogLines(const CurrentClaim& claim) {
    std::vector<std::string> lines = claim.SyNames;
    lines.push_back(SJIS("学習不要"));
    return lines;
}

Taught TeachChoice(const std::filesystem::path& dataDir, const std::string& studyKey,
                   const std::string& studyItemName, const CurrentClaim& claim, int line) {
    const std::size_t n = claim.SyCodes.size();
    if (line < 0 || static_cast<std::size_t>(line) > n || claim.SyNames.size() != n)
        throw std::out_of_range("The chosen line is not a disease of the patient on display");
    const auto i = static_cast<std::size_t>(line);
    const std::string itemName = SjisToUtf8(studyItemName);
    if (i < n) {
        WriteOne(dataDir, lookups::kInsertLink,
                 {SqlParam::Text(studyKey + claim.SyCodes[i] + "SY"), SqlParam::Text(itemName),
                  SqlParam::Text(SjisToUtf8(claim.SyNames[i]))});
        return Taught::Link;
    }
    WriteOne(dataDir, learned::kInsertExemption,
             {SqlParam::Text(studyKey), SqlParam::Text(itemName)});
    return Taught::Exemption;
}

void Reprint(const std::filesystem::path& dataDir, LearnedLists& lists) {
    lists = {};
    TSQLiteDatabase db = OpenLearned(dataDir);
    TSQLiteTable links = db.GetTable(learned::kAllLinks);
    if (links.RowCount() > 0) {
        const int c1 = links.FieldIndex("c1"), c2 = links.FieldIndex("c2"),
                  c3 = links.FieldIndex("c3");
        for (int r = 0; r < links.RowCount(); ++r, links.Next()) {
            lists.brainKeys.push_back(links.FieldAsString(c1));
            lists.linkLines.push_back(Utf8ToSjis(links.FieldAsString(c2)) + "--" +
                                      Utf8ToSjis(links.FieldAsString(c3)));
        }
    }
    TSQLiteTable exemptions = db.GetTable(learned::kAllExemptions);
    if (exemptions.RowCount() > 0) {
        const int c2 = exemptions.FieldIndex("c2");
        for (int r = 0; r < exemptions.RowCount(); ++r, exemptions.Next())
            lists.exemptions.push_back(Utf8ToSjis(exemptions.FieldAsString(c2)));
    }
    db.Close();
}

void DeleteLinks(const std::filesystem::path& dataDir, const std::string& key) {
    WriteOne(dataDir, learned::kDeleteLinks, {SqlParam::Text(key)});
}

void DeleteExemptions(const std::filesystem::path& dataDir, const std::string& sjisName) {
    WriteOne(dataDir, learned::kDeleteExemptions, {SqlParam::Text(SjisToUtf8(sjisName))});
}

int ExemptBasicFees(const std::filesystem::path& dir) {
    RequireDataFiles(dir, {kMasterFileName, kLearnFileName});
    TSQLiteDatabase masters((dir / kMasterFileName).string());
    if (!schema::ColumnNamesOf(masters, "sinryoukoui").count("c85"))
        throw std::runtime_error(
            (dir / kMasterFileName).string() +
            ": the procedure master has no column c85 (the section of the fee schedule): import "
            "the official procedure master file (s_...csv) first");
    TSQLiteTable basic =
        masters.GetTable("SELECT c3, c5 FROM sinryoukoui WHERE c85 = 'A' ORDER BY c3;");
    masters.Close();

    TSQLiteDatabase learn((dir / kLearnFileName).string());
    Transaction transaction(learn);
    int added = 0;
    for (int r = 0; r < basic.RowCount(); ++r, basic.Next()) {
        const std::string key = basic.FieldAsString(0) + "SI-";
        if (learn.HasRow(lookups::kExemption, {SqlParam::Text(key)}))
            continue;
        learn.ExecSQL(learned::kInsertExemption,
                      {SqlParam::Text(key), SqlParam::Text(basic.FieldAsString(1))});
        ++added;
    }
    transaction.Commit();
    learn.Close();
    return added;
}
