#include <QLineEdit>

#include <filesystem>

#include "check/Candidates.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "paper/Fonts.h"
#include "support/Rows.h"
#include "ui/WindowsFixture.h"

namespace {

using Rows = std::vector<std::string>;

// 検査Ｘ was taught for 頭痛, 胃薬Ｂ for 腰痛症; 胃薬Ｂ's indication names 頭痛; the statistics met
// 胃薬Ｃ beside 急性上気道炎.
const std::string kCandidateData = std::string(kData) + R"(
[syoubyoumei]
4600002 | 胃炎
7840003 | 頭痛
4659007 | 急性上気道炎
[syuusyokugo]
8002 | の疑い
[sinryoukoui]
160000410 | 検査Ｘ
[iyakuhin]
620000003 | 胃薬Ｃ
[spine]
620000002 | 頭痛
[brain]
620000002IY-8830052SY | 胃薬Ｂ | 腰痛症
160000410SI-7840003SY | 検査Ｘ | 頭痛
[Auto]
620000003IY-4659007SY | 胃薬Ｃ | 急性上気道炎 | 800 | 3 | 2
)";

// Patient Ａ: 腰痛症 only suspected, 急性上気道炎 suspected and confirmed; 初診料 (exempt), 検査Ｘ,
// 胃薬Ｂ (its link names a suspected disease only), 胃薬Ｃ and a material, all but 初診料
// unbacked. Patient Ｂ: 胃炎 and 胃薬Ｃ.
const char* const kShaho = "IR,1,13,1,1234567,,テスト医院\n"
                           "RE,1,1112,42204,患者Ａ,1,3450612,,,,,,,1\n"
                           "SY,8830052,4220401,1,8002\n"
                           "SY,4659007,4220401,1,8002\n"
                           "SY,4659007,4220401,1\n"
                           "SI,,,111000110,,270,1\n"
                           "SI,60,1,160000410,,10,1\n"
                           "IY,21,1,620000002,1,12,7\n"
                           "IY,21,1,620000003,1,12,7\n"
                           "TO,,,700010000,,24,1\n"
                           "RE,1,1112,42204,患者Ｂ,1,3450612,,,,,,,2\n"
                           "SY,4600002,4220401,1\n"
                           "IY,21,1,620000003,1,12,7\n";

class CandidateWindows : public WindowsFixture {
protected:
    void SetUp() override { BuildDataSet(dir_.path(), kCandidateData); }

    // The view of patient Ａ, shown for real so that keys and the focus reach it; `started`
    // runs before the file opens.
    void OpenView(const std::function<void()>& started = [] {}) {
        Start();
        started();
        onModal_ = [](QDialog& window) {
            window.show();
            window.activateWindow();
        };
        main_->OpenFile(QString::fromStdString(dir_.write("shaho.UKE", ClaimBytes(kShaho))));
        ASSERT_TRUE(errors_.empty());
        DoubleClickPatient(0);
        ASSERT_TRUE(QTest::qWaitForWindowActive(view_));
    }

    QListWidget* Candidates() { return ViewList("candidates"); }
    QString CandidatesCaption() { return Find<QLabel>(view_, "candidatesCaption")->text(); }
    QString ViewNote() { return Find<QLabel>(view_, "noteLabel")->text(); }
    LearningDialog& Dialog() { return windows_->Learning(); }
    QListWidget* DialogList() { return Find<QListWidget>(&Dialog(), "diseaseList"); }

    // The candidates' lines of an item as the host's finder gives them (UTF-8).
    Rows FoundFor(ItemKind kind, const char* code, const char* name) {
        ClaimItem item;
        item.code = code;
        item.name = Utf8ToSjis(name);
        Rows found;
        for (const Candidate& c : main_->Candidates().For(kind, item))
            found.push_back(SjisToUtf8(CandidateWithSource(c)));
        return found;
    }

    Rows Learned(const std::string& sql) { return RowsOf(dir_.file(kLearnFileName), sql); }
};

// One finder over the files of every tab: a file opened, a tab closed, a file read again in its
// tab, and the patients of a taught candidate follow.
TEST_F(CandidateWindows, TheFinderFollowsTheOpenFiles) {
    Start();
    const QString shaho = QString::fromStdString(dir_.write("shaho.UKE", ClaimBytes(kShaho)));
    main_->OpenFile(shaho);
    EXPECT_EQ(FoundFor(ItemKind::Drug, "620000002", "胃薬Ｂ"),
              (Rows{"腰痛症（学習済み 1人）", "頭痛（効能効果）"}));
    main_->OpenFile(QString::fromStdString(
        dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                            "RE,1,1112,42204,患者Ｃ,1,3450612,,,,,,,3\n"
                                            "SY,8830052,4220401,1\n"
                                            "IY,21,1,620000002,1,12,7\n"))));
    ASSERT_EQ(main_->TabCount(), 2);
    EXPECT_EQ(FoundFor(ItemKind::Drug, "620000002", "胃薬Ｂ").at(0), "腰痛症（学習済み 2人）");
    main_->CloseTab(1);
    EXPECT_EQ(FoundFor(ItemKind::Drug, "620000002", "胃薬Ｂ").at(0), "腰痛症（学習済み 1人）");
    // Patient Ａ without 腰痛症, read again in its tab.
    std::string without = kShaho;
    without.erase(without.find("SY,8830052,4220401,1,8002\n"), 26);
    dir_.write("shaho.UKE", ClaimBytes(without.c_str()));
    main_->OpenFile(shaho);
    EXPECT_EQ(FoundFor(ItemKind::Drug, "620000002", "胃薬Ｂ").at(0), "腰痛症（学習済み 0人）");
    EXPECT_TRUE(errors_.empty());
}

} // namespace
