#include <QKeyEvent>

#include "common/Sjis.h"
#include "support/Rows.h"
#include "ui/Gakusyuu.h"
#include "ui/Help.h"
#include "ui/Naiyou.h"
#include "ui/WindowsFixture.h"

namespace {

using Rows = std::vector<std::string>;

// Patient A: one disease, a drug its indication does not name (unbacked), a procedure the
// master lacks (unbacked), a material (unbacked). Patient B: no disease, one drug.
const char* const kTeachClaim = "IR,1,13,1,1234567,,テスト医院\n"
                                "RE,1,1112,42204,患者Ａ,1,3450612,,,,,,,1\n"
                                "SY,8830052,4220401,1\n"
                                "SY,0000999,4220401,1\n"
                                "SI,,,111000111,,10,1\n"
                                "IY,,,620000002,1,12,7\n"
                                "TO,,,700010000,,24,1\n"
                                "RE,1,1112,42204,患者Ｂ,1,3450612,,,,,,,2\n"
                                "IY,,,620000002,1,12,7\n"
                                "GO\n";

class Teach : public WindowsFixture {
protected:
    void Open() {
        Start();
        form1_->OpenFile(QString::fromStdString(Claim(kTeachClaim)));
        ASSERT_TRUE(errors_.empty());
    }

    TForm3& Form3() { return windows_->Form3(); }
    TBrain& Brain() { return windows_->Brain(); }
    QListWidget* DialogList() { return Find<QListWidget>(&Form3(), "ListBox1"); }

    // A real double-click on line `row` of a list; its handler runs queued.
    static void DoubleClickLine(QListWidget* list, int row) {
        list->setCurrentRow(row);
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    static void Key(QWidget* w, Qt::Key key) { QTest::keyClick(w, key); }

    // Waits until `count` windows have been shown modally in all.
    void WaitShown(int count) { QTRY_COMPARE(static_cast<int>(shown_.size()), count); }

    Rows Learned(const std::string& sql) { return RowsOf(dir_.file(kLearnFileName), sql); }
};

TEST_F(Teach, ADoubleClickedDiseaseBacksTheDrugAndThePatientTurnsClean) {
    Open();
    DoubleClickPatient(1);
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");
    DoubleClickLine(ViewList("ListBox4"), 0);
    WaitShown(2);
    EXPECT_EQ(shown_.last(), "Form3");
    // No disease on this claim: the exemption is the only line.
    EXPECT_EQ(Lines(DialogList()), QStringList{"学習不要"});
    EXPECT_EQ(Find<QLabel>(&Form3(), "Label1")->toolTip(), "胃薬Ｂに該当する傷病名");

    DoubleClickLine(DialogList(), 0);
    QTRY_COMPARE(Learned("SELECT * FROM musi WHERE c1 LIKE '6%'"), Rows{"620000002IY-|胃薬Ｂ"});
    EXPECT_TRUE(errors_.empty());
    // The view is read again: no marker, and the main list's line is refreshed.
    EXPECT_EQ(Lines(ViewList("ListBox4")),
              QStringList{"胃薬Ｂ" + QString(34, ' ') + ";   1;    12点,  7回"});
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              ○");
}

TEST_F(Teach, EachItemListHandsItsItemToTheDialog) {
    Open();
    DoubleClickPatient(0);
    const struct {
        const char* list;
        QString label;
        int choose;
        std::string sql, row;
    } cases[] = {
        {"ListBox1", "診療行為エラー111000111に該当する傷病名", 0,
         "SELECT * FROM brain WHERE c1 LIKE '111%'",
         "111000111SI-8830052SY|診療行為エラー111000111|腰痛症"},
        {"ListBox4", "胃薬Ｂに該当する傷病名", 1, "SELECT * FROM brain WHERE c1 LIKE '62%'",
         "620000002IY-0000999SY|胃薬Ｂ|例外コード"},
        {"ListBox5", "特定機材エラー700010000に該当する学習項目", 2,
         "SELECT * FROM musi WHERE c1 LIKE '7%'", "700010000TO-|特定機材エラー700010000"},
    };
    int shown = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        DoubleClickLine(ViewList(c.list), 0);
        WaitShown(++shown);
        EXPECT_EQ(Find<QLabel>(&Form3(), "Label1")->toolTip(), c.label);
        EXPECT_EQ(Lines(DialogList()), (QStringList{"腰痛症", "例外コード", "学習不要"}));
        DoubleClickLine(DialogList(), c.choose);
        QTRY_COMPARE(Learned(c.sql), Rows{c.row});
    }
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(MainList()->item(0)->text(), "1 患者Ａ              ○");
}

TEST_F(Teach, CloseRefreshesTheViewAndTheCloseBoxDoesNot) {
    Open();
    onModal_ = [](QDialog& window) { window.show(); };
    DoubleClickPatient(1);
    DoubleClickLine(ViewList("ListBox4"), 0);
    WaitShown(2);
    ASSERT_TRUE(Form3().isVisible());
    ViewList("ListBox3")->clear();
    QTest::mouseClick(Find<QPushButton>(&Form3(), "Button1"), Qt::LeftButton);
    EXPECT_FALSE(Form3().isVisible());
    EXPECT_EQ(ViewList("ListBox3")->count(), 6); // read again

    DoubleClickLine(ViewList("ListBox4"), 0);
    WaitShown(3);
    ViewList("ListBox3")->clear();
    Form3().close(); // the close box
    EXPECT_FALSE(Form3().isVisible());
    EXPECT_EQ(ViewList("ListBox3")->count(), 0);
    EXPECT_TRUE(Learned("SELECT * FROM musi WHERE c1 LIKE '6%'").empty());
}

TEST_F(Teach, ALockedFileStoresNothingAndTheSecondChoiceWritesTheRow) {
    Open();
    onModal_ = [](QDialog& window) { window.show(); };
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("ListBox4"), 0);
    WaitShown(2);
    ViewList("ListBox3")->clear();
    {
        TSQLiteDatabase other(dir_.file(kLearnFileName));
        other.ExecSQL("BEGIN EXCLUSIVE;"); // another program holds data.dll
        DialogList()->setCurrentRow(0);
        Form3().ListBox1Click();
        other.ExecSQL("ROLLBACK;");
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].text.contains("database is locked")) << errors_[0].text.toStdString();
    EXPECT_TRUE(Form3().isVisible());
    EXPECT_EQ(ViewList("ListBox3")->count(), 0); // not refreshed
    EXPECT_TRUE(Learned("SELECT * FROM brain WHERE c1 LIKE '62%'").empty());

    Form3().ListBox1Click(); // the same line, chosen again
    EXPECT_EQ(Learned("SELECT * FROM brain WHERE c1 LIKE '62%'"),
              Rows{"620000002IY-8830052SY|胃薬Ｂ|腰痛症"});
    EXPECT_FALSE(Form3().isVisible());
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(Teach, EnterActsAsTheDoubleClickFromTheMainListToTheDialog) {
    Open();
    MainList()->setCurrentRow(1);
    Key(MainList(), Qt::Key_Return);
    WaitShown(1);
    EXPECT_EQ(shown_.last(), "Form2");
    ViewList("ListBox4")->setCurrentRow(0);
    Key(ViewList("ListBox4"), Qt::Key_Enter);
    WaitShown(2);
    EXPECT_EQ(shown_.last(), "Form3");
    DialogList()->setCurrentRow(0);
    Key(DialogList(), Qt::Key_Return);
    QTRY_COMPARE(Learned("SELECT c1 FROM musi WHERE c1 LIKE '6%'"), Rows{"620000002IY-"});
    // Enter without a chosen line does nothing.
    DialogList()->setCurrentRow(-1);
    Key(DialogList(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(Learned("SELECT c1 FROM musi WHERE c1 LIKE '6%'").size(), 1u);
}

TEST_F(Teach, TheWebSearchOpensTheSearchPageAndKeepsItsCaption) {
    Open();
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("ListBox4"), 0);
    WaitShown(2);
    EXPECT_EQ(Form3().windowTitle(), "学習");
    QTest::mouseClick(Find<QPushButton>(&Form3(), "Button2"), Qt::LeftButton);
    EXPECT_EQ(opened_, std::vector<std::string>{"https://clinic-supplier.example/base/"
                                                "drug.php?dragname=%B0%DF%CC%F4%A3%C2"});
    EXPECT_EQ(Form3().windowTitle(), "胃薬Ｂ　");
    DoubleClickLine(ViewList("ListBox5"), 0); // another item: the caption stays
    WaitShown(3);
    EXPECT_EQ(Form3().windowTitle(), "胃薬Ｂ　");
}

TEST_F(Teach, ReviewListsAndDeletesFromBothWindows) {
    {
        TSQLiteDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("DELETE FROM musi;");
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k2', '胃薬Ｂ', "
                      "'胃炎'), ('k1', '鎮痛薬Ａ', '腰痛症');");
        learn.ExecSQL("INSERT INTO musi VALUES ('1SI-', '初診料'), ('2SI-', '初診料'), "
                      "('3SI-', '再診料');");
    }
    Start();
    form1_->N3Click();
    ASSERT_EQ(shown_, QStringList{"Brain"});
    QListWidget* links = Find<QListWidget>(&Brain(), "ListBox1");
    QListWidget* exemptions = Find<QListWidget>(&Brain(), "ListBox2");
    EXPECT_EQ(Lines(links), (QStringList{"胃薬Ｂ--胃炎", "鎮痛薬Ａ--腰痛症", "鎮痛薬Ａ--腰痛症"}));
    EXPECT_EQ(Brain().BrainKeys, (std::vector<std::string>{"k2", "k1", "k1"}));
    EXPECT_EQ(Lines(exemptions), (QStringList{"再診料", "初診料", "初診料"}));

    // Enter never deletes; Delete does, and takes every row of the key.
    links->setCurrentRow(2);
    Key(links, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(links->count(), 3);
    Key(links, Qt::Key_Delete);
    QTRY_COMPARE(Lines(links), QStringList{"胃薬Ｂ--胃炎"});
    EXPECT_EQ(Brain().BrainKeys, std::vector<std::string>{"k2"});
    EXPECT_EQ(links->currentRow(), -1);

    // From the view's menu as well; an exemption line goes by its name.
    form1_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(0);
    form2_->N3Click();
    EXPECT_EQ(shown_.last(), "Brain");
    DoubleClickLine(exemptions, 1);
    QTRY_COMPARE(Lines(exemptions), QStringList{"再診料"});
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Teach, AFailingDeletionDeletesAndRefillsNothing) {
    {
        TSQLiteDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', 'a', 'b');");
    }
    Start();
    form1_->N3Click();
    QListWidget* links = Find<QListWidget>(&Brain(), "ListBox1");
    ASSERT_EQ(links->count(), 1);
    links->setCurrentRow(0);
    {
        TSQLiteDatabase other(dir_.file(kLearnFileName));
        other.ExecSQL("BEGIN EXCLUSIVE;");
        Brain().ListBox1DblClick();
        other.ExecSQL("ROLLBACK;");
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(links->count(), 1);
    EXPECT_EQ(links->currentRow(), 0); // not refilled
    EXPECT_EQ(Learned("SELECT c1 FROM brain"), Rows{"k1"});

    // A review that fails half-way shows what it read, and says why.
    {
        TSQLiteDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("DROP TABLE musi;");
    }
    form1_->N3Click();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].text, "データファイル「" +
                                   QString::fromStdString(dir_.file(kLearnFileName)) +
                                   "」の操作に失敗しました。\nError executing SQL \"SELECT * FROM "
                                   "musi ORDER BY c2;\" : no such table: musi.");
    EXPECT_EQ(Lines(links), QStringList{"a--b"});
}

TEST_F(Teach, TheAboutWindowShowsTheVersionAndOpensThePages) {
    Start();
    form1_->PrintHelp();
    EXPECT_EQ(shown_, QStringList{"Form4"});
    TForm4& about = windows_->Form4();
    EXPECT_EQ(Find<QLabel>(&about, "LabelVersion")->text(), "ソリネル0.2.8");
    QTest::mouseClick(Find<QPushButton>(&about, "Button1"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(&about, "Button2"), Qt::LeftButton);
    EXPECT_EQ(opened_,
              (std::vector<std::string>{"https://clinic-supplier.example/base/download.php",
                                        "https://clinic-supplier.example/base/index.php"}));
    form1_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(0);
    form2_->N5Click();
    EXPECT_EQ(shown_.last(), "Form4");
}

TEST_F(Teach, AnAddressThatIsNoWebAddressOpensNothing) {
    for (const QString base : {"file:///etc/", "javascript:alert(1)//", "example.com/", ""}) {
        Start(base);
        QTest::mouseClick(Find<QPushButton>(&windows_->Form4(), "Button2"), Qt::LeftButton);
        EXPECT_TRUE(opened_.empty()) << base.toStdString();
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_TRUE(errors_[0].text.startsWith("ウェブページのアドレス（SiteBase）"))
            << base.toStdString();
        End();
        errors_.clear();
    }
    EXPECT_TRUE(WebPages::IsWebBase("http://192.168.0.10:8080/sorinel/"));
}

TEST_F(Teach, TheNewWindowsHaveTheirControls) {
    Start();
    struct Control {
        const char* name;
        QRect geometry;
        int pixels;
        QString text;
    };
    const struct {
        QWidget* window;
        QString caption;
        QSize client;
        std::vector<Control> controls;
    } windows[] = {
        {&Form3(),
         "学習",
         {481, 467},
         {{"ListBox1", {8, 47, 457, 346}, 16, ""},
          {"Button1", {374, 409, 91, 41}, 16, "閉じる"},
          {"Button2", {248, 409, 97, 40}, 16, "WEB検索"}}},
        {&Brain(),
         "学習内容の確認",
         {502, 742},
         {{"Label1", {32, 8, 102, 16}, 16, "学習済み項目"},
          {"ListBox1", {24, 30, 457, 307}, 13, ""},
          {"Label2", {24, 365, 247, 16}, 16, "学習不要項目（傷病名不要項目)"},
          {"ListBox2", {24, 387, 457, 271}, 13, ""},
          {"Button1", {360, 677, 121, 44}, 16, "閉じる"}}},
        {&windows_->Form4(),
         "ヘルプ",
         {337, 311},
         {{"Label2", {48, 56, 229, 29}, 24, ""},
          {"Button1", {16, 112, 289, 41}, 24, "解析エンジンの更新"},
          {"Button2", {16, 168, 289, 41}, 24, "ホームページ"}}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.caption.toStdString());
        EXPECT_EQ(w.window->windowTitle(), w.caption);
        EXPECT_EQ(w.window->size(), w.client);
        for (const Control& c : w.controls) {
            QWidget* control = Find<QWidget>(w.window, c.name);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->geometry(), c.geometry) << c.name;
            EXPECT_EQ(control->font().pixelSize(), c.pixels) << c.name;
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                EXPECT_EQ(button->text(), c.text) << c.name;
            } else if (auto* label = qobject_cast<QLabel*>(control); label && !c.text.isEmpty()) {
                EXPECT_EQ(label->text(), c.text) << c.name;
            }
        }
    }
    // Tab order: the list first, then 閉じる, then WEB検索.
    const auto nextTab = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTab(DialogList()), Find<QWidget>(&Form3(), "Button1"));
    EXPECT_EQ(nextTab(Find<QWidget>(&Form3(), "Button1")), Find<QWidget>(&Form3(), "Button2"));
    QWidget* brainList = Find<QWidget>(&Brain(), "ListBox1");
    EXPECT_EQ(nextTab(brainList), Find<QWidget>(&Brain(), "ListBox2"));
    EXPECT_EQ(nextTab(nextTab(brainList)), Find<QWidget>(&Brain(), "Button1"));
}

} // namespace
