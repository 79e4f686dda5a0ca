/*
 * Turns a code into its number, binds that to a lookup in the masters or the indications, and
 * hands back the text in Shift_JIS, or a fallback when the code is no number or has no row. While
 * memo_ is set, names of diseases and items, indications, addition facts and same-drug lists are
 * looked up there first, and a miss is asked once and kept, fallbacks included. Without memo_ the
 * same questions go to the database each time. Modifier questions bypass the memo in both cases.
 */
#include "MasterNames.h"

#include <set>

#include "common/Code.h"
#include "common/Sjis.h"
#include "data/IndicationTable.h"
#include "data/MasterTables.h"
#include "data/Session.h"
#include "db/FileDatabase.h"

std::string ItemNameNotFound(ItemKind kind, const std::string& code) {
    switch (kind) {
    case ItemKind::Procedure:
        return SJIS("診療行為エラー") + code;
    case ItemKind::Drug:
        return SJIS("医薬品エラー") + code;
    case ItemKind::Material:
        break;
    }
    return SJIS("特定機材エラー") + code;
}

// A code that CodeNumber rejects never reaches the database and ends in `notFound`, just as a code
// without a row does. `notFound` is returned unconverted, so callers must pass it in Shift_JIS
// already.
std::string MasterNames::Name(const char* sql, const std::string& code,
                              const std::string& notFound) {
    FileDatabase& db = session_.Masters();
    if (const auto number = CodeNumber(code))
        if (const auto name = db.FirstField(sql, {SqlParam::Int(*number)}))
            return Utf8ToSjis(*name);
    return notFound;
}

// The caller names a map by member pointer because the maps exist only while memo_ does. `ask`
// runs before anything is inserted, so a lookup that throws leaves no entry and the next call asks
// again.
template <class Ask>
std::string MasterNames::Remembered(Answers Memo::*answers, const std::string& code, Ask ask) {
    if (!memo_)
        return ask();
    Answers& known = (*memo_).*answers;
    if (const auto it = known.find(code); it != known.end())
        return it->second;
    return known.emplace(code, ask()).first->second;
}

std::string MasterNames::DiseaseName(const std::string& code) {
    if (code == kUncodedDisease)
        return SJIS("例外コード");
    return Remembered(&Memo::diseases, code,
                      [&] { return Name(masters::DiseaseMaster().nameLookup, code, code); });
}

bool MasterNames::HasModifierMaster() {
    return session_.Masters().HasRow(masters::kModifierTableExists);
}

std::string MasterNames::ModifierName(const std::string& code) {
    return Name(masters::kModifierMaster.nameLookup, code, SJIS("（修飾語") + code + SJIS("）"));
}

// Each kind has its own map, and the choice here must agree with MasterOf(kind) below: the memo is
// keyed by code alone, so a shared map would answer one kind with another's name.
std::string MasterNames::ItemName(ItemKind kind, const std::string& code) {
    Answers Memo::*answers = kind == ItemKind::Procedure ? &Memo::procedures
                             : kind == ItemKind::Drug    ? &Memo::drugs
                                                         : &Memo::materials;
    return Remembered(answers, code, [&] {
        return Name(masters::MasterOf(kind).nameLookup, code, ItemNameNotFound(kind, code));
    });
}

MasterNames::AdditionFacts MasterNames::ProcedureAdditions(const std::string& code) {
    const auto ask = [&] {
        AdditionFacts facts;
        const auto number = CodeNumber(code);
        if (!number)
            return facts;
        ResultTable t =
            session_.Masters().GetTable(masters::kAdditionFacts, {SqlParam::Int(*number)});
        if (t.RowCount() == 0)
            return facts;
        facts.group = t.FieldAsString(0);
        const std::string serial = t.FieldAsString(1);
        // An empty serial and "0" both mean a base; a serial of "1", for example, marks an
        // addition.
        facts.addition = !serial.empty() && serial != "0";
        // Fields 2 to 5 are the four age codes. Empty and "0" ones are skipped, so the list may be
        // shorter than four and an entry's position does not tell its age range.
        for (int c = 2; c < 6; ++c)
            if (std::string age = t.FieldAsString(c); !age.empty() && age != "0")
                facts.ageAdditions.push_back(std::move(age));
        return facts;
    };
    if (!memo_)
        return ask();
    if (const auto it = memo_->additions.find(code); it != memo_->additions.end())
        return it->second;
    return memo_->additions.emplace(code, ask()).first->second;
}

// One missing column is enough for false.
bool MasterNames::HasAdditionColumns() {
    const auto ask = [&] {
        const std::set<std::string> columns = masters::ColumnNamesOf(
            session_.Masters(), masters::MasterOf(ItemKind::Procedure).table);
        for (const char* c : masters::kAdditionColumns)
            if (!columns.count(c))
                return false;
        return true;
    };
    if (!memo_)
        return ask();
    // The optional tells "not asked yet" from a remembered false, so a master without the columns
    // is also examined only once per pass.
    if (!memo_->additionColumns)
        memo_->additionColumns = ask();
    return *memo_->additionColumns;
}

std::vector<std::string> MasterNames::AskSameDrugs(const std::string& drugCode) {
    std::vector<std::string> others;
    FileDatabase& db = session_.Masters();
    const auto hasColumn = [&] {
        return masters::ColumnNamesOf(db, masters::MasterOf(ItemKind::Drug).table)
                   .count(masters::kGeneralNameColumn) > 0;
    };
    if (memo_ && !memo_->generalNameColumn)
        memo_->generalNameColumn = hasColumn();
    // The column is checked before the general name is asked for, since a master may lack it. In a
    // pass the answer comes from the memo; outside one the columns are read on each call.
    if (!(memo_ ? *memo_->generalNameColumn : hasColumn()))
        return others;
    const auto number = CodeNumber(drugCode);
    if (!number)
        return others;
    const std::optional<std::string> general =
        db.FirstField(masters::kGeneralNameOf, {SqlParam::Int(*number)});
    // Drugs with an empty general name must not be matched with each other, so an empty one ends
    // the search like a missing one.
    if (!general || general->empty())
        return others;
    ResultTable t = db.GetTable(masters::kDrugsOfGeneralName, {SqlParam::Text(*general)});
    // The drug itself is among the rows of its general name. It is left out by comparing with the
    // number's plain digits rather than with drugCode, whose spelling may differ.
    for (int r = 0; r < t.RowCount(); ++r, t.Next())
        if (std::string code = t.FieldAsString(0); code != std::to_string(*number))
            others.push_back(std::move(code));
    return others;
}

// The reference has two lifetimes. Outside a pass it points at sameDrugs_, which the next call
// overwrites; inside one it points into the memo, where later insertions leave it valid until
// Forget. Copy the list to keep it longer.
const std::vector<std::string>& MasterNames::SameDrugs(const std::string& drugCode) {
    if (!memo_)
        return sameDrugs_ = AskSameDrugs(drugCode);
    if (const auto asked = memo_->sameDrugs.find(drugCode); asked != memo_->sameDrugs.end())
        return asked->second;
    return memo_->sameDrugs.emplace(drugCode, AskSameDrugs(drugCode)).first->second;
}

std::string MasterNames::Indication(const std::string& drugCode) {
    return Remembered(&Memo::indications, drugCode, [&] {
        FileDatabase& db = session_.Indications();
        if (const auto number = CodeNumber(drugCode))
            if (const auto text = db.FirstField(indications::kIndication, {SqlParam::Int(*number)}))
                return Utf8ToSjis(*text);
        return SJIS("データが不足している場合");
    });
}
