#include "ExemptionGroups.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/LearningKeys.h"
#include "db/FileDatabase.h"
#include "db/Transaction.h"

namespace {

// A part of the fee schedule by the procedure master's section columns: a letter alone, or a
// section of it (number and branch). Some items of a section do need a disease of their own
// and stay checked: they are named by their item number (column 94), or by the start of their
// name where one item number holds both kinds. Other sections mix a fee's own items with ones
// the group must leave: `onlyItems` keeps the item numbers named; `additionsOnly` keeps the
// additions (column 69 告示等識別区分（２） 7), leaving a base fee filed in the same section;
// `scheduleItemsOnly` keeps the fee schedule's own items, leaving those the notices add (column 86
// set: injections into a site, the reading of another clinic's images).
struct FeeSection {
    const char* letter;
    const char* number = nullptr;
    const char* branch = nullptr;
    std::vector<std::string> checkedItems = {};
    std::vector<std::string> onlyItems = {};
    bool additionsOnly = false;
    bool scheduleItemsOnly = false;
    std::vector<std::string> checkedNames = {}; // UTF-8 starts of names

    bool TellsKinds() const { return additionsOnly || scheduleItemsOnly; }
};

struct GroupDefinition {
    ExemptionGroup group;
    std::vector<FeeSection> sections;
};

const std::vector<GroupDefinition>& Definitions() {
    static const std::vector<GroupDefinition> definitions = {
        {{"basic-fees", "基本診療料"}, {{"A"}}},
        {{"common-fees", "病名不要の算定料"},
         {
             {"D", "026", "00"}, // 検体検査判断料 and its 検体検査管理加算
             {"D", "400", "00"}, // 血液採取
             {"F", "000", "00"}, // 調剤料
             // 処方料, 処方箋料: but not 特定疾患処方管理加算 and 抗悪性腫瘍剤処方管理加算,
             // which a 特定疾患 or a malignancy must back.
             {"F", "100", "00", {"006", "007"}},
             {"F", "400", "00", {"007", "008"}},
             {"F", "500", "00"}, // 調剤技術基本料
             {"B", "011", "03"}, // 薬剤情報提供料
         }},
        // The injected drug is the item a disease must back; the way it goes in is not.
        {{"injection-fees", "注射の手技料"},
         {
             // 皮内、皮下及び筋肉内注射 and the chapter's additions that follow the drug
             // (生物学的製剤, 精密持続点滴, 麻薬); not 外来化学療法加算, charged only for a
             // malignancy or the few diseases its notice names.
             {"G", "000", "00", {}, {}, false, true, {"外来化学療法加算"}},
             {"G", "001", "00"}, // 静脈内注射
             {"G", "002", "00"}, // 動脈注射
             {"G", "004", "00"}, // 点滴注射, 血漿成分製剤加算
             {"G", "005", "00"}, // 中心静脈注射 (not the catheter's insertion, G005-2 …)
             {"G", "006", "00"}, // 植込型カテーテルによる中心静脈注射
         }},
        // The imaging itself is the item a disease must back; its reading and keeping follow it.
        {{"imaging-fees", "画像の診断・管理料"},
         {
             // 電子画像管理加算, 画像診断管理加算, 時間外緊急院内画像診断加算: not 透視診断,
             // filed in the same section as an imaging of its own.
             {"E", "000", "00", {}, {}, true},
             {"E", "001", "00", {}, {}, false, true}, // 写真診断 of the clinic's own images
             {"E", "102", "00"},                      // 核医学診断
             {"E", "203", "00", {}, {}, false, true}, // コンピューター断層診断
         }},
        // A child's visits charged as one fee whatever was done or found.
        {{"inclusive-fees", "包括診療料"},
         {
             // 小児科外来診療料 (items 001-003) and 小児かかりつけ診療料 (019-021) with their
             // time additions; not 小児抗菌薬適正使用支援加算, charged only for an acute
             // infection of the airways, the ears or the bowel; not 地域包括診療料 (012-017),
             // charged only for the chronic diseases it names.
             {"B",
              "001",
              "02",
              {},
              {"001", "002", "003", "019", "020", "021"},
              false,
              false,
              {"小児抗菌薬適正使用支援加算"}},
         }},
    };
    return definitions;
}

// The procedure master's columns that place a fee in the schedule (letter, section number,
// branch, item), and those that tell its kind (base or addition, the schedule's or a notice's).
const std::vector<const char*> kSectionColumns = {"c85", "c92", "c93", "c94"};
const std::vector<const char*> kKindColumns = {"c69", "c86"};

const GroupDefinition& DefinitionOf(const std::string& id) {
    for (const GroupDefinition& d : Definitions())
        if (id == d.group.id)
            return d;
    throw std::invalid_argument("no exemption group \"" + id + "\"");
}

} // namespace

const std::vector<ExemptionGroup>& ExemptionGroups() {
    static const std::vector<ExemptionGroup> groups = [] {
        std::vector<ExemptionGroup> all;
        for (const GroupDefinition& d : Definitions())
            all.push_back(d.group);
        return all;
    }();
    return groups;
}

const ExemptionGroup* FindExemptionGroup(const std::string& id) {
    for (const ExemptionGroup& g : ExemptionGroups())
        if (id == g.id)
            return &g;
    return nullptr;
}

std::string ExemptionGroupName(const std::string& id) {
    const ExemptionGroup* group = FindExemptionGroup(id);
    return group ? group->name : id;
}

int ApplyExemptionGroup(const DataPlace& place, const std::string& id) {
    const GroupDefinition& definition = DefinitionOf(id);
    const std::filesystem::path& dir = place.dir;
    RequireDataFiles(dir, {kMasterFileName});
    if (!place.OnServer())
        RequireDataFiles(dir, {kLearnFileName});
    FileDatabase masterDb((dir / kMasterFileName).string());
    const std::set<std::string> columns = masters::ColumnNamesOf(masterDb, "sinryoukoui");
    // Only a group whose sections tell bases from additions, or the schedule's items from the
    // notices', needs those columns: a master without them still serves the others.
    const bool kinds = std::any_of(definition.sections.begin(), definition.sections.end(),
                                   [](const FeeSection& s) { return s.TellsKinds(); });
    std::vector<const char*> needed = kSectionColumns;
    if (kinds)
        needed.insert(needed.end(), kKindColumns.begin(), kKindColumns.end());
    for (const char* column : needed)
        if (!columns.count(column))
            throw std::runtime_error(
                (dir / kMasterFileName).string() + ": the procedure master has no column " +
                column +
                " (the section of the fee schedule): import the official procedure master file "
                "(s_...csv) first");
    struct Fee {
        std::string code, name;
    };
    std::vector<Fee> fees;
    const auto named = [](const std::vector<std::string>& list, const std::string& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    for (const FeeSection& s : definition.sections) {
        ResultTable t = s.number
                            ? masterDb.GetTable(s.TellsKinds() ? masters::kFeesOfSectionWithKinds
                                                               : masters::kFeesOfSection,
                                                {SqlParam::Text(s.letter), SqlParam::Text(s.number),
                                                 SqlParam::Text(s.branch)})
                            : masterDb.GetTable(masters::kFeesOfLetter, {SqlParam::Text(s.letter)});
        for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
            const std::string name = t.FieldAsString(1), item = t.FieldAsString(2);
            const bool checkedName =
                std::any_of(s.checkedNames.begin(), s.checkedNames.end(),
                            [&](const std::string& start) { return name.starts_with(start); });
            if (named(s.checkedItems, item) ||
                (!s.onlyItems.empty() && !named(s.onlyItems, item)) ||
                (s.additionsOnly && t.FieldAsString(3) != "7") ||
                (s.scheduleItemsOnly && !t.FieldAsString(4).empty()) || checkedName)
                continue;
            fees.push_back({t.FieldAsString(0), name});
        }
    }
    masterDb.Close();

    const std::unique_ptr<Database> opened = OpenLearned(place);
    Database& learn = *opened;
    Transaction transaction(learn);
    EnsureGroupTable(learn);
    // Every key asked at once and every row stored at once: a server is waited for a few times,
    // not per fee. A fee met twice is stored once, as the second would have found the first.
    std::vector<std::string> keys;
    for (const Fee& fee : fees)
        keys.push_back(ExemptionKey(fee.code, ItemKind::Procedure));
    std::set<std::string_view> there;
    std::size_t asked = 0, answered = 0;
    learn.QueryEach(
        learned::kExemption,
        [&](SqlParams& params) {
            if (asked == keys.size())
                return false;
            params = {SqlParam::View(keys[asked++])};
            return true;
        },
        [&](ResultTable found) {
            if (found.RowCount() > 0)
                there.insert(keys[answered]);
            ++answered;
        });
    std::vector<std::size_t> adding;
    for (std::size_t i = 0; i < fees.size(); ++i)
        if (there.insert(keys[i]).second)
            adding.push_back(i);
    for (const bool notes : {false, true}) {
        std::size_t next = 0;
        learn.ExecEach(notes ? learned::kInsertGroupRow : learned::kInsertExemption,
                       [&](SqlParams& params) {
                           if (next == adding.size())
                               return false;
                           const std::size_t i = adding[next++];
                           params = {SqlParam::View(keys[i]), SqlParam::View(fees[i].name)};
                           if (notes)
                               params.push_back(SqlParam::View(id));
                           return true;
                       });
    }
    const int added = static_cast<int>(adding.size());
    transaction.Commit();
    learn.Close();
    return added;
}

int RemoveExemptionGroup(const DataPlace& place, const std::string& id) {
    const std::unique_ptr<Database> opened = OpenExistingLearned(place);
    Database& learn = *opened;
    if (!HoldsGroupTable(learn)) {
        learn.Close();
        return 0;
    }
    Transaction transaction(learn);
    // One musi row per note, the first of its values that no earlier note took: a copy the clerk
    // stored beside it stays. Asked and deleted all at once.
    ResultTable noted = learn.GetTable(learned::kGroupRowsOf, {SqlParam::Text(id)});
    using Values = std::pair<std::optional<std::string>, std::optional<std::string>>;
    std::map<Values, std::size_t> notes; // each distinct pair, and how many notes name it
    std::vector<const Values*> order;
    for (int r = 0; r < noted.RowCount(); ++r, noted.Next()) {
        const auto [it, fresh] = notes.emplace(Values{noted.StoredText(0), noted.StoredText(1)}, 0);
        ++it->second;
        if (fresh)
            order.push_back(&it->first);
    }
    std::vector<std::int64_t> rowids;
    std::size_t asked = 0, answered = 0;
    learn.QueryEach(
        learned::kExemptionRowids,
        [&](SqlParams& params) {
            if (asked == order.size())
                return false;
            params = {SqlParam::Stored(order[asked]->first),
                      SqlParam::Stored(order[asked]->second)};
            ++asked;
            return true;
        },
        [&](ResultTable rows) {
            const std::size_t wanted = notes[*order[answered++]];
            for (int r = 0; r < rows.RowCount() && static_cast<std::size_t>(r) < wanted;
                 ++r, rows.Next())
                rowids.push_back(rows.FieldAsInt64(0));
        });
    std::size_t next = 0;
    learn.ExecEach(learned::kDeleteExemptionRow, [&](SqlParams& params) {
        if (next == rowids.size())
            return false;
        params = {SqlParam::Int(rowids[next++])};
        return true;
    });
    const int removed = static_cast<int>(rowids.size());
    learn.ExecSQL(learned::kDeleteGroupRowsOf, {SqlParam::Text(id)});
    transaction.Commit();
    learn.Close();
    return removed;
}

std::vector<AppliedGroup> AppliedExemptionGroups(const DataPlace& place) {
    const std::unique_ptr<Database> opened = OpenExistingLearned(place);
    Database& learn = *opened;
    std::vector<AppliedGroup> groups;
    if (HoldsGroupTable(learn)) {
        ResultTable t = learn.GetTable(learned::kGroupCounts);
        for (int r = 0; r < t.RowCount(); ++r, t.Next())
            groups.push_back({t.FieldAsString(0), t.FieldAsInt64(1)});
    }
    learn.Close();
    return groups;
}

std::vector<ExemptionGroup> ExemptionGroupsToOffer(const DataPlace& place) {
    RequireDataFiles(place.dir, {kMasterFileName});
    FileDatabase masterDb((place.dir / kMasterFileName).string());
    const std::set<std::string> columns = masters::ColumnNamesOf(masterDb, "sinryoukoui");
    bool sections = true;
    for (const auto* list : {&kSectionColumns, &kKindColumns})
        for (const char* column : *list)
            sections = sections && columns.count(column);
    sections = sections && masterDb.GetTable(masters::kAnyFeeHasALetter).FieldAsString(0) == "1";
    masterDb.Close();
    if (!sections)
        return {};
    const std::vector<AppliedGroup> applied = AppliedExemptionGroups(place);
    std::vector<ExemptionGroup> offered;
    for (const ExemptionGroup& g : ExemptionGroups())
        if (std::none_of(applied.begin(), applied.end(),
                         [&](const AppliedGroup& a) { return a.id == g.id; }))
            offered.push_back(g);
    return offered;
}

std::vector<GroupCount> ApplyAllExemptionGroups(const DataPlace& place) {
    std::vector<GroupCount> counts;
    for (const ExemptionGroup& g : ExemptionGroups())
        counts.push_back({g.id, ApplyExemptionGroup(place, g.id)});
    return counts;
}

std::vector<GroupCount> RemoveAllExemptionGroups(const DataPlace& place) {
    std::vector<GroupCount> counts;
    for (const ExemptionGroup& g : ExemptionGroups())
        counts.push_back({g.id, RemoveExemptionGroup(place, g.id)});
    return counts;
}
