#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "check/ClaimLines.h"
#include "common/Sjis.h"
#include "data/DataPlace.h"
#include "data/DataSetup.h"
#include "learning/Teaching.h"
#include "paper/Fonts.h"
#include "support/PdfText.h"
#include "support/ProcedureRows.h"
#include "support/Rows.h"
#include "support/ScopedEnv.h"
#include "ui/AboutWindow.h"
#include "ui/AutoLearningWindow.h"
#include "ui/ErrorBoxes.h"
#include "ui/LearningDialog.h"
#include "ui/ReviewWindow.h"
#include "ui/WindowsFixture.h"

namespace {

using Windows = WindowsFixture;

TEST_F(Windows, StartsWithItsControlsAndNoFile) {
    Start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(main_->windowTitle(), Caption());
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), "ソリネル");
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), "");
    EXPECT_EQ(MainList()->count(), 0);
    EXPECT_EQ(view_->windowTitle(), "個別表示");
    for (QWidget* window : {static_cast<QWidget*>(main_), static_cast<QWidget*>(view_)})
        for (const char* name : {"reviewAction", "aboutAction"})
            EXPECT_TRUE(Find<QAction>(window, name)->isEnabled()) << name;
    for (const char* name : {"autoLearningAction", "monthItemsAction"})
        EXPECT_TRUE(Find<QAction>(main_, name)->isEnabled()) << name;
    EXPECT_EQ(Find<QAction>(main_, "monthItemsAction")->text(), "まとめて学習");
}

TEST_F(Windows, OpenShowsCaptionSummaryAndEveryVerdictLine) {
    Start();
    chosen_ = QString::fromStdString(Claim());
    main_->OpenClaimFile();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(main_->windowTitle(), Caption() + "テスト医院");
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), "12行3人分");
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), chosen_);
    EXPECT_EQ(Lines(MainList()),
              (QStringList{"00123 山田　太郎          ○", "9 鈴木                病名もれ",
                           " 一二三四五六七八九十○"}));
}

TEST_F(Windows, CancelledDialogChangesNothingAndTheLabelOpensTheDialogToo) {
    Start();
    chosen_ = QString::fromStdString(Claim());
    main_->OpenClaimFile();
    chosen_.clear();
    QLabel* label1 = Find<QLabel>(main_, "pathLabel");
    QTest::mouseClick(label1, Qt::LeftButton);
    EXPECT_EQ(dialogs_, 2);
    EXPECT_EQ(MainList()->count(), 3);
    EXPECT_EQ(main_->windowTitle(), Caption() + "テスト医院");
}

TEST_F(Windows, DoubleClickShowsTheClaimWithMarkersAndSelection) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(1);
    EXPECT_EQ(modals_, 1);
    EXPECT_EQ(Lines(ViewList("basicInfo")).first(), "　　診療日: 平成22年04月00日");
    EXPECT_EQ(Lines(ViewList("basicInfo")).at(2), "　　　氏名: 鈴木");
    EXPECT_EQ(ViewList("diseases")->count(), 0);
    EXPECT_EQ(Lines(ViewList("procedures")),
              QStringList{"初診料" + QString(34, ' ') + "; 270点, 1回"});
    EXPECT_EQ(ViewList("procedures")->currentRow(), -1);
    EXPECT_EQ(Lines(ViewList("drugs")),
              (QStringList{"鎮痛薬Ａ" + QString(32, ' ') + ";   2;     .点,  .回,病名漏れ",
                           "胃薬Ｂ" + QString(34, ' ') + ";   2;     .点,  .回,病名漏れ"}));
    EXPECT_EQ(ViewList("drugs")->currentRow(), 0); // the first unbacked line only
    EXPECT_EQ(ViewList("materials")->count(), 0);
}

TEST_F(Windows, PreviousOnTheFirstAndNextOnTheLastStayThere) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(0);
    struct Step {
        const char* button;
        int row;
        QString name;
    };
    const Step steps[] = {{"priorButton", 0, "　　　氏名: 山田　太郎"},
                          {"nextButton", 1, "　　　氏名: 鈴木"},
                          {"nextButton", 2, "　　　氏名: 一二三四五六七八九十壱"},
                          {"nextButton", 2, "　　　氏名: 一二三四五六七八九十壱"}};
    for (const Step& s : steps) {
        ViewList("basicInfo")->clear(); // proves the view is read again
        QTest::mouseClick(Find<QPushButton>(view_, s.button), Qt::LeftButton);
        EXPECT_EQ(MainList()->currentRow(), s.row) << s.button;
        EXPECT_EQ(Lines(ViewList("basicInfo")).at(2), s.name) << s.button;
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Windows, VerdictLineIsRefreshedWhenTheDataChangedUnderneath) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim()));
    ASSERT_TRUE(MainList()->item(1)->text().endsWith("病名もれ"));
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        for (const char* key : {"620000001IY-", "620000002IY-"})
            learn.ExecSQL("INSERT INTO musi VALUES (?, 'x');", {SqlParam::Text(key)});
    }
    DoubleClickPatient(1);
    EXPECT_EQ(MainList()->item(1)->text(), "9 鈴木                ○");
    EXPECT_EQ(ViewList("drugs")->currentRow(), -1);
}

QString CountText(QWidget* main) { return main->findChild<QLabel*>("countLabel")->text(); }

TEST_F(Windows, FailingStatementIsShownAndTheLinesBeforeItStay) {
    {
        FileDatabase indication(dir_.file(kIndicationFileName));
        indication.ExecSQL("DROP TABLE spine;");
        indication.ExecSQL("CREATE TABLE spine (IyakuhinCode INTEGER, other TEXT);");
    }
    Start();
    main_->OpenFile(QString::fromStdString(
        Claim("IR\nRE,,,42204,A,,,,,,,,,1\nRE,,,42204,B,,,,,,,,,2\nIY,,,620000002\n"
              "RE,,,42204,C\nGO\n")));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].title, "ソリネル");
    // A sentence in Japanese naming the file, then the access layer's own words.
    EXPECT_EQ(errors_[0].text, "データファイル「" +
                                   QString::fromStdString(dir_.file(kIndicationFileName)) +
                                   "」の操作に失敗しました。\nError executing SQL \"SELECT kounou "
                                   "FROM spine WHERE IyakuhinCode = ? LIMIT 1;\" : no such column: "
                                   "kounou.");
    EXPECT_EQ(Lines(MainList()), (QStringList{"1 A                   ○", " "}));
    EXPECT_EQ(CountText(main_), "○ 1人　病名もれ 0人");
}

// An empty data folder: the window says what to do instead of a list of errors, creates no
// empty file, and an import from its menu sets the folder up so that a check works at once.
TEST_F(Windows, FirstStartSaysWhatToDoAndAnImportSetsTheFolderUp) {
    for (const char* name :
         {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName})
        std::filesystem::remove(dir_.path() / name);
    Start();
    WAIT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith("データファイルがまだありません（データの場所: " +
                                       QString::fromStdString(dir_.path().string()) + "）。"))
        << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains("「マスターの取り込み…」"));
    EXPECT_TRUE(notices_[0].contains("グループでまとめて学習不要にするかをお尋ねします"))
        << notices_[0].toStdString();
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

    main_->OpenFile(QString::fromStdString(Claim()));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, "データファイル「" +
                                   QString::fromStdString(dir_.file(kLearnFileName)) +
                                   "」は使えません。起動時に開けなかったか、このプログラムのデータ"
                                   "ファイルではありません。メニュー「データ」の「マスターの取り込"
                                   "み…」で用意してください.");

    // 初診料 in a procedure master file, chosen in the import's dialog.
    const std::string master =
        dir_.write("s.csv", Utf8ToSjis("\"0\",\"S\",\"111000110\",\"3\",\"初診料\",\"x\"\r\n"));
    user_.chooseMasterFiles = [&] { return QStringList{QString::fromStdString(master)}; };
    notices_.clear();
    QTest::mouseClick(Find<QWidget>(main_, "client"), Qt::LeftButton); // nothing happens
    Find<QAction>(main_, "importMastersAction")->trigger();
    ASSERT_EQ(notices_.size(), 1) << (errors_.size() > 1 ? errors_[1].text.toStdString() : "");
    EXPECT_EQ(notices_[0], "マスターを取り込みました。\n診療行為（sinryoukoui）: 取り込み前 0 件、"
                           "追加 1、更新 0、削除 0、取り込み後 1 件");
    for (const char* name :
         {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName})
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / name)) << name;
    main_->OpenFile(QString::fromStdString(Claim()));
    EXPECT_EQ(errors_.size(), 1u) << errors_.back().text.toStdString();
    EXPECT_EQ(MainList()->count(), 3);
}

TEST_F(Windows, ARefusedImportSaysWhyAndWritesNothing) {
    Start();
    const std::string bad = dir_.write("bad.csv", "\"0\",\"Y\",\"12a\",\"3\",\"x\"\r\n");
    user_.chooseMasterFiles = [&] { return QStringList{QString::fromStdString(bad)}; };
    main_->ImportMasterFiles();
    ASSERT_EQ(errors_.size(), 1u);
    // The command line's words, after the Japanese sentence.
    EXPECT_EQ(errors_[0].text,
              "取り込めませんでした。このファイルからは何も書き込んでいません。\n" +
                  QString::fromStdString(bad) + ": line 1: code \"12a\" is not all digits.");
    EXPECT_TRUE(notices_.empty());
    FileDatabase masters(dir_.file(kMasterFileName));
    EXPECT_EQ(masters.GetTable("SELECT count(*) FROM iyakuhin;").FieldAsString(0), "2");

    // The indication file likewise, and the basic fees only when the user says yes.
    const std::string indications = dir_.write("i.tsv", "620000002\t胃炎\n");
    user_.chooseIndicationFile = [&] { return QString::fromStdString(indications); };
    main_->ImportIndicationFile();
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith("効能効果を取り込みました。\n効能効果（spine）: "))
        << notices_[0].toStdString();
    int asked = 0;
    user_.askYesNo = [&](const QString&) { return ++asked, false; };
    main_->ExemptBasicFeesOfTheMaster();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(notices_.size(), 1);
}

// The groups from the data menu: applied after a yes, listed with their sizes, and one taken
// back as a whole; the clerk's own exemption stays.
TEST_F(Windows, ExemptionGroupsAreAppliedAndTakenBackFromTheMenu) {
    {
        FileDatabase masters(dir_.file(kMasterFileName));
        for (const char* column : {"c85", "c92", "c93", "c94"})
            masters.ExecSQL(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + column + " TEXT;");
        masters.ExecSQL("INSERT INTO sinryoukoui (c3, c5, c85, c92, c93, c94) VALUES "
                        "('112007410', '再診料', 'A', '001', '00', '001'), "
                        "('160095710', 'Ｂ－Ｖ', 'D', '400', '00', '001'), "
                        "('120002370', '薬剤情報提供料', 'B', '011', '03', '001');");
    }
    Start();
    for (const char* name :
         {"exemptBasicFeesAction", "exemptCommonFeesAction", "takeBackGroupAction"})
        EXPECT_NE(main_->findChild<QAction*>(name), nullptr) << name;
    EXPECT_EQ(main_->findChild<QAction*>("exemptCommonFeesAction")->text(),
              "病名不要の算定料を学習不要にする…");
    QStringList questions;
    user_.askYesNo = [&](const QString& q) { return questions << q, true; };
    QStringList offered;
    QString answer;
    user_.chooseGroup = [&](const QStringList& groups) { return offered = groups, answer; };

    main_->TakeBackExemptionGroup();
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_EQ(notices_.last(), "まとめて登録した学習不要項目はありません。");
    main_->ExemptBasicFeesOfTheMaster();
    main_->ExemptCommonFeesOfTheMaster();
    ASSERT_EQ(notices_.size(), 3);
    EXPECT_TRUE(
        notices_.last().startsWith("病名不要の算定料 2 件を「学習不要」として登録しました。"))
        << notices_.last().toStdString();
    main_->TakeBackExemptionGroup(); // chosen: none
    EXPECT_EQ(offered, (QStringList{"基本診療料（1件）", "病名不要の算定料（2件）"}));
    EXPECT_EQ(notices_.size(), 3);
    answer = offered[1];
    main_->TakeBackExemptionGroup();
    EXPECT_TRUE(
        questions.last().startsWith("病名不要の算定料（2件）の「学習不要」をまとめて削除します。"))
        << questions.last().toStdString();
    EXPECT_EQ(notices_.last(), "2 件の「学習不要」を削除しました。");
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT c2 FROM musi ORDER BY c1;"),
              (std::vector<std::string>{"初診料", "再診料"}));
    EXPECT_TRUE(errors_.empty());
}

// The groups by kind and every group at once from the data menu, applied and taken back; the
// clerk's own exemptions stay.
TEST_F(Windows, EveryGroupIsAppliedAndTakenBackAtOnceFromTheMenu) {
    {
        FileDatabase masters(dir_.file(kMasterFileName));
        for (const char* column : {"c69", "c85", "c86", "c92", "c93", "c94"})
            masters.ExecSQL(std::string("ALTER TABLE sinryoukoui ADD COLUMN ") + column + " TEXT;");
        masters.ExecSQL(
            "INSERT INTO sinryoukoui (c3, c5, c69, c85, c86, c92, c93, c94) VALUES "
            "('112007410', '再診料', '1', 'A', '', '001', '00', '001'), "
            "('130003510', '静脈内注射', '1', 'G', '', '001', '00', '000'), "
            "('170015410', 'コンピューター断層診断', '1', 'E', '', '203', '00', '000'), "
            "('113003610', '小児科外来診療料', '1', 'B', '', '001', '02', '001');");
    }
    FileDatabase(dir_.file(kLearnFileName))
        .ExecSQL("INSERT INTO musi VALUES ('130003510SI-', '静脈内注射');");
    Start();
    const std::pair<const char*, const char*> actions[] = {
        {"exemptInjectionFeesAction", "注射の手技料を学習不要にする…"},
        {"exemptImagingFeesAction", "画像の診断・管理料を学習不要にする…"},
        {"exemptInclusiveFeesAction", "包括診療料を学習不要にする…"},
        {"exemptAllGroupsAction", "すべての学習不要グループを登録する…"}};
    for (const auto& [name, text] : actions) {
        const QAction* action = main_->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), text);
    }
    QStringList questions;
    user_.askYesNo = [&](const QString& q) { return questions << q, true; };
    main_->ExemptAllGroups();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("包括診療料（小児科外来診療料、小児かかりつけ診療料）"))
        << questions[0].toStdString();
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith("合わせて 3 件を「学習不要」として登録しました。"))
        << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains("\n注射の手技料 0 件")) << notices_[0].toStdString();

    EXPECT_NE(main_->findChild<QAction*>("takeBackAllGroupsAction"), nullptr);
    main_->TakeBackAllExemptionGroups();
    EXPECT_TRUE(
        questions.last().startsWith("まとめて登録した「学習不要」をすべてのグループについて"))
        << questions.last().toStdString();
    EXPECT_EQ(notices_.last(), "3 件の「学習不要」を削除しました。");
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT c2 FROM musi ORDER BY c1;"),
              (std::vector<std::string>{"初診料", "静脈内注射"})); // the clerk's own
    main_->TakeBackAllExemptionGroups();
    EXPECT_EQ(notices_.last(), "まとめて登録した学習不要項目はありません。");
    EXPECT_TRUE(errors_.empty());
}

// After a procedure master's import the window offers the groups not applied yet: no stores
// nothing, yes applies each and says what it added; it does not ask after another master, nor
// once every group is applied.
TEST_F(Windows, TheMastersImportOffersTheGroupsNotAppliedYet) {
    const std::string procedures = dir_.write("s.csv", Utf8ToSjis(ProcedureOfEachGroup()));
    const std::string drugs =
        dir_.write("y.csv", Utf8ToSjis("\"0\",\"Y\",\"620000001\",\"3\",\"鎮痛薬Ａ\"\r\n"));
    Start();
    QStringList questions;
    bool answer = false;
    user_.askToApplyGroups = [&](const QString& q) { return questions << q, answer; };
    const auto import = [&](const std::string& file) {
        user_.chooseMasterFiles = [&] { return QStringList{QString::fromStdString(file)}; };
        notices_.clear();
        main_->ImportMasterFiles();
    };
    const auto exempt = [&] {
        return RowsOf(dir_.file(kLearnFileName), "SELECT c2 FROM musi ORDER BY c1;");
    };
    const std::vector<std::string> clerksOwn = exempt();

    import(drugs);
    EXPECT_TRUE(questions.isEmpty());
    import(procedures);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("病名不要の算定料をグループで学習不要にしますか？\n"))
        << questions[0].toStdString();
    for (const char* group :
         {"基本診療料", "病名不要の算定料", "注射の手技料", "画像の診断・管理料", "包括診療料"})
        EXPECT_TRUE(questions[0].contains(QStringLiteral("\n・") + group + "（")) << group;
    EXPECT_EQ(notices_.size(), 1); // the import's alone
    EXPECT_EQ(exempt(), clerksOwn);

    main_->ExemptBasicFeesOfTheMaster();
    answer = true;
    questions.clear();
    import(procedures);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_FALSE(questions[0].contains("\n・基本診療料")) << questions[0].toStdString();
    ASSERT_EQ(notices_.size(), 2);
    EXPECT_EQ(notices_[1], "合わせて 4 件を「学習不要」として登録しました。まとめて取り消すには、"
                           "「学習不要グループの取り消し…」を選んでください。\n"
                           "病名不要の算定料 1 件\n注射の手技料 1 件\n画像の診断・管理料 1 件\n"
                           "包括診療料 1 件");
    EXPECT_EQ(exempt().size(), clerksOwn.size() + 5);

    questions.clear();
    import(procedures);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(notices_.size(), 1);
    EXPECT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
}

TEST_F(Windows, AFolderOfForeignFilesIsNamedAndNotWrittenInto) {
    dir_.write(kLearnFileName, "");
    Start();
    WAIT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].contains(QString::fromStdString(dir_.file(kLearnFileName)) +
                                     ": the table brain is missing"))
        << notices_[0].toStdString();
    EXPECT_EQ(std::filesystem::file_size(dir_.path() / kLearnFileName), 0u);
    EXPECT_EQ(Find<QLabel>(main_, "dataDirLabel")->text(),
              "データの場所: " + QString::fromStdString(dir_.path().string()));
}

// A data file another program holds is in use, nothing else: the clerk is told to try again,
// never that it is no data file of this program.
TEST_F(Windows, AFileHeldByAnotherProgramIsSaidToBeInUse) {
    FileDatabase holder(dir_.file(kLearnFileName));
    holder.GetTable("PRAGMA locking_mode = EXCLUSIVE;");
    holder.ExecSQL("INSERT INTO musi VALUES ('x', 'y');"); // its lock stays after the commit
    Start();
    WAIT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].contains("「" + QString::fromStdString(dir_.file(kLearnFileName)) +
                                     "」は他のプログラムが使用中のため"))
        << notices_[0].toStdString();
    EXPECT_FALSE(notices_[0].contains("データファイルでないもの")) << notices_[0].toStdString();
    EXPECT_FALSE(notices_[0].contains("move it away")) << notices_[0].toStdString();
}

// A folder moved by init and a learned-data import: the masters are there but hold no row, and
// the window says so instead of showing every item as an error without a word.
TEST_F(Windows, EmptyMastersAreSaidAtStartUp) {
    for (const char* name :
         {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName})
        std::filesystem::remove(dir_.path() / name);
    InitDataDir(dir_.path());
    Start();
    WAIT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith("コードマスターにデータがありません"))
        << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains("「マスターの取り込み…」"));
    EXPECT_TRUE(errors_.empty());
    main_->OpenFile(QString::fromStdString(Claim()));
    EXPECT_EQ(MainList()->count(), 3); // the check works all the same
}

// The progress dialog moves while a large import writes its rows: the events run between them
// (a timer fires), and what the dialog shows then lies between nothing and all.
TEST_F(Windows, TheImportsProgressMovesWhileItWorks) {
    Start();
    constexpr int kRows = 60000;
    std::string bytes;
    bytes.reserve(kRows * 40);
    for (int i = 0; i < kRows; ++i)
        bytes += "\"0\",\"Y\",\"" + std::to_string(610000000 + i) + "\",\"3\",\"x" +
                 std::to_string(i) + "\"\r\n";
    const std::string file = dir_.write("y.csv", bytes);
    user_.chooseMasterFiles = [&] { return QStringList{QString::fromStdString(file)}; };
    std::vector<int> seen;
    QString title;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = main_->findChild<QProgressDialog*>("importProgress")) {
            seen.push_back(dialog->maximum() == kRows ? dialog->value() : -1);
            title = dialog->windowTitle();
        }
    });
    watch.start();
    main_->ImportMasterFiles();
    watch.stop();
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0].text.toStdString());
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v < kRows; }))
        << seen.size() << " looks";
    EXPECT_EQ(main_->findChild<QProgressDialog*>("importProgress"), nullptr); // gone when done
    EXPECT_EQ(title, "取り込み"); // in Japanese, as every window
}

TEST_F(Windows, BadFilesAndEmptyListsAreReportedNotCrashed) {
    Start();
    const QString claim = QString::fromStdString(Claim());
    main_->OpenFile(claim);
    const QString missing = QString::fromStdString(dir_.file("gone.UKE"));
    main_->OpenFile(missing);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text,
              "レセプトファイル「" + missing + "」を読めません（No such file or directory）.");
    // Its tab went again: the file that was open stays on show as it was.
    EXPECT_EQ(main_->TabCount(), 1);
    EXPECT_EQ(main_->windowTitle(), Caption() + "テスト医院");
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), claim);
    EXPECT_EQ(MainList()->count(), 3);

    // The open file read again and gone: nothing of it stays on show.
    std::filesystem::remove(claim.toStdString());
    main_->OpenFile(claim);
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(main_->TabCount(), 1);
    EXPECT_EQ(main_->windowTitle(), Caption());
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), "ソリネル");
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), claim);
    EXPECT_EQ(MainList()->count(), 0);
    errors_.erase(errors_.begin());

    main_->ShowPatient();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].text,
              "患者が選ばれていません。レセプトファイルを開いて、患者の行を選んでください.");
    EXPECT_EQ(modals_, 0);

    EXPECT_TRUE(notices_.empty());
}

// A file without any patient shows its summary and says, in Japanese, that it holds none.
TEST_F(Windows, FileWithoutPatientsIsSaidToHoldNone) {
    Start();
    const struct {
        std::string bytes;
        QString summary;
    } files[] = {{"", "0行0人分"},
                 {std::string("\x00\xFF\r\n\x1A", 5), "2行0人分"},
                 {"\"0\",\"1\",\"S\",\"111000110\"\r\n", "1行0人分"}};
    for (const auto& f : files) {
        const QString path = QString::fromStdString(dir_.write("odd.UKE", f.bytes));
        notices_.clear();
        main_->OpenFile(path);
        EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), f.summary);
        EXPECT_EQ(MainList()->count(), 0);
        ASSERT_EQ(notices_.size(), 1);
        EXPECT_EQ(notices_[0], "このファイルには患者のレセプト（RE レコード）がひとつもありません。"
                               "レセプトファイルではないようです。\n" +
                                   path);
    }
    EXPECT_TRUE(errors_.empty());
    notices_.clear();
    main_->OpenFile(QString::fromStdString(Claim()));
    EXPECT_TRUE(notices_.empty());
}

TEST_F(Windows, FailingMaintenanceAtTheEndIsShown) {
    Start();
    main_->DataLookups().Session().Learned().BeginTransaction(); // as a failure would leave it
    End();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text,
              "データファイル「" + QString::fromStdString(dir_.file(kLearnFileName)) +
                  "」の操作に失敗しました。\nCould not retrieve data \"VACUUM;\" : cannot VACUUM "
                  "from within a transaction.");
}

// ---- Working through a month ------------------------------------------------------------------

// Patients 1 and 3 lack a disease for their drug; 0, 2 and 4 need none.
const char* const kMonth = "IR,1,13,1,1234567,,テスト医院\n"
                           "RE,1,1112,42204,Ａ,1,3450612,,,,,,,1\n"
                           "RE,1,1112,42204,Ｂ,1,3450612,,,,,,,2\n"
                           "IY,,,620000002,1,12,7\n"
                           "RE,1,1112,42204,Ｃ,1,3450612,,,,,,,3\n"
                           "RE,1,1112,42204,Ｄ,1,3450612,,,,,,,4\n"
                           "IY,,,620000002,1,12,7\n"
                           "RE,1,1112,42204,Ｅ,1,3450612,,,,,,,5\n";

TEST_F(Windows, VerdictCountsFollowEveryVerdictLine) {
    Start();
    EXPECT_EQ(CountText(main_), "");
    main_->OpenFile(QString::fromStdString(Claim()));
    EXPECT_EQ(CountText(main_), "○ 2人　病名もれ 1人");
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        for (const char* key : {"620000001IY-", "620000002IY-"})
            learn.ExecSQL("INSERT INTO musi VALUES (?, 'x');", {SqlParam::Text(key)});
    }
    DoubleClickPatient(1); // the view checks it again: now backed
    EXPECT_EQ(CountText(main_), "○ 3人　病名もれ 0人");
}

// A file of another kind of claims is refused in Japanese before any check: nothing of it is
// shown or written, and nothing of the file before it stays.
TEST_F(Windows, ADentalFileIsRefusedBeforeAnyCheck) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim()));
    const QString dental = QString::fromStdString(
        dir_.write("d.UKE", ClaimBytes("IR,1,13,3,1234567,,テスト歯科\n"
                                       "RE,1,1112,202410,山田,1,19540312,,,,,,,1\n"
                                       "IY,,,620000001,1,12,7\nSS,,,302000110,,1175,1\nGO\n")));
    const std::vector<std::string> brain = RowsOf(dir_.file(kLearnFileName), "SELECT * FROM brain");
    main_->OpenFile(dental);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, "「" + dental +
                                   "」は歯科のレセプトファイルです（IR レコードの点数表 3）。"
                                   "このプログラムが確認するのは医科のレセプトだけで、歯科の"
                                   "レセプトは確認しません。何もしていません.");
    // The file that was open stays on show, alone.
    EXPECT_EQ(main_->TabCount(), 1);
    EXPECT_EQ(MainList()->count(), 3);
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), "12行3人分");
    // 鎮痛薬Ａ's indication would have derived a link.
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), "SELECT * FROM brain"), brain);
}

// Another program holds data.dll's write lock while a file opens: every patient gets its line,
// the link found in an indication backs its drug all the same, and a line says that it will be
// stored by a later check, which stores it.
TEST_F(Windows, AFileOpenedWhileAnotherProgramHoldsDataDllShowsEveryVerdict) {
    Start();
    const QString claim = QString::fromStdString(Claim());
    const std::string links = "SELECT c1 FROM brain WHERE c1 LIKE '62%'";
    QLabel* note = Find<QLabel>(main_, "noteLabel");
    const QStringList expected = {"00123 山田　太郎" + QString(10, ' ') + "○",
                                  "9 鈴木" + QString(16, ' ') + "病名もれ",
                                  " 一二三四五六七八九十○"};
    {
        FileDatabase holder(dir_.file(kLearnFileName));
        holder.ExecSQL("BEGIN IMMEDIATE;");
        main_->OpenFile(claim);
    }
    EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
    EXPECT_EQ(Lines(MainList()), expected);
    EXPECT_EQ(note->text(),
              "学習データを他のプログラムが使用中のため、適応症から見つけた結び付け 1 "
              "件は保存できませんでした（判定には使いました。次の確認で保存します）");
    EXPECT_TRUE(RowsOf(dir_.file(kLearnFileName), links).empty());

    main_->OpenFile(claim);
    EXPECT_EQ(Lines(MainList()), expected);
    EXPECT_EQ(note->text(), "");
    EXPECT_EQ(RowsOf(dir_.file(kLearnFileName), links),
              std::vector<std::string>{"620000001IY-8830052SY"});
}

// A patient whose claim holds records the check does not read is "対象外", counted apart.
TEST_F(Windows, PatientsTheCheckCannotJudgeAreCountedApart) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim("IR,1,13,1\n"
                                                 "RE,1,1112,42204,Ａ,1,3450612,,,,,,,1\n"
                                                 "RE,1,1112,42204,Ｂ,1,3450612,,,,,,,2\nCD,1\n"
                                                 "RE,1,1112,42204,Ｃ,1,3450612,,,,,,,3\n"
                                                 "IY,,,620000002,1,12,7\nGO\n")));
    EXPECT_EQ(Lines(MainList()),
              (QStringList{"1 Ａ                  ○", "2 Ｂ                  対象外",
                           "3 Ｃ                  病名もれ"}));
    EXPECT_EQ(CountText(main_), "○ 1人　病名もれ 1人　対象外 1人");
    main_->JumpToNextUnbacked();
    EXPECT_EQ(MainList()->currentRow(), 2);
}

// The summary keeps its right edge and grows to the left until its whole text shows.
TEST_F(Windows, SummaryGrowsLeftwardsFromItsRightEdge) {
    Start();
    QLabel* label2 = Find<QLabel>(main_, "summaryLabel");
    QWidget* client = main_->centralWidget();
    EXPECT_EQ(label2->geometry(), QRect(343, 8, 120, 20));
    std::string lines = "IR\n";
    for (int p = 0; p < 100; ++p) {
        lines += "RE,1,1112,42204,P\n";
        for (int k = 0; k < 99; ++k)
            lines += "KO\n";
    }
    main_->OpenFile(QString::fromStdString(Claim(lines.c_str())));
    ASSERT_EQ(label2->text(), "10001行100人分");
    EXPECT_EQ(label2->x() + label2->width(), client->width() - 40);
    EXPECT_GE(label2->width(), label2->sizeHint().width());
    EXPECT_LT(label2->x(), 343);
    // The counts beside it stay clear of it.
    EXPECT_EQ(CountText(main_), "○ 100人　病名もれ 0人");
    EXPECT_LT(Find<QLabel>(main_, "countLabel")->geometry().right(), label2->x());
}

// The first sizes are the designed ones: the lists take whatever the window gains or loses.
TEST_F(Windows, ListsGrowWithTheirWindow) {
    Start();
    main_->show();
    QListWidget* list = MainList();
    QWidget* client = main_->centralWidget();
    const QSize before = list->size();
    const QSize clientBefore = client->size();
    main_->resize(main_->size() + QSize(200, 100));
    WAIT_EQ(client->size(), clientBefore + QSize(200, 100));
    EXPECT_EQ(list->size(), before + QSize(200, 100));
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->geometry().right() + 1, client->width() - 40);
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->y(),
              list->mapTo(client, QPoint(0, list->height())).y() + 22);

    view_->show();
    QWidget* view = view_->findChild<QWidget*>("client");
    WAIT_TRUE(view->width() > 0);
    const QSize viewBefore = view->size();
    const QSize items = ViewList("drugs")->size();
    QPushButton* next = Find<QPushButton>(view_, "nextButton");
    const QPoint fromCorner = QPoint(view->width(), view->height()) - next->pos();
    view_->resize(view_->size() + QSize(100, 60));
    WAIT_EQ(view->size(), viewBefore + QSize(100, 60));
    EXPECT_EQ(ViewList("drugs")->size(), items + QSize(50, 40)); // half the width, 2/3 height
    EXPECT_EQ(QPoint(view->width(), view->height()) - next->pos(), fromCorner);
    view_->hide();
}

TEST_F(Windows, JumpsGoToTheNextAndPreviousMissingPatient) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim(kMonth)));
    ASSERT_EQ(CountText(main_), "○ 3人　病名もれ 2人");
    QAction* next = Find<QAction>(main_, "nextUnbackedAction");
    QAction* prior = Find<QAction>(main_, "priorUnbackedAction");
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(prior->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    struct Step {
        QAction* action;
        int row;
    };
    const Step steps[] = {{next, 1}, {next, 3}, {next, 3}, {prior, 1}, {prior, 1}};
    for (const Step& s : steps) {
        s.action->trigger();
        EXPECT_EQ(MainList()->currentRow(), s.row) << s.action->objectName().toStdString();
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Windows, ViewJumpsKeepTheMainListInStep) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim(kMonth)));
    DoubleClickPatient(0);
    QPushButton* next = Find<QPushButton>(view_, "nextUnbackedButton");
    QPushButton* prior = Find<QPushButton>(view_, "priorUnbackedButton");
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(prior->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    struct Step {
        QPushButton* button;
        int row;
        QString name;
    };
    const Step steps[] = {{next, 1, "　　　氏名: Ｂ"},
                          {next, 3, "　　　氏名: Ｄ"},
                          {next, 3, "　　　氏名: Ｄ"}, // none after: stays
                          {prior, 1, "　　　氏名: Ｂ"}};
    for (const Step& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(MainList()->currentRow(), s.row);
        EXPECT_EQ(Lines(ViewList("basicInfo")).at(2), s.name);
    }
    EXPECT_EQ(ViewList("drugs")->currentRow(), 0); // the unbacked drug, selected
    EXPECT_TRUE(errors_.empty());
}

// A month's 社保 and 国保 files, chosen together, each in a tab with its own list, counts,
// export and view; the learned data of one changes the verdicts of both.
TEST_F(Windows, SeveralFilesOpenInTabsOfTheirOwn) {
    Start();
    QTabWidget* tabs = Find<QTabWidget>(main_, "fileTabs");
    const QString shaho = QString::fromStdString(Claim(kMonth));
    const QString kokuho = QString::fromStdString(
        dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                            "RE,1,1112,42204,国保　一,1,3450612,,,,,,,77\n"
                                            "IY,,,620000002,1,12,7\n")));
    user_.chooseClaimFiles = [&] { return QStringList{shaho, kokuho}; };
    main_->OpenClaimFile();
    ASSERT_EQ(main_->TabCount(), 2);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tabs->tabText(0), "社保 claim.UKE");
    EXPECT_EQ(tabs->tabText(1), "国保 kokuho.UKE");
    EXPECT_EQ(tabs->currentIndex(), 1); // the last one opened

    struct Shown {
        int tab;
        QString path, summary, counts;
        int lines;
    };
    const Shown shown[] = {{1, kokuho, "3行1人分", "○ 0人　病名もれ 1人", 1},
                           {0, shaho, "8行5人分", "○ 3人　病名もれ 2人", 5}};
    for (const Shown& s : shown) {
        tabs->setCurrentIndex(s.tab);
        EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), s.path);
        EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), s.summary);
        EXPECT_EQ(CountText(main_), s.counts);
        EXPECT_EQ(MainList()->count(), s.lines);
        // The view and the export work on the tab on show.
        DoubleClickPatient(s.lines - 1);
        EXPECT_EQ(QString::fromStdString(main_->ClaimFilePath()), s.path);
        saveAs_.clear();
        Find<QAction>(main_, "exportAction")->trigger();
        EXPECT_EQ(suggested_, s.path.chopped(4) + ".csv");
    }
    EXPECT_EQ(Lines(ViewList("basicInfo")).at(2), "　　　氏名: Ｅ");

    // What was learned changes both files' verdicts.
    {
        FileDatabase learned(dir_.file(kLearnFileName));
        learned.ExecSQL("INSERT INTO musi VALUES ('620000002IY-', 'x');");
    }
    main_->LearnedDataChanged();
    EXPECT_EQ(CountText(main_), "○ 5人　病名もれ 0人");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(CountText(main_), "○ 1人　病名もれ 0人");

    // An open file chosen again is read again in its tab; a closed tab takes its file away.
    main_->OpenFile(shaho);
    EXPECT_EQ(main_->TabCount(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    main_->CloseTab(0);
    EXPECT_EQ(main_->TabCount(), 1);
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), kokuho);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    main_->CloseTab(0); // the last tab stays, empty
    EXPECT_EQ(main_->TabCount(), 1);
    EXPECT_EQ(MainList()->count(), 0);
    EXPECT_EQ(Find<QLabel>(main_, "summaryLabel")->text(), "ソリネル");
    EXPECT_FALSE(Find<QAction>(main_, "exportAction")->isEnabled());
    EXPECT_TRUE(errors_.empty());
}

// The keys of a desktop program, pressed in the real window: open, print, find, the tabs.
TEST_F(Windows, TheUsualShortcutsWork) {
    Start();
    const std::pair<const char*, const char*> keys[] = {{"openAction", "Ctrl+O"},
                                                        {"closeTabAction", "Ctrl+W"},
                                                        {"printReportAction", "Ctrl+P"},
                                                        {"findAction", "Ctrl+F"},
                                                        {"exitAction", "Ctrl+Q"},
                                                        {"nextTabAction", "Ctrl+Tab"},
                                                        {"priorTabAction", "Ctrl+Shift+Tab"}};
    for (const auto& [name, key] : keys)
        EXPECT_TRUE(Find<QAction>(main_, name)->shortcuts().contains(QKeySequence(key))) << name;

    const QString shaho = QString::fromStdString(Claim(kMonth));
    const QString kokuho = QString::fromStdString(
        dir_.write("kokuho.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\n"
                                            "RE,1,1112,42204,国保　一,1,3450612,,,,,,,77\n")));
    user_.chooseClaimFiles = [&] {
        ++dialogs_;
        return QStringList{shaho, kokuho};
    };
    main_->show();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    QTest::keyClick(main_, Qt::Key_O, Qt::ControlModifier);
    WAIT_EQ(main_->TabCount(), 2);
    EXPECT_EQ(dialogs_, 1);
    QTabWidget* tabs = Find<QTabWidget>(main_, "fileTabs");
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), MainList());
    QTest::keyClick(MainList(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0); // round the end
    QTest::keyClick(MainList(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::keyClick(MainList(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "searchField");
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), tabs->currentWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(main_->TabCount(), 1);
    EXPECT_EQ(QString::fromStdString(main_->ClaimFilePath()), shaho);
    bool printed = false;
    user_.choosePrinter = [&](QPrinter&) { return printed = true, false; };
    QTest::keyClick(MainList(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printed);
    main_->hide();
    EXPECT_TRUE(errors_.empty());
}

// The open dialog starts where the last file was opened, in this run and the next.
TEST_F(Windows, OpenDialogStartsInTheLastOpenedFilesFolder) {
    Start();
    EXPECT_EQ(main_->StartFolder(), "");
    std::filesystem::create_directory(dir_.path() / "month");
    const std::string claim = dir_.file("month/claim.UKE");
    std::filesystem::copy_file(Claim(), claim);
    chosen_ = QString::fromStdString(claim);
    main_->OpenClaimFile();
    const QString month = QString::fromStdString((dir_.path() / "month").string());
    EXPECT_EQ(main_->StartFolder(), month);

    TearDown(); // the program ends; the next run reads the same settings
    Start();
    EXPECT_EQ(main_->StartFolder(), month);
    std::filesystem::remove_all(dir_.path() / "month");
    EXPECT_EQ(main_->StartFolder(), ""); // a folder that is gone is not offered
}

// The window takes the check's rules from the settings file as the command line does: 胃薬Ｂ is
// linked to 腰痛症, which the claim names as suspected only.
TEST_F(Windows, TheCheckRulesComeFromTheSettingsFile) {
    std::filesystem::remove_all(dir_.path());
    BuildDataSet(dir_.path(), std::string(kData) +
                                  "[syuusyokugo]\n8002 | の疑い\n"
                                  "[brain]\n620000002IY-8830052SY | 胃薬Ｂ | 腰痛症\n");
    TempDir config;
    std::filesystem::create_directories(config.path() / "sorinel");
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = before ? before : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    for (const auto& [setting, verdict] : {std::pair<const char*, const char*>{"", "病名もれ"},
                                           {"SuspectedRule=off\n", "○"},
                                           {"AdditionsRule=off\n", "病名もれ"}}) {
        SCOPED_TRACE(setting);
        config.write("sorinel/sorinel.conf", setting);
        Start();
        main_->OpenFile(QString::fromStdString(Claim("IR,1,13,1,1234567,,テスト医院\n"
                                                     "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                                                     "SY,8830052,4220401,1,8002\n"
                                                     "IY,21,1,620000002,1,12,7\n")));
        ASSERT_EQ(MainList()->count(), 1);
        EXPECT_TRUE(MainList()->item(0)->text().endsWith(QString::fromUtf8(verdict)))
            << MainList()->item(0)->text().toStdString();
        End();
    }
    if (before)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// Where earlier versions remembered the last folder, in the settings file, it is read by the
// reader of that file's other lines: a folder whose name holds a comma is one folder, not a list.
TEST_F(Windows, TheLastFolderOfEarlierVersionsIsReadFromTheSettingsFile) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(config.contains(".qttest")) << "the test would touch the user's own settings";
    QFile::remove(config + "/sorinel/state.conf");
    const std::filesystem::path folder = dir_.path() / "3月,4月";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir_.path() / "config/sorinel");
    dir_.write("config/sorinel/sorinel.conf", "[General]\nLastFolder=" + folder.string() + "\n");
    // A settings file of the test's own: the tests after it read the process's.
    const ScopedEnv settings("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    Start();
    main_->SetSettingsFile(QString());
    EXPECT_EQ(main_->StartFolder(), QString::fromStdString(folder.string()));
}

// Without a file of the test's own, what the program remembers goes into its state file; the
// settings file the clinic's IT person wrote is read, never written back (Qt would rewrite a
// value holding a comma as a list, breaking a server line with two hosts).
TEST_F(Windows, WhatIsRememberedNeverRewritesTheSettingsFile) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(config.contains(".qttest")) << "the test would touch the user's own settings";
    const std::filesystem::path folder = (config + "/sorinel").toStdString();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string settings = "[General]\nServer=postgresql://a,b/sorinel?sslmode=require\n"
                                 "SiteBase=https://clinic-supplier.example/base/\n";
    std::ofstream(folder / "sorinel.conf", std::ios::binary) << settings;
    Start();
    main_->SetSettingsFile(QString());
    main_->OpenFile(QString::fromStdString(Claim()));
    windows_->Review().show();
    windows_->Review().hide();
    End();
    std::ifstream in(folder / "sorinel.conf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), settings);
    QSettings state((config + "/sorinel/state.conf"), QSettings::IniFormat);
    EXPECT_EQ(state.value("LastFolder").toString(), QString::fromStdString(dir_.path().string()));
    EXPECT_FALSE(state.childGroups().isEmpty()); // the review's place
    std::filesystem::remove_all(folder);
}

// A window opens where the clerk left it on this screen; a place that no longer fits the screen
// (left on a larger one) gives way to the designed one.
TEST_F(Windows, WindowsOpenWhereTheyWereLeft) {
    Start();
    QWidget& review = windows_->Review();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    review.show();
    WAIT_TRUE(review.isVisible());
    const QSize designed = review.size();
    EXPECT_TRUE(available.contains(review.frameGeometry()));
    review.resize(designed - QSize(40, 100));
    review.move(available.topLeft() + QPoint(30, 20));
    QTest::qWait(10);
    const QRect left = review.geometry();
    review.hide();

    TearDown(); // the next run
    Start();
    QWidget& again = windows_->Review();
    again.show();
    WAIT_TRUE(again.isVisible());
    EXPECT_EQ(again.geometry(), left);
    again.hide();

    {
        QSettings state(QString::fromStdString(dir_.file("settings.ini")), QSettings::IniFormat);
        const QString group =
            "Places/reviewWindow/" + WindowPlaces::ScreenKey(*QGuiApplication::primaryScreen());
        ASSERT_TRUE(state.contains(group + "/frame")) << group.toStdString();
        state.setValue(group + "/frame", QRect(available.topLeft(), available.size() * 2));
        state.setValue(group + "/size", available.size() * 2);
    }
    again.show();
    WAIT_TRUE(again.isVisible());
    EXPECT_EQ(again.size(), designed);
    EXPECT_TRUE(available.contains(again.frameGeometry()));
    again.hide();
}

TEST_F(Windows, DroppedClaimFileOpensAsIfChosen) {
    Start();
    const QString claim = QString::fromStdString(Claim());
    const QString other = QString::fromStdString(dir_.write("notes.txt", "x"));
    const auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(main_, &enter);
        if (enter.isAccepted()) {
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(main_, &dropped);
        }
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop({other}));
    EXPECT_TRUE(drop({other, claim}));
    WAIT_EQ(MainList()->count(), 3);
    EXPECT_EQ(Find<QLabel>(main_, "pathLabel")->text(), claim);
    // Several dropped together open them all.
    const QString second = QString::fromStdString(dir_.write("second.UKE", ClaimBytes(kClaim)));
    EXPECT_TRUE(drop({second, claim}));
    WAIT_EQ(main_->TabCount(), 2);
    WAIT_EQ(Find<QLabel>(main_, "pathLabel")->text(), claim);
    EXPECT_EQ(main_->StartFolder(), QString::fromStdString(dir_.path().string()));
    EXPECT_EQ(MainWindow::DroppedClaimFile(nullptr), "");
    EXPECT_TRUE(errors_.empty());
}

// A claim someone saved as UTF-8 shows as the Shift_JIS one does, with a line saying so.
TEST_F(Windows, Utf8ClaimIsShownWithANote) {
    Start();
    QLabel* note = Find<QLabel>(main_, "noteLabel");
    main_->OpenFile(QString::fromStdString(Claim()));
    const QStringList sjisLines = Lines(MainList());
    EXPECT_EQ(note->text(), "");
    main_->OpenFile(QString::fromStdString(dir_.write("utf8.UKE", kClaim)));
    EXPECT_EQ(Lines(MainList()), sjisLines);
    EXPECT_EQ(main_->windowTitle(), Caption() + "テスト医院");
    EXPECT_EQ(note->text(), "UTF-8 で書かれたファイルを Shift_JIS に変換して読みました。");
    EXPECT_FALSE(note->isHidden());
    main_->OpenFile(QString::fromStdString(Claim()));
    EXPECT_EQ(note->text(), ""); // the note goes with its file
}

TEST_F(Windows, ResultExportWritesTheCsvOfTheFileOnScreen) {
    Start();
    QAction* exportItem = Find<QAction>(main_, "exportAction");
    EXPECT_EQ(exportItem->text(), "結果の書き出し…");
    EXPECT_FALSE(exportItem->isEnabled()); // no file yet
    main_->OpenFile(QString::fromStdString(Claim()));
    ASSERT_TRUE(exportItem->isEnabled());

    saveAs_.clear(); // cancelled: nothing written
    exportItem->trigger();
    EXPECT_EQ(suggested_, QString::fromStdString(dir_.file("claim.csv")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("claim.csv")));

    saveAs_ = QString::fromStdString(dir_.file("result.csv"));
    exportItem->trigger();
    EXPECT_TRUE(errors_.empty());
    std::ifstream in(dir_.file("result.csv"), std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n"
                   "00123,山田　太郎,○,,,,,,\r\n"
                   // Linked to 腰痛症 on 山田's claim, and named by its indication.
                   "9,鈴木,病名もれ,IY,620000001,鎮痛薬Ａ,,,8830052 腰痛症\r\n"
                   "9,鈴木,病名もれ,IY,620000002,胃薬Ｂ,,,\r\n"
                   ",一二三四五六七八九十壱,○,,,,,,\r\n");
    EXPECT_EQ(Find<QLabel>(main_, "noteLabel")->text(), "結果を書き出しました: " + saveAs_);

    // A folder that cannot be written is reported, and nothing is left behind.
    saveAs_ = QString::fromStdString(dir_.file("gone/result.csv"));
    exportItem->trigger();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].text.startsWith("Cannot write \"" + saveAs_ + "\": "));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("gone")));
}

// The view's claim goes to paper through the print dialog and to a PDF file; both are checked
// by reading the PDF's text back.
TEST_F(Windows, ViewPrintsItsFiveListsToPaperAndPdf) {
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it";
    Start();
    std::string claim = "IR,1,13,1,1234567,,テスト医院\n"
                        "RE,1,1112,42204,鈴木,1,4010203,,,,,,,9\n"
                        "SY,8830052,4220401,1\n"
                        "SI,,,111000110,,270,1\n";
    for (int i = 0; i < 120; ++i) // enough drugs for a second page
        claim += "IY,,,620000002,2,12100,1\n";
    claim += "TO,,,700010000,,30,1\n";
    main_->OpenFile(QString::fromStdString(Claim(claim.c_str())));
    DoubleClickPatient(0);

    const std::string pdf = dir_.file("view.pdf");
    QString suggested;
    user_.choosePdfFile = [&](const QString& offered) {
        suggested = offered;
        return QString::fromStdString(dir_.file("view"));
    };
    Find<QAction>(view_, "pdfAction")->trigger();
    EXPECT_EQ(user_.over, view_);
    // The chart number and the month, beside the claim file; the save said at the foot.
    EXPECT_EQ(suggested, QString::fromStdString(dir_.file("9_201004.pdf")));
    EXPECT_EQ(Find<QLabel>(view_, "noteLabel")->text(), "PDF に保存しました: view.pdf");
    const std::string printed = dir_.file("printed.pdf");
    int dialogs = 0;
    user_.choosePrinter = [&](QPrinter& printer) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed));
        return true;
    };
    Find<QAction>(view_, "printAction")->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(errors_.empty());

    for (const std::string& file : {pdf, printed}) {
        const std::string text = PdfText(file);
        for (const char* expected :
             {"個別表示", "1 ページ", "2 ページ", "診療年月: 平成22年04月", "印刷日: ", "claim.UKE",
              "基本情報", "氏名: 鈴木", "傷病名", "腰痛症", "診療行為", "初診料", "270点", "薬剤",
              "胃薬Ｂ", "12100点", ",病名漏れ", "特定機材", "特定機材エラー700010000"})
            EXPECT_NE(text.find(expected), std::string::npos) << file << ": " << expected;
    }

    // Cancelled dialogs print nothing.
    std::filesystem::remove(printed);
    user_.choosePrinter = [](QPrinter&) { return false; };
    Find<QAction>(view_, "printAction")->trigger();
    user_.choosePdfFile = [](const QString&) { return QString(); };
    Find<QAction>(view_, "pdfAction")->trigger();
    EXPECT_FALSE(std::filesystem::exists(printed));
    EXPECT_TRUE(errors_.empty());
}

// Types text as a keyboard (or an input method) would, character by character; QTest's own
// typing knows ASCII only.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Typing a chart number or part of a name selects the patient from the one selected on;
// Enter goes on to the next match, Shift+Enter back, round the end of the list.
TEST_F(Windows, SearchFieldSelectsThePatientTypedAndEnterTheNextMatch) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim("IR,1,13,1,1234567,,テスト医院\n"
                                                 "RE,1,1112,42204,山田　一郎,1,3450612,,,,,,,101\n"
                                                 "RE,1,1112,42204,鈴木,1,3450612,,,,,,,102\n"
                                                 "RE,1,1112,42204,山本,1,3450612,,,,,,,203\n"
                                                 "RE,1,1112,42204,田中,1,3450612,,,,,,,104\n")));
    QLineEdit* search = Find<QLineEdit>(main_, "searchField");
    struct Step {
        QString typed; // typed into the field after what is there ("" for nothing)
        Qt::Key key;   // then pressed (Qt::Key_unknown for none)
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    const Qt::Key none = Qt::Key_unknown;
    const Step steps[] = {
        {"山", none, {}, 0},
        {"", Qt::Key_Return, {}, 2},
        {"", Qt::Key_Return, {}, 0}, // round the end
        {"", Qt::Key_Return, Qt::ShiftModifier, 2},
        {"", Qt::Key_Backspace, {}, 2}, // emptied: the selection stays
        {"1", none, {}, 3},             // a chart number from the patient selected on
        {"0", none, {}, 3},             // still answered: stays
        {"2", none, {}, 1},
        {"", Qt::Key_Return, {}, 1}, // the only match
        {"9", none, {}, 1},          // none: stays
        {"", Qt::Key_Escape, {}, 1}, // emptied, the patient found staying
    };
    for (const Step& s : steps) {
        if (!s.typed.isEmpty())
            Type(search, s.typed);
        if (s.key != none)
            QTest::keyClick(search, s.key, s.modifiers);
        EXPECT_EQ(MainList()->currentRow(), s.row) << search->text().toStdString();
    }
    EXPECT_EQ(search->text(), "");
    EXPECT_TRUE(errors_.empty());
}

// "病名もれのみ" leaves the lines still to be worked on; the counts stay the file's, the view's
// 前/次 and the jumps follow the lines shown.
TEST_F(Windows, UnbackedOnlyFilterLeavesTheLinesToWorkOn) {
    Start();
    main_->OpenFile(QString::fromStdString(Claim(kMonth)));
    QCheckBox* filter = Find<QCheckBox>(main_, "unbackedOnlyBox");
    EXPECT_EQ(filter->text(), "病名もれのみ");
    const QString counts = CountText(main_);
    const auto shownRows = [&] {
        std::vector<int> rows;
        for (int i = 0; i < MainList()->count(); ++i)
            if (!MainList()->isRowHidden(i))
                rows.push_back(i);
        return rows;
    };
    MainList()->setCurrentRow(0); // a clean patient: it goes, the next to look at is chosen
    QTest::mouseClick(filter, Qt::LeftButton);
    ASSERT_TRUE(filter->isChecked());
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(MainList()->currentRow(), 1);
    EXPECT_EQ(CountText(main_), counts);

    DoubleClickPatient(1);
    struct Step {
        const char* button;
        int row;
    };
    const Step steps[] = {{"nextButton", 3},
                          {"nextButton", 3},
                          {"priorButton", 1},
                          {"priorButton", 1},
                          {"nextUnbackedButton", 3}};
    for (const Step& s : steps) {
        QTest::mouseClick(Find<QPushButton>(view_, s.button), Qt::LeftButton);
        EXPECT_EQ(MainList()->currentRow(), s.row) << s.button;
    }
    // The search looks among the lines shown.
    QLineEdit* search = Find<QLineEdit>(main_, "searchField");
    Type(search, "Ｃ");
    EXPECT_EQ(MainList()->currentRow(), 3);

    // Off again: every line is back.
    QTest::mouseClick(filter, Qt::LeftButton);
    EXPECT_EQ(shownRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    DoubleClickPatient(3);
    QTest::mouseClick(Find<QPushButton>(view_, "nextButton"), Qt::LeftButton);
    EXPECT_EQ(MainList()->currentRow(), 4);
    EXPECT_TRUE(errors_.empty());
}

// The month report ("病名もれ一覧") on paper and as PDF, read back from the PDF's text.
TEST_F(Windows, MonthReportGoesToPaperAndPdf) {
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it";
    Start();
    QAction* print = Find<QAction>(main_, "printReportAction");
    QAction* pdf = Find<QAction>(main_, "reportPdfAction");
    EXPECT_EQ(print->text(), "病名もれ一覧の印刷…");
    EXPECT_FALSE(print->isEnabled()); // no file yet
    EXPECT_FALSE(pdf->isEnabled());
    main_->OpenFile(QString::fromStdString(Claim(kMonth)));
    ASSERT_TRUE(print->isEnabled());
    ASSERT_TRUE(pdf->isEnabled());

    QString suggested;
    user_.choosePdfFile = [&](const QString& offered) {
        suggested = offered;
        return QString::fromStdString(dir_.file("report"));
    };
    pdf->trigger();
    EXPECT_EQ(user_.over, main_);
    EXPECT_EQ(suggested, QString::fromStdString(dir_.file("claim_病名もれ一覧.pdf")));
    const std::string saved = dir_.file("report.pdf");
    EXPECT_EQ(Find<QLabel>(main_, "noteLabel")->text(),
              "病名もれ一覧を保存しました: " + QString::fromStdString(saved));
    const std::string printed = dir_.file("printed.pdf");
    user_.choosePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed));
        return true;
    };
    print->trigger();
    EXPECT_TRUE(errors_.empty());
    for (const std::string& file : {saved, printed}) {
        const std::string text = PdfText(file);
        for (const char* expected : {"病名もれ一覧", "1 ページ", "claim.UKE", "テスト医院",
                                     "1234567", "診療年月: 平成22年04月", "印刷日: ", "○ 3人",
                                     "病名もれ 2人", "Ｂ", "Ｄ", "胃薬Ｂ", "12点", "7回"})
            EXPECT_NE(text.find(expected), std::string::npos) << file << ": " << expected;
        EXPECT_EQ(text.find("Ｃ"), std::string::npos) << file; // a clean patient
    }

    // Cancelled: nothing; a folder that cannot be written: said, nothing left.
    user_.choosePdfFile = [](const QString&) { return QString(); };
    pdf->trigger();
    user_.choosePdfFile = [&](const QString&) {
        return QString::fromStdString(dir_.file("gone/report.pdf"));
    };
    pdf->trigger();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].text.startsWith("Cannot write \""));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("gone")));
}

// What keeps a control of a shown window from being used: lying (partly) outside the window,
// a list running under a button, a list too short to show a few lines. Empty when none does.
QStringList UnreachableControls(QWidget* window) {
    QStringList problems;
    const QRect inside = window->rect();
    const auto placed = [&](QWidget* w) { return QRect(w->mapTo(window, QPoint()), w->size()); };
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QPushButton*>(w) || qobject_cast<QListWidget*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w);
        if (!control || !w->isVisibleTo(window) || w->objectName().isEmpty() ||
            w->objectName().startsWith("qt_"))
            continue;
        if (!inside.contains(placed(w)))
            problems << w->objectName() + " is outside the window";
        if (!qobject_cast<QListWidget*>(w))
            continue;
        if (w->height() < 60)
            problems << w->objectName() + " is too short";
        for (QPushButton* b : buttons)
            if (b->isVisibleTo(window) && placed(w).intersects(placed(b)))
                problems << w->objectName() + " runs under " + b->objectName();
    }
    return problems;
}

// A laptop's screen: 1280 x 800 at a scale factor of 1.25 leaves 1024 x 640 for the windows,
// 1366 x 768 leaves that. Every window opens inside it with its title bar, shrinking its lists
// where it must, and keeps every control on it. CTest runs this on each of those screens
// (gui_small_screen, gui_laptop_screen); elsewhere it has no such screen and is skipped.
TEST_F(Windows, EveryWindowFitsALaptopsScreenWithEveryControl) {
    const char* expected = std::getenv("SORINEL_SMALL_SCREEN");
    if (!expected)
        GTEST_SKIP() << "runs as the CTest tests gui_small_screen and gui_laptop_screen";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(available.width()).arg(available.height()), expected)
        << "not the screen the test was started for";
    Start();
    const QString shaho = QString::fromStdString(Claim());
    const QString kokuho = QString::fromStdString(dir_.write(
        "1312345670_02_RECEIPTC.UKE", ClaimBytes("IR,2,13,1,1234567,,テスト医院\nRE,1,1112,"
                                                 "42204,国保　一,1,3450612,,,,,,,77\n")));
    const QString third = QString::fromStdString(dir_.write(
        "1312345670_03_RECEIPTC.UKE", ClaimBytes("IR,1,13,1,1234567,,テスト医院\nRE,1,1112,"
                                                 "42204,社保　二,1,3450612,,,,,,,78\n")));
    user_.chooseClaimFiles = [&] { return QStringList{third, kokuho, shaho}; };
    main_->OpenClaimFile();
    ASSERT_EQ(main_->TabCount(), 3);
    main_->show();
    WAIT_TRUE(main_->isVisible());
    QTabWidget* tabs = Find<QTabWidget>(main_, "fileTabs");
    for (int i = 0; i < 3; ++i) {
        const QRect tab(tabs->tabBar()->mapTo(tabs, tabs->tabBar()->tabRect(i).topLeft()),
                        tabs->tabBar()->tabRect(i).size());
        EXPECT_TRUE(tabs->rect().contains(tab)) << "tab " << i << " runs off the window";
    }

    DoubleClickPatient(1);
    windows_->Learning().Study(StudyItemOf(view_->ShownClaim(), ItemKind::Drug, 0),
                               view_->ShownClaim());
    main_->ShowMonthItems();
    ASSERT_GT(Find<QListWidget>(&windows_->MonthItems(), "itemList")->count(), 0);
    const std::pair<const char*, QWidget*> shown[] = {
        {"main window", main_},
        {"view", view_},
        {"learning dialog", &windows_->Learning()},
        {"review", &windows_->Review()},
        {"automatic learning", &windows_->AutoLearning()},
        {"about", &windows_->About()},
        {"まとめて学習", &windows_->MonthItems()},
    };
    for (const auto& [name, window] : shown) {
        SCOPED_TRACE(name);
        window->show();
        WAIT_TRUE(window->isVisible());
        QTest::qWait(10); // framed, and brought inside if its frame was larger than allowed for
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_GT(window->geometry().top(), frame.top()) << "no title bar";
        EXPECT_EQ(UnreachableControls(window), QStringList());
        if (window != main_)
            window->hide();
    }
    main_->hide();
}

TEST(ErrorBoxText, FullStopOnlyAfterCharactersThatSortAfterIt) {
    const std::pair<QString, QString> cases[] = {
        {"no such table: brain", "no such table: brain."},
        {"ends with a stop.", "ends with a stop."},
        {"ends with a bang!", "ends with a bang!"},
        {"ends with a slash/", "ends with a slash/."},
        {"病名もれ", "病名もれ."},
        {"", ""},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(ErrorBoxText(message), text) << message.toStdString();
}

// A server without the program's tables, or with a table of an earlier version, is said in the
// clerk's words, with whom to ask for what; the command line's words follow for that person.
TEST(FailureBoxText, AServerNotSetUpAsksForServerInit) {
    const std::string server = "postgresql://sorinel@db:5432/sorinel";
    const std::pair<ServerNotSetUp, QString> cases[] = {
        {ServerNotSetUp(server, {"Months"}),
         "学習データのサーバーに、このプログラムの表がありません。"},
        {ServerNotSetUp(server, "Auto", {"c5", "c6"}),
         "学習データのサーバーの表が、このバージョンのプログラムに合わせて更新されていません。"},
    };
    for (const auto& [failure, first] : cases) {
        const QString text = FailureBoxText(failure);
        EXPECT_EQ(text, first +
                            "システムの担当者に「sorinel-cli server init」を頼んでください。\n" +
                            QString::fromStdString(failure.what()) + ".")
            << text.toStdString();
    }
}

} // namespace

namespace {

TEST(QtInJapanese, MessageBoxButtonsSpeakJapanese) {
    ASSERT_TRUE(UseJapaneseForQt()) << "qtbase_ja is missing: scripts/deps.sh installs "
                                       "qt6-translations-l10n";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith("はい"))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith("キャンセル"))
        << box.button(QMessageBox::Cancel)->text().toStdString();
}

} // namespace
