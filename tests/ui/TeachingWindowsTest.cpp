#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "common/Sjis.h"
#include "data/LearnedTables.h"
#include "data/MasterTables.h"
#include "support/Rows.h"
#include "support/ScopedEnv.h"
#include "ui/AboutWindow.h"
#include "ui/LearningDialog.h"
#include "ui/ReviewWindow.h"
#include "ui/WebLinks.h"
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
        main_->OpenFile(QString::fromStdString(Claim(kTeachClaim)));
        ASSERT_TRUE(errors_.empty());
    }

    // One patient's records after its RE line, with the modifier master holding "の疑い".
    void OpenOnePatientWithModifiers(const std::string& records) {
        {
            FileDatabase masters(dir_.file(kMasterFileName));
            masters.ExecSQL(masters::CreateMasterTable("syuusyokugo", 7));
            masters.ExecSQL("INSERT INTO syuusyokugo (c3, c7) VALUES (8002, 'の疑い');");
        }
        Start();
        main_->OpenFile(QString::fromStdString(
            Claim(("IR,1,13,1\nRE,1,1112,42204,患者Ａ,1,3450612\n" + records + "GO\n").c_str())));
    }

    // The lines a search leaves in sight.
    static QStringList VisibleLines(QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                lines << list->item(i)->text();
        return lines;
    }

    LearningDialog& Dialog() { return windows_->Learning(); }
    ReviewWindow& Review() { return windows_->Review(); }
    QListWidget* DialogList() { return Find<QListWidget>(&Dialog(), "diseaseList"); }

    // A real double-click on line `row` of a list; its handler runs queued.
    static void DoubleClickLine(QListWidget* list, int row) {
        list->setCurrentRow(row);
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    static void Key(QWidget* w, Qt::Key key) { QTest::keyClick(w, key); }

    // Waits until `count` windows have been shown modally in all.
    void WaitShown(int count) { WAIT_EQ(static_cast<int>(shown_.size()), count); }

    Rows Learned(const std::string& sql) { return RowsOf(dir_.file(kLearnFileName), sql); }
    std::string StudyKeyShown() { return Dialog().StudyKey(); }
};

TEST_F(Teach, ADoubleClickedDiseaseBacksTheDrugAndThePatientTurnsClean) {
    Open();
    DoubleClickPatient(1);
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    EXPECT_EQ(shown_.last(), "learningDialog");
    // No disease on this claim: the exemption is the only line, not chosen in advance, and
    // storing it is asked first, since it exempts the drug for every patient to come; in the
    // same box, since it is a drug, how many patients of the open file have it (backed or not).
    EXPECT_EQ(Lines(DialogList()), QStringList{"学習不要"});
    EXPECT_TRUE(DialogList()->selectedItems().isEmpty());
    EXPECT_EQ(Find<QLabel>(&Dialog(), "itemCaption")->toolTip(), "胃薬Ｂに該当する傷病名");
    confirm_ = false;
    DoubleClickLine(DialogList(), 0);
    WAIT_EQ(questions_.size(), 1);
    EXPECT_EQ(user_.over, &Dialog()); // over the dialog, not behind it
    for (const char* part : {"このレセプトには傷病名がありません。",
                             "医薬品「胃薬Ｂ」を「学習不要」", "「胃薬Ｂ」のある2人の患者"})
        EXPECT_TRUE(questions_[0].contains(part)) << questions_[0].toStdString();
    EXPECT_TRUE(Learned("SELECT * FROM musi WHERE c1 LIKE '6%'").empty());
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");

    confirm_ = true;
    DoubleClickLine(DialogList(), 0);
    WAIT_EQ(Learned("SELECT * FROM musi WHERE c1 LIKE '6%'"), Rows{"620000002IY-|胃薬Ｂ"});
    EXPECT_EQ(questions_.size(), 2);
    EXPECT_TRUE(errors_.empty());
    // The view is read again: no marker, and the main list's line is refreshed.
    EXPECT_EQ(Lines(ViewList("drugs")),
              QStringList{"胃薬Ｂ" + QString(34, ' ') + ";   1;    12点,  7回"});
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              ○");
}

// Two uncoded diseases and a suspected one: the view and the dialog tell them apart by what the
// doctor wrote, the link stores what the check knows.
TEST_F(Teach, TheViewAndTheDialogShowEveryDiseaseWhole) {
    OpenOnePatientWithModifiers("SY,8830052,4220401,1,8002\n"
                                "SY,0000999,4220401,1,,頸部挫傷\n"
                                "SY,0000999,4220401,1,,腰部挫傷の疑い\n"
                                "IY,,,620000002,1,12,7\n");
    DoubleClickPatient(0);
    EXPECT_EQ(Lines(ViewList("diseases")),
              (QStringList{"腰痛症の疑い        ;平成22年04月01日;継続",
                           "例外コード（頸部挫傷）;平成22年04月01日;継続",
                           "例外コード（腰部挫傷の疑い）;平成22年04月01日;継続"}));
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    EXPECT_EQ(Lines(DialogList()), (QStringList{"腰痛症の疑い", "例外コード（頸部挫傷）",
                                                "例外コード（腰部挫傷の疑い）", "学習不要"}));
    DoubleClickLine(DialogList(), 2);
    WAIT_EQ(Learned("SELECT * FROM brain WHERE c1 LIKE '620000002%'"),
            Rows{"620000002IY-0000999SY|胃薬Ｂ|例外コード"});
    EXPECT_TRUE(errors_.empty());
}

// A suspected disease stays in the dialog of a drug, greyed and never chosen, so that no link is
// stored that would leave the drug unbacked here; beside a test it is chosen as any other.
TEST_F(Teach, ASuspectedDiseaseIsGreyedBesideADrugAndChosenBesideATest) {
    OpenOnePatientWithModifiers("SY,8830052,4220401,1,8002\n"
                                "SI,60,1,111000111,,10,1\n"
                                "IY,21,1,620000002,1,12,7\n");
    onModal_ = [](QDialog& window) {
        window.show();
        window.activateWindow();
    };
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WAIT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Lines(DialogList()), (QStringList{"腰痛症の疑い", "学習不要"}));
    EXPECT_FALSE(DialogList()->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(DialogList()->item(0)->toolTip().startsWith("疑い病名は検査・病理・画像診断"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog()));
    WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(DialogList()));
    EXPECT_EQ(DialogList()->currentRow(), -1);
    Key(DialogList(), Qt::Key_Return);
    DialogList()->setCurrentRow(0); // as a script might: the choice is refused all the same
    Dialog().ChooseLine();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});
    Dialog().close();

    DoubleClickLine(ViewList("procedures"), 0);
    WAIT_TRUE(Dialog().isVisible());
    EXPECT_TRUE(DialogList()->item(0)->flags() & Qt::ItemIsEnabled);
    DoubleClickLine(DialogList(), 0);
    WAIT_EQ(Learned("SELECT * FROM brain"),
            Rows{"111000111SI-8830052SY|診療行為エラー111000111|腰痛症"});
    EXPECT_TRUE(errors_.empty());
}

// Each list hands its item to the dialog. Asked first: a link to the uncoded disease, and
// 学習不要 for a drug or a material; not 学習不要 for a procedure beside diseases, which is
// chosen among them.
TEST_F(Teach, EachItemListHandsItsItemToTheDialog) {
    Open();
    DoubleClickPatient(0);
    const struct {
        const char* list;
        QString label;
        int choose;
        const char* asked; // a part of the question, or nullptr for none
        std::string sql, row;
    } cases[] = {
        {"procedures", "診療行為エラー111000111に該当する傷病名", 0, nullptr,
         "SELECT * FROM brain WHERE c1 LIKE '111%'",
         "111000111SI-8830052SY|診療行為エラー111000111|腰痛症"},
        {"procedures", "診療行為エラー111000111に該当する傷病名", 2, nullptr,
         "SELECT * FROM musi WHERE c1 LIKE '111000111%'", "111000111SI-|診療行為エラー111000111"},
        {"drugs", "胃薬Ｂに該当する傷病名", 1, "「胃薬Ｂ」を「例外コード」に結び付ける",
         "SELECT * FROM brain WHERE c1 LIKE '62%'", "620000002IY-0000999SY|胃薬Ｂ|例外コード"},
        {"materials", "特定機材エラー700010000に該当する学習項目", 2,
         "「特定機材エラー700010000」のある1人の患者", "SELECT * FROM musi WHERE c1 LIKE '7%'",
         "700010000TO-|特定機材エラー700010000"},
    };
    int shown = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.choose));
        questions_.clear();
        DoubleClickLine(ViewList(c.list), 0);
        WaitShown(++shown);
        EXPECT_EQ(Find<QLabel>(&Dialog(), "itemCaption")->toolTip(), c.label);
        EXPECT_EQ(Lines(DialogList()), (QStringList{"腰痛症", "例外コード", "学習不要"}));
        DoubleClickLine(DialogList(), c.choose);
        WAIT_EQ(Learned(c.sql), Rows{c.row});
        ASSERT_EQ(questions_.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(questions_[0].contains(c.asked)) << questions_[0].toStdString();
        }
    }
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(MainList()->item(0)->text(), "1 患者Ａ              ○");
}

// The uncoded diseases come after the others; each line teaches the disease it shows, its note
// beside it. "いいえ" to the uncoded disease's question stores nothing and leaves the dialog open.
TEST_F(Teach, UncodedDiseasesComeLastAndEachLineTeachesItsOwn) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim("IR,1,13,1\nRE,1,1112,42204,患者Ａ,1,3450612\n"
                                                 "SY,0000999,4220401,1,,胃痛\n"
                                                 "SY,2749010,4220401,1\n"
                                                 "SY,8830052,4220401,1\n"
                                                 "IY,,,620000002,1,12,7\nGO\n")));
    onModal_ = [](QDialog& window) { window.show(); };
    DoubleClickPatient(0);
    const auto study = [&] {
        DoubleClickLine(ViewList("drugs"), 0);
        WAIT_TRUE(Dialog().isVisible());
    };
    study();
    EXPECT_EQ(Lines(DialogList()),
              (QStringList{"2749010", "腰痛症", "例外コード（胃痛）", "学習不要"}));
    EXPECT_EQ(DialogList()->item(0)->toolTip(), "傷病名マスターにないコードです: 2749010");
    EXPECT_EQ(DialogList()->item(2)->toolTip(), "");

    confirm_ = false;
    DoubleClickLine(DialogList(), 2);
    WAIT_EQ(questions_.size(), 1);
    EXPECT_EQ(user_.over, &Dialog());
    EXPECT_TRUE(questions_[0].contains("書かれた病名が何であっても"))
        << questions_[0].toStdString();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});

    const struct {
        int line;
        bool asked;
        std::string row;
    } choices[] = {
        {2, true, "620000002IY-0000999SY|胃薬Ｂ|例外コード"},
        {0, false, "620000002IY-2749010SY|胃薬Ｂ|2749010"},
        {1, false, "620000002IY-8830052SY|胃薬Ｂ|腰痛症"},
    };
    confirm_ = true;
    for (const auto& c : choices) {
        SCOPED_TRACE(c.line);
        if (!Dialog().isVisible())
            study();
        questions_.clear();
        DialogList()->setCurrentRow(c.line);
        Dialog().ChooseLine();
        EXPECT_FALSE(Dialog().isVisible());
        EXPECT_EQ(questions_.size(), c.asked ? 1 : 0);
        EXPECT_EQ(Learned("SELECT * FROM brain ORDER BY rowid DESC LIMIT 1"), Rows{c.row});
    }
    EXPECT_TRUE(errors_.empty());
}

// A claim whose only diseases are uncoded: the keyboard finds no line chosen, so that Enter
// links nothing.
TEST_F(Teach, TheUncodedDiseaseIsNeverChosenInAdvance) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim("IR,1,13,1\nRE,1,1112,42204,患者Ａ,1,3450612\n"
                                                 "SY,0000999,4220401,1,,胃痛\n"
                                                 "IY,,,620000002,1,12,7\nGO\n")));
    onModal_ = [](QDialog& window) {
        window.show();
        window.activateWindow();
    };
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WAIT_TRUE(Dialog().isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog()));
    WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(DialogList()));
    EXPECT_EQ(DialogList()->currentRow(), -1);
    Key(DialogList(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_TRUE(Dialog().isVisible());
    Dialog().close();
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});
}

// The question before an exemption of a claim without diseases: Enter answers "いいえ".
TEST(LearningQuestion, EnterAnswersNo) {
    bool answered = true;
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    answered = AskDefaultingToNo(nullptr, QStringLiteral("登録しますか？"));
    EXPECT_FALSE(answered);
}

// The keyboard goes where the work is: the main list when a file opens, the first unbacked
// item when the view opens on a "病名もれ" patient, so Enter, Enter teaches.
TEST_F(Teach, EnterReachesTheFirstUnbackedItemFromTheStart) {
    Open();
    EXPECT_EQ(main_->focusWidget(), MainList());
    const struct {
        int patient;
        const char* focused;
    } cases[] = {{0, "procedures"}, {1, "drugs"}};
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        MainList()->setCurrentRow(c.patient);
        Key(MainList(), Qt::Key_Return);
        WaitShown(++shown);
        ASSERT_EQ(shown_.last(), "claimView");
        ASSERT_NE(view_->focusWidget(), nullptr);
        EXPECT_EQ(view_->focusWidget()->objectName(), c.focused);
        Key(view_->focusWidget(), Qt::Key_Return);
        WaitShown(++shown);
        EXPECT_EQ(shown_.last(), "learningDialog");
    }
    EXPECT_EQ(StudyKeyShown(), "620000002IY-");
}

// A disease code the master lacks shows as the code, as always; the dialog says what it is.
TEST_F(Teach, TheDialogSaysWhichDiseasesTheMasterLacks) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim("IR,1,13,1\nRE,1,1112,42204,患者Ａ,1,3450612\n"
                                                 "SY,2749010,4220401,1\n"
                                                 "SY,8830052,4220401,1\n"
                                                 "SY,0000999,4220401,1\n"
                                                 "IY,,,620000002,1,12,7\nGO\n")));
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    EXPECT_EQ(Lines(DialogList()), (QStringList{"2749010", "腰痛症", "例外コード", "学習不要"}));
    const QString note = Find<QLabel>(&Dialog(), "noteLabel")->text();
    EXPECT_TRUE(note.startsWith("「2749010」は傷病名マスターにないコードです"))
        << note.toStdString();
    EXPECT_FALSE(note.contains("0000999"));
    EXPECT_EQ(DialogList()->item(0)->toolTip(), "傷病名マスターにないコードです: 2749010");
    EXPECT_EQ(DialogList()->item(1)->toolTip(), "");
    // The link is stored as it always was, under the code.
    DoubleClickLine(DialogList(), 0);
    WAIT_EQ(Learned("SELECT * FROM brain WHERE c1 LIKE '620000002%'"),
            Rows{"620000002IY-2749010SY|胃薬Ｂ|2749010"});

    // A claim whose diseases the master has: no note.
    main_->OpenFile(QString::fromStdString(Claim(kTeachClaim)));
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(4);
    EXPECT_EQ(Find<QLabel>(&Dialog(), "noteLabel")->text(), "");
}

// The clerk's most frequent action: a link taught on one patient backs that drug with that
// disease on every claim of every open file at once, lines, counts and filters following. The
// export and the report read afresh and leave the list as it stands.
TEST_F(Teach, ALinkTaughtOnOnePatientBacksEveryPatientOfEveryOpenFile) {
    Start();
    const QString shaho = QString::fromStdString(Claim("IR,1,13,1,1234567,,テスト医院\n"
                                                       "RE,1,1112,42204,患者Ａ,1,3450612,,,,,,,1\n"
                                                       "SY,8830052,4220401,1\n"
                                                       "IY,,,620000002,1,12,7\n"
                                                       "RE,1,1112,42204,患者Ｂ,1,3450612,,,,,,,2\n"
                                                       "SY,8830052,4220401,1\n"
                                                       "IY,,,620000002,1,12,7\n"
                                                       "RE,1,1112,42204,患者Ｃ,1,3450612,,,,,,,3\n"
                                                       "IY,,,620000002,1,12,7\n"));
    const QString kokuho = QString::fromStdString(
        dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                            "RE,1,1112,42204,患者Ｄ,1,3450612,,,,,,,4\n"
                                            "SY,8830052,4220401,1\n"
                                            "IY,,,620000002,1,12,7\n")));
    user_.chooseClaimFiles = [&] { return QStringList{shaho, kokuho}; };
    main_->OpenClaimFile();
    QTabWidget* tabs = Find<QTabWidget>(main_, "fileTabs");
    ASSERT_EQ(tabs->currentIndex(), 1);
    Find<QCheckBox>(tabs->currentWidget(), "unbackedOnlyBox")->setChecked(true);
    ASSERT_FALSE(MainList()->isRowHidden(0));
    const auto counts = [&](int tab) {
        tabs->setCurrentIndex(tab);
        return main_->findChild<QLabel*>("countLabel")->text();
    };
    ASSERT_EQ(counts(0), "○ 0人　病名もれ 3人");

    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    ASSERT_EQ(Lines(DialogList()), (QStringList{"腰痛症", "学習不要"}));
    DoubleClickLine(DialogList(), 0);
    WAIT_EQ(Learned("SELECT c1 FROM brain WHERE c1 LIKE '620000002%'"),
            Rows{"620000002IY-8830052SY"});
    ASSERT_TRUE(errors_.empty());
    EXPECT_EQ(Lines(MainList()), (QStringList{"1 患者Ａ              ○", "2 患者Ｂ              ○",
                                              "3 患者Ｃ              病名もれ"}));
    EXPECT_EQ(ViewList("drugs")->currentRow(), -1); // the view, read again: no marker
    EXPECT_EQ(counts(0), "○ 2人　病名もれ 1人");
    EXPECT_EQ(counts(1), "○ 1人　病名もれ 0人");
    EXPECT_EQ(MainList()->item(0)->text(), "4 患者Ｄ              ○");
    EXPECT_TRUE(MainList()->isRowHidden(0)); // nothing left to work on in that file

    // Taught elsewhere: the export and the report say so, the list is not touched by them.
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO musi VALUES ('620000002IY-', 'x');");
    }
    tabs->setCurrentIndex(0);
    saveAs_ = QString::fromStdString(dir_.file("result.csv"));
    Find<QAction>(main_, "exportAction")->trigger();
    user_.choosePdfFile = [&](const QString&) {
        return QString::fromStdString(dir_.file("report.pdf"));
    };
    Find<QAction>(main_, "reportPdfAction")->trigger();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(MainList()->item(2)->text(), "3 患者Ｃ              病名もれ");
    EXPECT_EQ(counts(0), "○ 2人　病名もれ 1人");
}

TEST_F(Teach, CloseRefreshesTheViewAndTheCloseBoxDoesNot) {
    Open();
    onModal_ = [](QDialog& window) { window.show(); };
    DoubleClickPatient(1);
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    ASSERT_TRUE(Dialog().isVisible());
    ViewList("basicInfo")->clear();
    QTest::mouseClick(Find<QPushButton>(&Dialog(), "closeButton"), Qt::LeftButton);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(ViewList("basicInfo")->count(), 6); // read again

    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(3);
    ViewList("basicInfo")->clear();
    Dialog().close(); // the close box
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(ViewList("basicInfo")->count(), 0);
    EXPECT_TRUE(Learned("SELECT * FROM musi WHERE c1 LIKE '6%'").empty());
}

TEST_F(Teach, ALockedFileStoresNothingAndTheSecondChoiceWritesTheRow) {
    Open();
    onModal_ = [](QDialog& window) { window.show(); };
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    ViewList("basicInfo")->clear();
    {
        FileDatabase other(dir_.file(kLearnFileName));
        other.ExecSQL("BEGIN EXCLUSIVE;"); // another program holds data.dll
        DialogList()->setCurrentRow(0);
        Dialog().ChooseLine();
        other.ExecSQL("ROLLBACK;");
    }
    ASSERT_EQ(errors_.size(), 1u);
    // In use, and to try again: the file itself is sound.
    EXPECT_TRUE(errors_[0].text.contains("は他のプログラムが使用中のため"))
        << errors_[0].text.toStdString();
    EXPECT_TRUE(errors_[0].text.contains("database is locked")) << errors_[0].text.toStdString();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(ViewList("basicInfo")->count(), 0); // not refreshed
    EXPECT_TRUE(Learned("SELECT * FROM brain WHERE c1 LIKE '62%'").empty());

    Dialog().ChooseLine(); // the same line, chosen again
    EXPECT_EQ(Learned("SELECT * FROM brain WHERE c1 LIKE '62%'"),
              Rows{"620000002IY-8830052SY|胃薬Ｂ|腰痛症"});
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(Teach, EnterActsAsTheDoubleClickFromTheMainListToTheDialog) {
    Open();
    MainList()->setCurrentRow(1);
    Key(MainList(), Qt::Key_Return);
    WaitShown(1);
    EXPECT_EQ(shown_.last(), "claimView");
    ViewList("drugs")->setCurrentRow(0);
    Key(ViewList("drugs"), Qt::Key_Enter);
    WaitShown(2);
    EXPECT_EQ(shown_.last(), "learningDialog");
    DialogList()->setCurrentRow(0);
    Key(DialogList(), Qt::Key_Return);
    WAIT_EQ(Learned("SELECT c1 FROM musi WHERE c1 LIKE '6%'"), Rows{"620000002IY-"});
    // Enter without a chosen line does nothing.
    DialogList()->setCurrentRow(-1);
    Key(DialogList(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(Learned("SELECT c1 FROM musi WHERE c1 LIKE '6%'").size(), 1u);
}

// The desktop's opener of addresses started for a web page: when there is no browser to hand
// the address to, the clerk is told so instead of nothing happening.
TEST(BrowserOpener, SaysWhenNoBrowserCanOpenThePage) {
    TempDir dir;
    const auto script = [&](const std::string& name, int status) {
        const std::string path =
            dir.write(name, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return QString::fromStdString(path);
    };
    const struct {
        const char* what;
        QString command;
        bool said;
    } cases[] = {
        {"a browser opened it", script("opens", 0), false},
        {"no browser found (xdg-open's 3)", script("finds-none", 3), true},
        {"no opener at all", QString::fromStdString(dir.file("missing")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList said;
        bool ended = false;
        WebPages::Opener open =
            WebPages::BrowserOpener(c.command, [&](const QString& text) { said << text; });
        open("https://clinic-supplier.example/base/index.php");
        // Whatever the outcome, the process is gone within the wait.
        ended = QTest::qWaitFor([&] { return !said.isEmpty(); }, c.said ? 5000 : 500);
        EXPECT_EQ(ended, c.said);
        if (c.said) {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].startsWith("ウェブブラウザーを開けませんでした。"));
            EXPECT_TRUE(said[0].endsWith("https://clinic-supplier.example/base/index.php"));
        }
    }
}

TEST_F(Teach, TheWebSearchOpensTheSearchPageAndKeepsItsCaption) {
    Open();
    DoubleClickPatient(0);
    DoubleClickLine(ViewList("drugs"), 0);
    WaitShown(2);
    EXPECT_EQ(Dialog().windowTitle(), "学習");
    QTest::mouseClick(Find<QPushButton>(&Dialog(), "webSearchButton"), Qt::LeftButton);
    EXPECT_EQ(opened_, std::vector<std::string>{"https://clinic-supplier.example/base/"
                                                "drug.php?dragname=%B0%DF%CC%F4%A3%C2"});
    EXPECT_EQ(Dialog().windowTitle(), "胃薬Ｂ　");
    DoubleClickLine(ViewList("materials"), 0); // another item: the caption stays
    WaitShown(3);
    EXPECT_EQ(Dialog().windowTitle(), "胃薬Ｂ　");
}

TEST_F(Teach, ReviewListsAndDeletesFromBothWindows) {
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("DELETE FROM musi;");
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k2', '胃薬Ｂ', "
                      "'胃炎'), ('k1', '鎮痛薬Ａ', '腰痛症');");
        learn.ExecSQL("INSERT INTO musi VALUES ('1SI-', '初診料'), ('2SI-', '初診料'), "
                      "('3SI-', '再診料');");
    }
    Start();
    main_->ShowReview();
    ASSERT_EQ(shown_, QStringList{"reviewWindow"});
    QListWidget* links = Find<QListWidget>(&Review(), "linkList");
    QListWidget* exemptions = Find<QListWidget>(&Review(), "exemptionList");
    EXPECT_EQ(Lines(links), (QStringList{"胃薬Ｂ--胃炎", "鎮痛薬Ａ--腰痛症", "鎮痛薬Ａ--腰痛症"}));
    EXPECT_EQ(Lines(exemptions), (QStringList{"再診料", "初診料", "初診料"}));

    // Enter never deletes; Delete does, and takes every row of the key.
    links->setCurrentRow(2);
    Key(links, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(links->count(), 3);
    Key(links, Qt::Key_Delete);
    WAIT_EQ(Lines(links), QStringList{"胃薬Ｂ--胃炎"});
    EXPECT_EQ(Learned("SELECT c1 FROM brain"), Rows{"k2"});
    EXPECT_EQ(links->currentRow(), -1);

    // From the view's menu as well; an exemption line goes by its name.
    main_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(0);
    view_->ShowReview();
    EXPECT_EQ(shown_.last(), "reviewWindow");
    DoubleClickLine(exemptions, 1);
    WAIT_EQ(Lines(exemptions), QStringList{"再診料"});
    EXPECT_TRUE(errors_.empty());
}

// Ctrl+Z undoes the last deletion wherever the focus is, the search field included; with no
// deletion left, the field undoes its own typing.
TEST_F(Teach, CtrlZInTheReviewsSearchFieldUndoesTheDeletion) {
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k2', '胃薬Ｂ', "
                      "'胃炎');");
    }
    Start();
    main_->ShowReview();
    Review().show();
    Review().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Review()));
    QListWidget* links = Find<QListWidget>(&Review(), "linkList");
    QLineEdit* search = Find<QLineEdit>(&Review(), "searchField");
    links->setFocus();
    links->setCurrentRow(0);
    Key(links, Qt::Key_Delete);
    WAIT_EQ(Lines(links), QStringList{"鎮痛薬Ａ--腰痛症"});
    search->setFocus();
    QTest::keyClicks(search, "x");
    ASSERT_EQ(search->text(), "x");
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    WAIT_EQ(Learned("SELECT c1 FROM brain ORDER BY c1"), (Rows{"k1", "k2"}));
    EXPECT_EQ(search->text(), "x"); // the typing stays
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"2"});
    Review().hide();
    EXPECT_TRUE(errors_.empty());
}

// The review's search compares as the main window's does, and Escape empties it before it
// closes the window.
TEST_F(Teach, TheReviewsSearchEvensOutWidthsAndEscapeEmptiesItFirst) {
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', 'ロキソニン錠６０ｍｇ', '腰痛症'), "
                      "('k2', 'ＰＬ配合顆粒', '感冒');");
        learn.ExecSQL("INSERT INTO musi VALUES ('1SI-', 'ＣＲＰ'), ('2SI-', 'ＴＰ');");
    }
    Start();
    main_->ShowReview();
    Review().show();
    Review().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Review()));
    QListWidget* links = Find<QListWidget>(&Review(), "linkList");
    QListWidget* exemptions = Find<QListWidget>(&Review(), "exemptionList");
    QLineEdit* search = Find<QLineEdit>(&Review(), "searchField");
    const struct {
        const char* text;
        QStringList links, exemptions;
    } searches[] = {
        {"ﾛｷｿ", {"ロキソニン錠６０ｍｇ--腰痛症"}, {}},
        {"ろきそにん錠60MG", {"ロキソニン錠６０ｍｇ--腰痛症"}, {}},
        {"pl", {"ＰＬ配合顆粒--感冒"}, {}},
        {"crp", {}, {"ＣＲＰ"}},
        {"TP", {}, {"ＴＰ"}},
        {"ｔｐ", {}, {"ＴＰ"}},
        {"ﾛｷﾞ", {}, {}},
    };
    for (const auto& c : searches) {
        search->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(VisibleLines(links), c.links) << c.text;
        EXPECT_EQ(VisibleLines(exemptions), c.exemptions) << c.text;
    }
    for (QWidget* focused : {static_cast<QWidget*>(search), static_cast<QWidget*>(links)}) {
        SCOPED_TRACE(focused->objectName().toStdString());
        search->setText("crp");
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_EQ(search->text(), "");
        EXPECT_EQ(VisibleLines(links).size(), 2);
        EXPECT_TRUE(Review().isVisible());
    }
    QTest::keyClick(links, Qt::Key_Escape);
    EXPECT_FALSE(Review().isVisible());
    EXPECT_TRUE(errors_.empty());
}

// What the review deletes no longer backs anything on show: when it closes, every patient of
// the main list is checked again, the counts follow, and the view shows its patient afresh.
// The clerk's own exemptions first, each group folded under its heading; the search keeps the
// lines holding the text in both lists; every deletion is undone in turn, group note included.
TEST_F(Teach, TheReviewGroupsSearchesAndUndoes) {
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', '鎮痛薬Ａ', '腰痛症'), ('k2', '胃薬Ｂ', "
                      "'胃炎'), ('k1', '鎮痛薬Ａ', '腰痛症');");
        learn.ExecSQL("INSERT INTO musi VALUES ('2SI-', '再診料'), ('3SI-', '処方料');");
        learn.ExecSQL(learned::kGroupTable.CreateInFile());
        learn.ExecSQL("INSERT INTO musi_group VALUES ('2SI-', '再診料', 'basic-fees'), "
                      "('3SI-', '処方料', 'common-fees');");
    }
    Start();
    main_->ShowReview();
    QListWidget* links = Find<QListWidget>(&Review(), "linkList");
    QListWidget* exemptions = Find<QListWidget>(&Review(), "exemptionList");
    QLineEdit* search = Find<QLineEdit>(&Review(), "searchField");
    QPushButton* undo = Find<QPushButton>(&Review(), "undoButton");
    EXPECT_EQ(Lines(exemptions), (QStringList{"初診料", "▶ 基本診療料（1件）", "  再診料",
                                              "▶ 病名不要の算定料（1件）", "  処方料"}));
    EXPECT_EQ(VisibleLines(exemptions),
              (QStringList{"初診料", "▶ 基本診療料（1件）", "▶ 病名不要の算定料（1件）"}));
    EXPECT_FALSE(undo->isEnabled());

    // A heading opens and folds; it deletes nothing.
    DoubleClickLine(exemptions, 1);
    WAIT_EQ(VisibleLines(exemptions), (QStringList{"初診料", "▼ 基本診療料（1件）", "  再診料",
                                                   "▶ 病名不要の算定料（1件）"}));
    Key(exemptions, Qt::Key_Return);
    EXPECT_EQ(VisibleLines(exemptions).size(), 3);
    Key(exemptions, Qt::Key_Delete);
    QTest::qWait(20);
    EXPECT_EQ(VisibleLines(exemptions).size(), 3);
    EXPECT_EQ(Learned("SELECT count(*) FROM musi"), Rows{"3"});

    // The search: both lists, folded groups' lines too, headings only over a match.
    const struct {
        const char* text;
        QStringList links, exemptions;
    } searches[] = {
        {"診", {}, {"初診料", "▶ 基本診療料（1件）", "  再診料"}},
        {"胃", {"胃薬Ｂ--胃炎"}, {}},
        {"腰痛", {"鎮痛薬Ａ--腰痛症", "鎮痛薬Ａ--腰痛症"}, {}},
        {"処方", {}, {"▶ 病名不要の算定料（1件）", "  処方料"}},
        {"",
         {"胃薬Ｂ--胃炎", "鎮痛薬Ａ--腰痛症", "鎮痛薬Ａ--腰痛症"},
         {"初診料", "▶ 基本診療料（1件）", "▶ 病名不要の算定料（1件）"}},
    };
    for (const auto& c : searches) {
        search->setText(QString::fromUtf8(c.text)); // as typed: the text changes
        EXPECT_EQ(VisibleLines(links), c.links) << c.text;
        EXPECT_EQ(VisibleLines(exemptions), c.exemptions) << c.text;
    }

    // Two deletions, then two undos, the last first.
    links->setCurrentRow(1);
    Key(links, Qt::Key_Delete);
    WAIT_EQ(Lines(links), QStringList{"胃薬Ｂ--胃炎"});
    search->setText("再");
    DoubleClickLine(exemptions, 2);
    WAIT_EQ(Learned("SELECT c2 FROM musi ORDER BY c1"), (Rows{"初診料", "処方料"}));
    EXPECT_EQ(Learned("SELECT c3 FROM musi_group"), Rows{"common-fees"});
    EXPECT_TRUE(undo->isEnabled());
    search->clear();
    EXPECT_EQ(VisibleLines(exemptions), (QStringList{"初診料", "▶ 病名不要の算定料（1件）"}));

    undo->click();
    EXPECT_EQ(Learned("SELECT c1, c2, c3 FROM musi_group ORDER BY c1"),
              (Rows{"2SI-|再診料|basic-fees", "3SI-|処方料|common-fees"}));
    EXPECT_EQ(Learned("SELECT c1 FROM musi ORDER BY c1"), (Rows{"111000110SI-", "2SI-", "3SI-"}));
    EXPECT_EQ(VisibleLines(exemptions),
              (QStringList{"初診料", "▶ 基本診療料（1件）", "▶ 病名不要の算定料（1件）"}));
    Review().Undo();
    EXPECT_EQ(Learned("SELECT c1, c2, c3 FROM brain ORDER BY c1"),
              (Rows{"k1|鎮痛薬Ａ|腰痛症", "k1|鎮痛薬Ａ|腰痛症", "k2|胃薬Ｂ|胃炎"}));
    EXPECT_FALSE(undo->isEnabled());
    Review().Undo(); // nothing left: nothing happens
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"3"});
    EXPECT_TRUE(errors_.empty());
    // Ctrl+Z is the undo's key.
    const QList<QShortcut*> keys = Review().findChildren<QShortcut*>();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0]->key(), QKeySequence(QKeySequence::Undo));

    // A new showing starts without anything to undo.
    main_->ShowReview();
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(Teach, AReviewThatDeletedChecksWhatIsOnShowAgain) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim()));
    ASSERT_EQ(MainList()->item(0)->text(), "00123 山田　太郎          ○");
    ASSERT_EQ(Find<QLabel>(main_, "countLabel")->text(), "○ 2人　病名もれ 1人");
    onModal_ = [&](QDialog& window) {
        if (window.objectName() == "claimView") {
            view_->ShowReview(); // from the view's menu, while the view is up
        } else if (window.objectName() == "reviewWindow") {
            QListWidget* exemptions = Find<QListWidget>(&Review(), "exemptionList");
            ASSERT_EQ(Lines(exemptions), QStringList{"初診料"});
            exemptions->setCurrentRow(0);
            Review().DeleteChosenExemption();
        }
    };
    MainList()->setCurrentRow(0);
    main_->ShowPatient();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(shown_, (QStringList{"claimView", "reviewWindow"}));
    EXPECT_EQ(MainList()->item(0)->text(), "00123 山田　太郎          病名もれ");
    EXPECT_EQ(Find<QLabel>(main_, "countLabel")->text(), "○ 1人　病名もれ 2人");
    EXPECT_EQ(Lines(ViewList("procedures")),
              QStringList{"初診料" + QString(34, ' ') + "; 270点, 1回,病名漏れ"});
    EXPECT_EQ(MainList()->currentRow(), 0);
}

TEST_F(Teach, AFailingDeletionDeletesAndRefillsNothing) {
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO brain VALUES ('k1', 'a', 'b');");
    }
    Start();
    main_->ShowReview();
    QListWidget* links = Find<QListWidget>(&Review(), "linkList");
    ASSERT_EQ(links->count(), 1);
    links->setCurrentRow(0);
    {
        FileDatabase other(dir_.file(kLearnFileName));
        other.ExecSQL("BEGIN EXCLUSIVE;");
        Review().DeleteChosenLink();
        other.ExecSQL("ROLLBACK;");
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(links->count(), 1);
    EXPECT_EQ(links->currentRow(), 0); // not refilled
    EXPECT_EQ(Learned("SELECT c1 FROM brain"), Rows{"k1"});

    // A review that fails half-way shows what it read, and says why.
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("DROP TABLE musi;");
    }
    main_->ShowReview();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].text, "データファイル「" +
                                   QString::fromStdString(dir_.file(kLearnFileName)) +
                                   "」の操作に失敗しました。\nError executing SQL \"SELECT * FROM "
                                   "musi ORDER BY c2;\" : no such table: musi.");
    EXPECT_EQ(Lines(links), QStringList{"a--b"});
}

TEST_F(Teach, TheAboutWindowShowsTheVersionAndOpensThePages) {
    Start();
    main_->ShowAbout();
    EXPECT_EQ(shown_, QStringList{"aboutWindow"});
    AboutWindow& about = windows_->About();
    EXPECT_EQ(Find<QLabel>(&about, "versionLabel")->text(), Caption());
    QTest::mouseClick(Find<QPushButton>(&about, "downloadButton"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(&about, "homeButton"), Qt::LeftButton);
    EXPECT_EQ(opened_,
              (std::vector<std::string>{"https://clinic-supplier.example/base/download.php",
                                        "https://clinic-supplier.example/base/index.php"}));
    main_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(0);
    view_->ShowAbout();
    EXPECT_EQ(shown_.last(), "aboutWindow");
}

// Until the clinic sets its supplier's address, the buttons that would open the placeholder are
// off and say where to set it; a set address turns them on.
// SiteBase is read from the settings file by the reader that reads the server's line there.
TEST(WebPagesSetting, SiteBaseComesFromTheSettingsFile) {
    TempDir home;
    const ScopedEnv settings("XDG_CONFIG_HOME", home.path().string());
    std::filesystem::create_directories(home.path() / "sorinel");
    EXPECT_EQ(WebPages::FromSettings(), WebPages::DefaultSiteBase()); // no file
    home.write("sorinel/sorinel.conf", "[General]\nServer=postgresql://a,b/sorinel\n"
                                       "SiteBase=\"https://clinic-supplier.example/base/\"\n");
    EXPECT_EQ(WebPages::FromSettings(), "https://clinic-supplier.example/base/");
}

TEST_F(Teach, PageButtonsWaitForTheSiteBase) {
    for (const bool placeholder : {true, false}) {
        Start(placeholder ? WebPages::DefaultSiteBase() : "https://clinic-supplier.example/");
        const std::pair<QWidget*, const char*> buttons[] = {{&windows_->About(), "downloadButton"},
                                                            {&windows_->About(), "homeButton"},
                                                            {&Dialog(), "webSearchButton"}};
        for (const auto& [window, name] : buttons) {
            QPushButton* button = Find<QPushButton>(window, name);
            EXPECT_EQ(button->isEnabled(), !placeholder) << name;
            EXPECT_EQ(button->toolTip().contains("SiteBase"), placeholder) << name;
            EXPECT_EQ(button->toolTip().contains("~/.config/sorinel/sorinel.conf"), placeholder);
        }
        // A click on a button that is off opens nothing.
        QTest::mouseClick(Find<QPushButton>(&windows_->About(), "homeButton"), Qt::LeftButton);
        EXPECT_EQ(opened_.size(), placeholder ? 0u : 1u);
        EXPECT_TRUE(errors_.empty());
        End();
        opened_.clear();
    }
}

TEST_F(Teach, AnAddressThatIsNoWebAddressOpensNothing) {
    for (const QString base : {"file:///etc/", "javascript:alert(1)//", "example.com/", ""}) {
        Start(base);
        QTest::mouseClick(Find<QPushButton>(&windows_->About(), "homeButton"), Qt::LeftButton);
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
        {&Dialog(),
         "学習",
         {481, 467},
         {{"diseaseList", {8, 47, 457, 346}, 16, ""},
          {"closeButton", {374, 409, 91, 41}, 16, "閉じる"},
          {"webSearchButton", {248, 409, 97, 40}, 16, "WEB検索"}}},
        {&Review(),
         "学習内容の確認",
         {502, 742},
         {{"linksCaption", {32, 8, 102, 16}, 16, "学習済み項目"},
          {"linkList", {24, 30, 457, 307}, 13, ""},
          {"exemptionsCaption", {24, 365, 247, 16}, 16, "学習不要項目（傷病名不要項目）"},
          {"exemptionList", {24, 387, 457, 271}, 13, ""},
          {"searchField", {250, 3, 231, 24}, 13, ""},
          {"undoButton", {224, 677, 121, 44}, 16, "元に戻す"},
          {"closeButton", {360, 677, 121, 44}, 16, "閉じる"}}},
        {&windows_->About(),
         "ヘルプ",
         {337, 311},
         {{"noticeLabel", {48, 56, 229, 29}, 24, ""},
          {"downloadButton", {16, 112, 289, 41}, 24, "解析エンジンの更新"},
          {"homeButton", {16, 168, 289, 41}, 24, "ホームページ"}}},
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
    EXPECT_EQ(nextTab(DialogList()), Find<QWidget>(&Dialog(), "closeButton"));
    EXPECT_EQ(nextTab(Find<QWidget>(&Dialog(), "closeButton")),
              Find<QWidget>(&Dialog(), "webSearchButton"));
    QWidget* brainList = Find<QWidget>(&Review(), "linkList");
    EXPECT_EQ(nextTab(brainList), Find<QWidget>(&Review(), "exemptionList"));
    EXPECT_EQ(nextTab(nextTab(brainList)), Find<QWidget>(&Review(), "closeButton"));
}

} // namespace
