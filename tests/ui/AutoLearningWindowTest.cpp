#include <QCheckBox>
#include <QSettings>

#include <filesystem>
#include <fstream>

#include "common/Sjis.h"
#include "support/Rows.h"
#include "ui/AutoLearningWindow.h"
#include "ui/WindowsFixture.h"

namespace {

using Rows = std::vector<std::string>;

// Two patients with the same unbacked drug (no indication) and one disease each; a third whose
// drug the indication backs.
const char* const kLearnClaim = "IR,1,13,1,1234567,,学習用医院\n"
                                "RE,1,1112,42204,甲,1,3450612,,,,,,,1\n"
                                "SY,8830052,4220401,1\n"
                                "IY,,,620000002,1,12,7\n"
                                "RE,1,1112,42204,乙,1,3450612,,,,,,,2\n"
                                "SY,8830052,4220401,1\n"
                                "IY,,,620000002,1,12,7\n"
                                "RE,1,1112,42204,丙,1,3450612,,,,,,,3\n"
                                "SY,8830052,4220401,1\n"
                                "IY,,,620000001,1,12,7\n"
                                "GO\n";

class AutoWindow : public WindowsFixture {
protected:
    void Open() {
        Start();
        u5_ = &windows_->AutoLearning();
        user_.chooseClaimFile = [this] {
            ++learnDialogs_;
            return learnFile_;
        };
        main_->OpenFile(QString::fromStdString(Claim()));
        ASSERT_EQ(MainList()->count(), 3);
    }

    QListWidget* List() { return Find<QListWidget>(u5_, "proposalList"); }
    QString Label() { return Find<QLabel>(u5_, "stateLabel")->text(); }
    void Click(const char* button) {
        QTest::mouseClick(Find<QPushButton>(u5_, button), Qt::LeftButton);
    }

    QStringList Shown() {
        QStringList out;
        for (int i = 0; i < List()->count(); ++i)
            out << List()->item(i)->text() + (List()->item(i)->isSelected() ? " [x]" : " [ ]");
        return out;
    }

    Rows Stored(const char* file, const std::string& sql) { return RowsOf(dir_.file(file), sql); }

    AutoLearningWindow* u5_ = nullptr;
    QString learnFile_;
    int learnDialogs_ = 0;
};

// The pass reads its file into data of its own: the main window keeps its file, its list, its
// counts and its export, and the export still writes the result of the file on show.
TEST_F(AutoWindow, APassProposesAndLeavesTheMainWindowAsItWas) {
    Open();
    const QStringList lines = Lines(MainList());
    const QString summary = Find<QLabel>(main_, "summaryLabel")->text();
    const QString counts = Find<QLabel>(main_, "countLabel")->text();
    main_->ShowAutoLearning();
    EXPECT_EQ(shown_, QStringList{"autoLearningWindow"});
    EXPECT_EQ(Label(), "自動学習終了"); // nothing gathered yet

    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(learnDialogs_, 1);
    EXPECT_EQ(Lines(MainList()), lines);
    EXPECT_EQ(main_->windowTitle(), Caption() + "テスト医院");
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), summary);
    EXPECT_EQ(Find<QLabel>(main_, "countLabel")->text(), counts);
    QAction* exportAction = Find<QAction>(main_, "exportAction");
    ASSERT_TRUE(exportAction->isEnabled());
    saveAs_ = QString::fromStdString(dir_.file("result.csv"));
    exportAction->trigger();
    std::ifstream csv(dir_.file("result.csv"), std::ios::binary);
    const std::string exported((std::istreambuf_iterator<char>(csv)), {});
    EXPECT_NE(exported.find("00123,山田　太郎,○"), std::string::npos) << exported;
    EXPECT_EQ(exported.find("学習用"), std::string::npos) << exported;
    EXPECT_EQ(exported.find(",甲,"), std::string::npos) << exported;
    EXPECT_EQ(Label(), "胃薬Ｂ");
    // One disease on both claims: 200, and the disease rule has nothing to compare with.
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT c2 FROM CountIY"), Rows{"1"});
    // 鎮痛薬Ａ was backed by its indication on the way, and that link is stored.
    EXPECT_EQ(Stored(kLearnFileName, "SELECT c1 FROM brain"), Rows{"620000001IY-8830052SY"});

    // Chosen by hand and registered: the link is learned and the drug leaves the proposals.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualItemRect(List()->item(0)).center());
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [x]"});
    Click("registerButton");
    EXPECT_EQ(Stored(kLearnFileName, "SELECT c1 FROM brain ORDER BY rowid"),
              (Rows{"620000001IY-8830052SY", "620000002IY-8830052SY"}));
    EXPECT_EQ(Label(), "自動学習終了");
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(AutoWindow, NextItemResetAndACancelledDialog) {
    Open();
    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    ASSERT_EQ(Label(), "胃薬Ｂ");

    // Each click toggles one line; a cancelled dialog ends with the proposal recomputed.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualItemRect(List()->item(0)).center());
    learnFile_.clear();
    Click("readClaimsButton");
    EXPECT_EQ(learnDialogs_, 2);
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    EXPECT_EQ(MainList()->count(), 3);

    Click("nextItemButton"); // next item: the drug goes, nothing is learned
    EXPECT_EQ(Label(), "自動学習終了");
    EXPECT_TRUE(Stored(kAutoStudyFileName, "SELECT c1 FROM Auto").empty());
    EXPECT_EQ(Stored(kLearnFileName, "SELECT c1 FROM brain").size(), 1u);

    // The same month under another name: counted again only when the clerk says so.
    recount_ = true;
    learnFile_ = QString::fromStdString(dir_.write("learn2.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    EXPECT_EQ(recountQuestions_.size(), 1);
    EXPECT_EQ(user_.over, u5_);
    ASSERT_EQ(Label(), "胃薬Ｂ");
    Click("resetButton"); // reset
    EXPECT_EQ(Label(), "データなし");
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Stored(kAutoStudyFileName, "SELECT c1 FROM CountIY").empty());
    main_->ShowAutoLearning(); // shown again: the proposals are read again
    EXPECT_EQ(Label(), "自動学習終了");
    EXPECT_TRUE(errors_.empty());
}

// A month read again asks first, naming when and as what it was read; "いいえ" counts nothing
// and shows the proposal as it stood, "はい" counts it once more.
TEST_F(AutoWindow, AMonthReadAgainIsCountedOnlyWhenTheClerkSaysSo) {
    Open();
    main_->ShowAutoLearning();
    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    ASSERT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    EXPECT_TRUE(recountQuestions_.isEmpty());
    const QString when = QString::fromStdString(
        RowsOf(dir_.file(kAutoStudyFileName), "SELECT c3 FROM Months").at(0));

    learnFile_ = QString::fromStdString(dir_.write("copy.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    ASSERT_EQ(recountQuestions_.size(), 1);
    EXPECT_EQ(recountQuestions_[0], "このレセプトファイルは " + when +
                                        " に「learn.UKE」として読み込み済みです。もう一度読み込む"
                                        "と、同じ月が二重に数えられます。もう一度読み込みますか？");
    EXPECT_EQ(Label(), "胃薬Ｂ");
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT c2 FROM CountIY"), Rows{"1"});

    recount_ = true;
    Click("readClaimsButton");
    EXPECT_EQ(recountQuestions_.size(), 2);
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 400　（4人・2か月） [ ]"});
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT c2 FROM CountIY"), Rows{"3"});
    EXPECT_TRUE(errors_.empty());
}

// 登録 with no line selected stores nothing and drops nothing: the clerk is told, and the
// proposal stays on screen as it was, to be chosen from or passed with 次項目.
TEST_F(AutoWindow, RegisteringWithNothingSelectedSaysSoAndKeepsTheProposal) {
    Open();
    main_->ShowAutoLearning();
    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    ASSERT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    const Rows links = Stored(kLearnFileName, "SELECT * FROM brain");
    notices_.clear();
    Click("registerButton");
    EXPECT_EQ(notices_,
              QStringList{"登録する病名が選ばれていません。病名を選んでから登録してください"
                          "（次の項目へ進むには「次項目」）。"});
    EXPECT_EQ(Label(), "胃薬Ｂ");
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    EXPECT_EQ(Stored(kLearnFileName, "SELECT * FROM brain"), links);
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT * FROM CountIY"), Rows{"胃薬Ｂ|1"});
    EXPECT_TRUE(errors_.empty());
    // Nothing proposed: nothing to say.
    Click("nextItemButton");
    Click("registerButton");
    EXPECT_EQ(notices_.size(), 1);
    EXPECT_EQ(Label(), "自動学習終了");
}

TEST_F(AutoWindow, AFailingPassIsShownAndTheNextOneWorks) {
    Open();
    {
        FileDatabase stats(dir_.file(kAutoStudyFileName));
        stats.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON CountIY "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("readClaimsButton");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].text.endsWith(": refused.")) << errors_[0].text.toStdString();
    // Nothing of the failed pass stays: the next one counts the month once.
    EXPECT_TRUE(Stored(kAutoStudyFileName, "SELECT c4 FROM Auto").empty());
    {
        FileDatabase stats(dir_.file(kAutoStudyFileName));
        stats.ExecSQL("DROP TRIGGER refuse;");
    }
    Click("readClaimsButton");
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(Label(), "胃薬Ｂ");
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
}

TEST_F(AutoWindow, APharmacyFileIsRefusedAndNothingIsGathered) {
    Open();
    learnFile_ = QString::fromStdString(
        dir_.write("p.UKE", ClaimBytes("YK,1,13,4,1234567,,テスト薬局\nRE,1,1112,42204,甲,1\n"
                                       "SY,8830052,4220401,1\nIY,,,620000002,1,12,7\nGO\n")));
    Click("readClaimsButton");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text,
              "「" + learnFile_ +
                  "」は調剤のレセプトファイルです（YK レコード）。このプログラムが"
                  "確認するのは医科のレセプトだけで、調剤のレセプトは確認しません。"
                  "何もしていません.");
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT * FROM Auto"), Rows{});
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT * FROM CountIY"), Rows{});
    EXPECT_EQ(MainList()->count(), 3);
}

// What a pass gathers is chosen beside its button and remembered in the state file, never in
// the settings file: the next window shown offers it again. With nothing chosen there is no
// pass to start.
TEST_F(AutoWindow, TheKindsChosenAreGatheredAndRemembered) {
    Open();
    main_->ShowAutoLearning();
    const auto box = [&](const char* name) { return Find<QCheckBox>(u5_, name); };
    const auto chosen = [&] {
        return QStringList{box("procedureBox")->isChecked() ? "診療行為" : "",
                           box("drugBox")->isChecked() ? "医薬品" : "",
                           box("materialBox")->isChecked() ? "特定機材" : ""};
    };
    const auto remembered = [&] {
        return QSettings(QString::fromStdString(dir_.file("settings.ini")), QSettings::IniFormat)
            .value("autoLearning/kinds")
            .toString();
    };
    EXPECT_EQ(chosen(), (QStringList{"", "医薬品", ""}));
    EXPECT_EQ(remembered(), "");

    box("procedureBox")->click();
    EXPECT_EQ(remembered(), "procedures,drugs");
    // 112000001 is no procedure of the master: unbacked, and named so.
    learnFile_ = QString::fromStdString(
        dir_.write("kinds.UKE", ClaimBytes("IR,1,13,1,1234567,,学習用医院\n"
                                           "RE,1,1112,42204,甲,1,3450612,,,,,,,1\n"
                                           "SY,8830052,4220401,1\nSI,,,112000001,,1,1\n"
                                           "IY,,,620000002,1,12,7\n"
                                           "RE,1,1112,42204,乙,1,3450612,,,,,,,2\n"
                                           "SY,8830052,4220401,1\nSI,,,112000001,,1,1\n"
                                           "GO\n")));
    Click("readClaimsButton");
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(Label(), "［診療行為］診療行為エラー112000001");
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200　（2人・1か月） [ ]"});
    Click("nextItemButton");
    EXPECT_EQ(Label(), "胃薬Ｂ");

    box("procedureBox")->click();
    box("drugBox")->click();
    EXPECT_FALSE(Find<QPushButton>(u5_, "readClaimsButton")->isEnabled());
    EXPECT_EQ(remembered(), "drugs"); // nothing chosen is nothing to remember
    box("materialBox")->click();
    EXPECT_TRUE(Find<QPushButton>(u5_, "readClaimsButton")->isEnabled());
    EXPECT_EQ(remembered(), "materials");

    End();
    Start();
    u5_ = &windows_->AutoLearning();
    main_->ShowAutoLearning();
    EXPECT_EQ(chosen(), (QStringList{"", "", "特定機材"}));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "sorinel.conf"));
}

TEST_F(AutoWindow, ItsControls) {
    Start();
    AutoLearningWindow& u5 = windows_->AutoLearning();
    EXPECT_EQ(u5.windowTitle(), "自動学習");
    EXPECT_EQ(u5.size(), QSize(516, 470));
    EXPECT_EQ(Find<QLabel>(&u5, "stateLabel")->text(), "自動学習");
    EXPECT_EQ(Find<QListWidget>(&u5, "proposalList")->selectionMode(),
              QAbstractItemView::MultiSelection);
    const std::pair<const char*, QRect> controls[] = {
        {"proposalList", {16, 38, 321, 411}},   {"registerButton", {352, 38, 150, 41}},
        {"nextItemButton", {352, 96, 150, 41}}, {"readClaimsButton", {352, 336, 150, 41}},
        {"resetButton", {352, 408, 150, 41}},
    };
    for (const auto& [name, geometry] : controls)
        EXPECT_EQ(Find<QWidget>(&u5, name)->geometry(), geometry) << name;
    const QStringList captions = {Find<QPushButton>(&u5, "registerButton")->text(),
                                  Find<QPushButton>(&u5, "nextItemButton")->text(),
                                  Find<QPushButton>(&u5, "readClaimsButton")->text(),
                                  Find<QPushButton>(&u5, "resetButton")->text()};
    EXPECT_EQ(captions, (QStringList{"登録", "次項目", "レセプト読み込み", "データリセット"}));
}

} // namespace
