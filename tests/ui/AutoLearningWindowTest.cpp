#include "common/Sjis.h"
#include "support/Rows.h"
#include "ui/Autostu.h"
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
        u5_ = &windows_->U5();
        u5_->chooseFile = [this] {
            ++learnDialogs_;
            return learnFile_;
        };
        form1_->OpenFile(QString::fromStdString(Claim()));
        ASSERT_EQ(MainList()->count(), 3);
    }

    QListWidget* List() { return Find<QListWidget>(u5_, "ListBox1"); }
    QString Label() { return Find<QLabel>(u5_, "Label1")->text(); }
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

    Tu5* u5_ = nullptr;
    QString learnFile_;
    int learnDialogs_ = 0;
};

TEST_F(AutoWindow, APassThroughTheDialogProposesAndEmptiesTheMainList) {
    Open();
    form1_->N6Click();
    EXPECT_EQ(shown_, QStringList{"u5"});
    EXPECT_EQ(Label(), "自動学習終了"); // nothing gathered yet

    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("Button1");
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(learnDialogs_, 1);
    EXPECT_EQ(MainList()->count(), 0);
    // Caption and labels of the main window stay; its data is the learning file now.
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8テスト医院");
    EXPECT_EQ(form1_->Core().File().PatientCount(), 3);
    EXPECT_EQ(Label(), "胃薬Ｂ");
    // One disease on both claims: 200, and the disease rule has nothing to compare with.
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200 [ ]"});
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT c2 FROM CountIY"), Rows{"1"});
    // 鎮痛薬Ａ was backed by its indication on the way, and that link is stored.
    EXPECT_EQ(Stored(kLearnFileName, "SELECT c1 FROM brain"), Rows{"620000001IY-8830052SY"});

    // Chosen by hand and registered: the link is learned and the drug leaves the proposals.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualItemRect(List()->item(0)).center());
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200 [x]"});
    Click("Button4");
    EXPECT_EQ(Stored(kLearnFileName, "SELECT c1 FROM brain ORDER BY rowid"),
              (Rows{"620000001IY-8830052SY", "620000002IY-8830052SY"}));
    EXPECT_EQ(Label(), "自動学習終了");
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(AutoWindow, NextItemResetAndACancelledDialog) {
    Open();
    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("Button1");
    ASSERT_EQ(Label(), "胃薬Ｂ");

    // Each click toggles one line; a cancelled dialog ends with the proposal recomputed.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualItemRect(List()->item(0)).center());
    learnFile_.clear();
    Click("Button1");
    EXPECT_EQ(learnDialogs_, 2);
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 200 [ ]"});
    EXPECT_EQ(MainList()->count(), 0);

    Click("Button2"); // next item: the drug goes, nothing is learned
    EXPECT_EQ(Label(), "自動学習終了");
    EXPECT_TRUE(Stored(kAutoStudyFileName, "SELECT c1 FROM Auto").empty());
    EXPECT_EQ(Stored(kLearnFileName, "SELECT c1 FROM brain").size(), 1u);

    learnFile_ = QString::fromStdString(dir_.write("learn2.UKE", ClaimBytes(kLearnClaim)));
    Click("Button1");
    ASSERT_EQ(Label(), "胃薬Ｂ");
    Click("Button5"); // reset
    EXPECT_EQ(Label(), "データなし");
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Stored(kAutoStudyFileName, "SELECT c1 FROM CountIY").empty());
    form1_->N6Click(); // shown again: the proposals are read again
    EXPECT_EQ(Label(), "自動学習終了");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(AutoWindow, AFailingPassIsShownAndTheNextOneWorks) {
    Open();
    {
        TSQLiteDatabase stats(dir_.file(kAutoStudyFileName));
        stats.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON CountIY "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    learnFile_ = QString::fromStdString(dir_.write("learn.UKE", ClaimBytes(kLearnClaim)));
    Click("Button1");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].text.endsWith(": refused.")) << errors_[0].text.toStdString();
    // The score row was committed before the count failed.
    EXPECT_EQ(Stored(kAutoStudyFileName, "SELECT c4 FROM Auto"), Rows{"100"});
    {
        TSQLiteDatabase stats(dir_.file(kAutoStudyFileName));
        stats.ExecSQL("DROP TRIGGER refuse;");
    }
    Click("Button1");
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(Label(), "胃薬Ｂ");
    EXPECT_EQ(Shown(), QStringList{"腰痛症 - 300 [ ]"});
}

TEST_F(AutoWindow, ItsControls) {
    Start();
    Tu5& u5 = windows_->U5();
    EXPECT_EQ(u5.windowTitle(), "自動学習");
    EXPECT_EQ(u5.size(), QSize(516, 470));
    EXPECT_EQ(Find<QLabel>(&u5, "Label1")->text(), "自動学習");
    EXPECT_EQ(Find<QListWidget>(&u5, "ListBox1")->selectionMode(),
              QAbstractItemView::MultiSelection);
    const std::pair<const char*, QRect> controls[] = {
        {"ListBox1", {16, 38, 321, 411}}, {"Button4", {352, 38, 150, 41}},
        {"Button2", {352, 96, 150, 41}},  {"Button1", {352, 336, 150, 41}},
        {"Button5", {352, 408, 150, 41}},
    };
    for (const auto& [name, geometry] : controls)
        EXPECT_EQ(Find<QWidget>(&u5, name)->geometry(), geometry) << name;
    const QStringList captions = {
        Find<QPushButton>(&u5, "Button4")->text(), Find<QPushButton>(&u5, "Button2")->text(),
        Find<QPushButton>(&u5, "Button1")->text(), Find<QPushButton>(&u5, "Button5")->text()};
    EXPECT_EQ(captions, (QStringList{"登録", "次項目", "レセプト読み込み", "データリセット"}));
}

} // namespace
