#include "Lookups.h"

#include "common/Code.h"
#include "common/Sjis.h"
#include "data/IndicationTable.h"
#include "data/LearnedTables.h"
#include "data/MasterTables.h"
#include "data/Session.h"
#include "db/Transaction.h"

namespace {

const std::string& NotFoundPrefix(ItemKind kind) {
    switch (kind) {
    case ItemKind::Procedure:
        return SJIS("診療行為エラー");
    case ItemKind::Drug:
        return SJIS("医薬品エラー");
    case ItemKind::Material:
        break;
    }
    return SJIS("特定機材エラー");
}

} // namespace

Lookups::Lookups(DataSession& session) : session_(session) {}

std::string Lookups::Name(const char* sql, const std::string& code, const std::string& notFound) {
    TSQLiteDatabase& db = session_.Masters();
    if (const auto number = CodeNumber(code)) {
        const TSQLiteTable result = db.GetTable(sql, {SqlParam::Int(*number)});
        if (result.RowCount() > 0)
            return Utf8ToSjis(result.FieldAsString(0));
    }
    return notFound;
}

std::string Lookups::DiseaseName(const std::string& code) {
    if (code == kUncodedDisease)
        return SJIS("例外コード");
    return Name(masters::DiseaseMaster().nameLookup, code, code);
}

bool Lookups::HasModifierMaster() {
    return session_.Masters().HasRow(masters::kModifierTableExists);
}

std::string Lookups::ModifierName(const std::string& code) {
    return Name(masters::kModifierMaster.nameLookup, code, SJIS("（修飾語") + code + SJIS("）"));
}

std::string Lookups::ItemName(ItemKind kind, const std::string& code) {
    return Name(masters::MasterOf(kind).nameLookup, code, NotFoundPrefix(kind) + code);
}

bool Lookups::KeyExists(const char* sql, const std::string& key) {
    keyParam_[0] = SqlParam::Text(key);
    return session_.Learned().HasRow(sql, keyParam_);
}

bool Lookups::IsExempt(const std::string& exemptionKey) {
    return KeyExists(learned::kExemption, exemptionKey);
}

bool Lookups::IsLinked(const std::string& learningKey) {
    return KeyExists(learned::kLink, learningKey);
}

std::string Lookups::Indication(const std::string& drugCode) {
    TSQLiteDatabase& db = session_.Indications();
    if (const auto number = CodeNumber(drugCode)) {
        const TSQLiteTable result = db.GetTable(indications::kIndication, {SqlParam::Int(*number)});
        if (result.RowCount() > 0)
            return Utf8ToSjis(result.FieldAsString(0));
    }
    return SJIS("データが不足している場合");
}

void Lookups::StoreDerivedLinks(const std::vector<DerivedLink>& links) {
    TSQLiteDatabase& db = session_.Learned();
    // A failed insert is undone, so that later derivations can begin their own transaction.
    Transaction transaction(db);
    for (const DerivedLink& link : links)
        db.ExecSQL(learned::kInsertLink,
                   {SqlParam::Text(link.key), SqlParam::Text(SjisToUtf8(link.drugName)),
                    SqlParam::Text(SjisToUtf8(link.diseaseName))});
    transaction.Commit();
}

void Lookups::SetStraightforward(bool on) {
    straightforward_ = on;
    session_.SetReuseStatements(!on);
}
