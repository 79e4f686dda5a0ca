#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/MasterImport.h"
#include "db/FileDatabase.h"
#include "learning/ExemptionGroups.h"
#include "learning/Review.h"
#include "support/Corpus.h"
#include "support/Rows.h"
#include "support/TempDir.h"

namespace {

using Rows = std::vector<std::string>;

// A procedure master of a few rows with the section columns (letter, number, branch, item).
class ExemptionGroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDataDir(dir_.path());
        FileDatabase masters(dir_.file(kMasterFileName));
        masters.ExecSQL(
            "INSERT INTO sinryoukoui (c1, c3, c5, c85, c92, c93, c94) VALUES "
            "('0', '111000110', '初診料', 'A', '000', '00', '000'),"
            "('0', '112007410', '再診料', 'A', '001', '00', '001'),"
            "('0', '160061910', '生化学的検査（１）判断料', 'D', '026', '00', '004'),"
            "('0', '160170170', '検体検査管理加算（１）', 'D', '026', '00', '008'),"
            "('0', '160022410', 'Ｔｃｈｏ', 'D', '007', '00', '003'),"
            "('0', '160095710', 'Ｂ－Ｖ', 'D', '400', '00', '001'),"
            "('0', '120001210', '処方料（その他）', 'F', '100', '00', '003'),"
            "('0', '120005610', '特定疾患処方管理加算（処方料）', 'F', '100', '00', '006'),"
            "('0', '120003370', '抗悪性腫瘍剤処方管理加算（処方料）', 'F', '100', '00', '007'),"
            "('0', '120002910', '処方箋料（リフィル以外・その他）', 'F', '400', '00', '003'),"
            "('0', '120005710', '特定疾患処方管理加算（処方箋料）', 'F', '400', '00', '007'),"
            "('0', '120003570', '一般名処方加算２（処方箋料）', 'F', '400', '00', '009'),"
            "('0', '120001010', '調剤料（外用薬）', 'F', '000', '00', '001'),"
            "('0', '120001810', '調基（その他）', 'F', '500', '00', '002'),"
            "('0', '120002370', '薬剤情報提供料', 'B', '011', '03', '001'),"
            "('0', '113001810', '特定疾患療養管理料（診療所）', 'B', '000', '00', '001'),"
            "('0', '113003710', '小児科外来診療料', 'B', '001', '02', '002');");
    }

    Rows Dump(const std::string& sql) { return RowsOf(dir_.file(kLearnFileName), sql, "<null>"); }
    Rows Musi() { return Dump("SELECT c1, c2 FROM musi ORDER BY c1, rowid;"); }
    void Exec(const std::string& sql) { FileDatabase(dir_.file(kLearnFileName)).ExecSQL(sql); }

    TempDir dir_;
};

// Which procedures each group exempts: its sections, less the items a disease must back.
TEST_F(ExemptionGroupsTest, EachGroupTakesItsSectionsAndNothingElse) {
    struct Case {
        const char* code;
        const char* group; // "" for none
    };
    const Case cases[] = {
        {"111000110", "basic-fees"},
        {"112007410", "basic-fees"},
        {"160061910", "common-fees"},
        {"160170170", "common-fees"}, // D026
        {"160095710", "common-fees"}, // D400
        {"120001210", "common-fees"}, // F100
        {"120002910", "common-fees"},
        {"120003570", "common-fees"}, // F400, 一般名処方加算
        {"120001010", "common-fees"}, // F000
        {"120001810", "common-fees"}, // F500
        {"120002370", "common-fees"}, // B011-3
        {"120005610", ""},
        {"120003370", ""},
        {"120005710", ""}, // 処方管理加算: a disease backs them
        {"160022410", ""}, // a test itself, D007
        {"113001810", ""},
        {"113003710", ""}, // B000, B001-2: other sections
    };
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "common-fees"), 9);
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "basic-fees"), 2);
    for (const Case& c : cases) {
        const Rows noted =
            Dump("SELECT c3 FROM musi_group WHERE c1 = '" + std::string(c.code) + "SI-';");
        EXPECT_EQ(noted, *c.group ? Rows{c.group} : Rows{}) << c.code;
        EXPECT_EQ(Dump("SELECT count(*) FROM musi WHERE c1 = '" + std::string(c.code) + "SI-';"),
                  Rows{*c.group ? "1" : "0"})
            << c.code;
    }
    EXPECT_EQ(Dump("SELECT c2 FROM musi_group WHERE c1 = '120002370SI-';"), Rows{"薬剤情報提供料"});
    EXPECT_EQ(AppliedExemptionGroups(dir_.path()),
              (std::vector<AppliedGroup>{{"basic-fees", 2}, {"common-fees", 9}}));
}

// An exemption the clerk stored before a group came stays hers: the group neither claims it
// nor takes it back, and taking one group back leaves the other.
TEST_F(ExemptionGroupsTest, TakingAGroupBackLeavesTheClerksOwnAndTheOtherGroup) {
    Exec("INSERT INTO musi VALUES ('160095710SI-', 'Ｂ－Ｖ'), ('620000001IY-', '鎮痛薬Ａ');");
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "common-fees"), 8);
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "common-fees"), 0); // nothing twice
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "basic-fees"), 2);
    EXPECT_EQ(Musi().size(), 12u);

    EXPECT_EQ(RemoveExemptionGroup(dir_.path(), "common-fees"), 8);
    EXPECT_EQ(Musi(), (Rows{"111000110SI-|初診料", "112007410SI-|再診料", "160095710SI-|Ｂ－Ｖ",
                            "620000001IY-|鎮痛薬Ａ"}));
    EXPECT_EQ(AppliedExemptionGroups(dir_.path()), (std::vector<AppliedGroup>{{"basic-fees", 2}}));
    EXPECT_EQ(RemoveExemptionGroup(dir_.path(), "common-fees"), 0);
    EXPECT_EQ(RemoveExemptionGroup(dir_.path(), "basic-fees"), 2);
    EXPECT_EQ(Musi(), (Rows{"160095710SI-|Ｂ－Ｖ", "620000001IY-|鎮痛薬Ａ"}));
    EXPECT_TRUE(AppliedExemptionGroups(dir_.path()).empty());
}

// A copy of a group's exemption that came later (a learned-data file, say) is not the
// group's: taking the group back deletes one row of the two. What the clerk deleted in the
// review is gone from the group too.
TEST_F(ExemptionGroupsTest, TakingBackCountsRowsNotNames) {
    ApplyExemptionGroup(dir_.path(), "basic-fees");
    Exec("INSERT INTO musi VALUES ('111000110SI-', '初診料');");
    LearnedLists lists;
    ReadLearnedLists(dir_.path(), lists);
    // Of two equal rows, either may be shown as the group's; the other is the clerk's.
    ASSERT_EQ(std::count(lists.exemptionGroups.begin(), lists.exemptionGroups.end(), "basic-fees"),
              2);
    const auto again =
        std::find(lists.exemptionNames.begin(), lists.exemptionNames.end(), "再診料");
    ASSERT_NE(again, lists.exemptionNames.end());
    const auto k = static_cast<std::size_t>(again - lists.exemptionNames.begin());
    ASSERT_EQ(lists.exemptionGroups[k], "basic-fees");
    DeleteExemptions(dir_.path(), lists.exemptionNames[k]); // the group's
    EXPECT_EQ(AppliedExemptionGroups(dir_.path()), (std::vector<AppliedGroup>{{"basic-fees", 1}}));
    EXPECT_EQ(RemoveExemptionGroup(dir_.path(), "basic-fees"), 1);
    EXPECT_EQ(Musi(), Rows{"111000110SI-|初診料"});
}

// A data.dll made before groups has no musi_group: reading and taking back leave it so; the
// first group applied makes it.
TEST_F(ExemptionGroupsTest, AFileMadeBeforeGroupsKeepsWorking) {
    Exec("DROP TABLE musi_group;");
    Exec("INSERT INTO musi VALUES ('111000110SI-', '初診料');");
    const Rows none = Dump("SELECT name FROM sqlite_master WHERE name = 'musi_group';");
    ASSERT_TRUE(none.empty());
    EXPECT_TRUE(AppliedExemptionGroups(dir_.path()).empty());
    EXPECT_EQ(RemoveExemptionGroup(dir_.path(), "basic-fees"), 0);
    LearnedLists lists;
    ReadLearnedLists(dir_.path(), lists);
    EXPECT_EQ(lists.exemptionGroups, std::vector<std::string>{""});
    EXPECT_EQ(DeleteExemptions(dir_.path(), lists.exemptionNames[0]).exemptions.size(), 1u);
    EXPECT_EQ(Dump("SELECT name FROM sqlite_master WHERE name = 'musi_group';"), none);

    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "basic-fees"), 2);
    EXPECT_EQ(AppliedExemptionGroups(dir_.path()), (std::vector<AppliedGroup>{{"basic-fees", 2}}));
}

TEST_F(ExemptionGroupsTest, RefusesWhatItCannotServe) {
    EXPECT_THROW(ApplyExemptionGroup(dir_.path(), "no-such-group"), std::invalid_argument);
    FileDatabase(dir_.file(kMasterFileName)).ExecSQL("ALTER TABLE sinryoukoui DROP COLUMN c94;");
    try {
        ApplyExemptionGroup(dir_.path(), "common-fees");
        ADD_FAILURE() << "no item column, yet it ran";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(
            std::string(e.what()).find("analyzE3.dll: the procedure master has no column c94"),
            std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(Musi().empty());
}

// The groups that tell a section's items apart: by item number, by base or addition (column
// 69), by the notice that added an item (column 86), by the start of a name.
TEST_F(ExemptionGroupsTest, TheGroupsByKindTakeTheirFeesAndLeaveWhatADiseaseMustBack) {
    FileDatabase(dir_.file(kMasterFileName))
        .ExecSQL(
            "INSERT INTO sinryoukoui (c1, c3, c5, c69, c85, c86, c92, c93, c94) VALUES "
            "('0', '130000510', '皮内、皮下及び筋肉内注射', '1', 'G', '', '000', '00', '000'),"
            "('0', '130000110', '生物学的製剤注射加算', '7', 'G', '', '000', '00', '000'),"
            "('0', '130013890', '外来化学療法加算１（１５歳未満）', '7', 'G', '', '000', '00', "
            "'000'),"
            "('0', '130003150', '腱鞘周囲注射', '1', 'G', 'G', '000', '00', '000'),"
            "('0', '130003510', '静脈内注射', '1', 'G', '', '001', '00', '000'),"
            "('0', '130004670', '中心静脈注射用カテーテル挿入', '1', 'G', '', '005', '02', "
            "'000'),"
            "('0', '130011070', '無菌製剤処理料１（イ以外）', '1', 'G', '', '020', '00', '001'),"
            "('0', '170000210', '電子画像管理加算（単純撮影）', '7', 'E', '', '000', '00', "
            "'000'),"
            "('0', '170000310', '透視診断', '1', 'E', '', '000', '00', '000'),"
            "('0', '170000410', '単純撮影（イ）の写真診断', '1', 'E', '', '001', '00', '001'),"
            "('0', '170001250', '他医撮影の写真診断（単純撮影・イ）', '1', 'E', 'E', '001', "
            "'00', '005'),"
            "('0', '170015410', 'コンピューター断層診断', '1', 'E', '', '203', '00', '000'),"
            "('0', '170011010', 'ＣＴ撮影（１６列以上６４列未満）', '1', 'E', '', '200', "
            "'00', '001'),"
            "('0', '113003610', '小児科外来診療料（処方箋を交付）再診時', '1', 'B', '', "
            "'001', '02', '001'),"
            "('0', '113024670', '小児抗菌薬適正使用支援加算（小児科外来診療料）', '7', 'B', "
            "'', '001', '02', '004'),"
            "('0', '113027870', '小児抗菌薬適正使用支援加算（小児かかりつけ診療料）', '7', "
            "'B', '', '001', '02', '021'),"
            "('0', '113028970', '機能強化加算（初診）（小児かかりつけ診療料）', '7', 'B', '', "
            "'001', '02', '021'),"
            "('0', '113024810', '地域包括診療料１', '1', 'B', '', '001', '02', '012');");
    struct Case {
        const char* code;
        const char* group; // "" for none
    };
    const Case cases[] = {
        {"130000510", "injection-fees"},
        {"130000110", "injection-fees"}, // an addition that follows the drug
        {"130013890", ""},               // 外来化学療法加算: a malignancy backs it
        {"130003150", ""},               // an injection into a site, from a notice
        {"130003510", "injection-fees"},
        {"130004670", ""}, // G005-2: the catheter's insertion
        {"130011070", ""}, // G020
        {"170000210", "imaging-fees"},
        {"170000310", ""}, // 透視診断: a base item of the same section
        {"170000410", "imaging-fees"},
        {"170001250", ""}, // another clinic's images
        {"170015410", "imaging-fees"},
        {"170011010", ""}, // the imaging itself
        {"113003710", "inclusive-fees"},
        {"113003610", "inclusive-fees"},
        {"113028970", "inclusive-fees"},
        {"113024670", ""},
        {"113027870", ""}, // 小児抗菌薬適正使用支援加算, by item and by name
        {"113024810", ""}, // 地域包括診療料
    };
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "injection-fees"), 3);
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "imaging-fees"), 3);
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "inclusive-fees"), 3);
    for (const Case& c : cases)
        EXPECT_EQ(Dump("SELECT c3 FROM musi_group WHERE c1 = '" + std::string(c.code) + "SI-';"),
                  *c.group ? Rows{c.group} : Rows{})
            << c.code;
}

// Every group at once: each stores what it lacks, the clerk's own stays hers, and taking every
// group back leaves only hers.
TEST_F(ExemptionGroupsTest, EveryGroupAtOnceAndBack) {
    Exec("INSERT INTO musi VALUES ('160095710SI-', 'Ｂ－Ｖ');");
    ApplyExemptionGroup(dir_.path(), "basic-fees");
    const std::vector<GroupCount> applied = ApplyAllExemptionGroups(dir_.path());
    std::vector<std::string> ids;
    std::vector<int> counts;
    for (const GroupCount& c : applied)
        ids.push_back(c.id), counts.push_back(c.exemptions);
    EXPECT_EQ(ids, (std::vector<std::string>{"basic-fees", "common-fees", "injection-fees",
                                             "imaging-fees", "inclusive-fees"}));
    EXPECT_EQ(counts, (std::vector<int>{0, 8, 0, 0, 1})); // 小児科外来診療料
    EXPECT_EQ(Musi().size(), 12u);
    const std::vector<GroupCount> removed = RemoveAllExemptionGroups(dir_.path());
    counts.clear();
    for (const GroupCount& c : removed)
        counts.push_back(c.exemptions);
    EXPECT_EQ(counts, (std::vector<int>{2, 8, 0, 0, 1}));
    EXPECT_EQ(Musi(), Rows{"160095710SI-|Ｂ－Ｖ"});
    EXPECT_TRUE(AppliedExemptionGroups(dir_.path()).empty());
}

// What a clinic setting up is offered: the groups that noted nothing yet (one that found every
// fee of its sections exempt, or none there, noted nothing), none while the procedure master
// cannot tell the sections apart.
TEST_F(ExemptionGroupsTest, TheGroupsThatNotedNothingYetAreOffered) {
    const auto offered = [&] {
        Rows ids;
        for (const ExemptionGroup& g : ExemptionGroupsToOffer(dir_.path()))
            ids.push_back(g.id);
        return ids;
    };
    EXPECT_EQ(offered(), (Rows{"basic-fees", "common-fees", "injection-fees", "imaging-fees",
                               "inclusive-fees"}));
    Exec("INSERT INTO musi VALUES ('113003710SI-', '小児科外来診療料');"); // the clerk's own
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "common-fees"), 9);
    EXPECT_EQ(ApplyExemptionGroup(dir_.path(), "inclusive-fees"), 0);
    EXPECT_EQ(offered(), (Rows{"basic-fees", "injection-fees", "imaging-fees", "inclusive-fees"}));
    ApplyAllExemptionGroups(dir_.path()); // no injection or imaging fee in this master
    EXPECT_EQ(offered(), (Rows{"injection-fees", "imaging-fees", "inclusive-fees"}));

    RemoveAllExemptionGroups(dir_.path());
    FileDatabase masters(dir_.file(kMasterFileName));
    masters.ExecSQL("UPDATE sinryoukoui SET c85 = '' WHERE c85 <> 'A';");
    EXPECT_EQ(offered().size(), 5u);
    masters.ExecSQL("UPDATE sinryoukoui SET c85 = NULL;"); // a master of other origin
    EXPECT_EQ(offered(), Rows{});
    masters.ExecSQL("UPDATE sinryoukoui SET c85 = 'A';");
    masters.ExecSQL("ALTER TABLE sinryoukoui DROP COLUMN c86;");
    EXPECT_EQ(offered(), Rows{});
}

TEST(ExemptionGroupsOfTheRealMaster, CommonFees) {
    const std::filesystem::path master =
        std::filesystem::path(SORINEL_CORPUS_DIR) / "masters" / "s_ALL20240531.csv";
    SKIP_WITHOUT_CORPUS(master);
    const TempDir dir;
    InitDataDir(dir.path());
    ImportProgress progress;
    ImportMasters(dir.path(), {master}, MasterFileMode::Detect, progress);
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "common-fees"), 63);
    // The groups by kind, as their sections and columns pick them from the 2024 master.
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "injection-fees"), 19);
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "imaging-fees"), 44);
    EXPECT_EQ(ApplyExemptionGroup(dir.path(), "inclusive-fees"), 56);
    EXPECT_EQ(RowsOf(dir.file(kLearnFileName),
                     "SELECT count(*) FROM musi WHERE c1 IN ('170000310SI-', '130013890SI-', "
                     "'113024810SI-', '113024670SI-', '170001250SI-');"),
              Rows{"0"}); // 透視診断, 外来化学療法加算, 地域包括診療料, 抗菌薬, 他医撮影
    const Rows names = RowsOf(dir.file(kLearnFileName),
                              "SELECT c2 FROM musi_group WHERE c1 IN ('160062110SI-', "
                              "'160095810SI-', '120004270SI-', '113701310SI-', '120005610SI-', "
                              "'113001810SI-') ORDER BY c1;");
    // 免疫学的検査判断料, Ｂ－Ｃ, 一般名処方加算１, 手帳記載加算; not 特定疾患処方管理加算 or
    // 特定疾患療養管理料.
    EXPECT_EQ(names, (Rows{"手帳記載加算（薬剤情報提供料）", "一般名処方加算１（処方箋料）",
                           "免疫学的検査判断料", "Ｂ－Ｃ"}));
}

} // namespace
