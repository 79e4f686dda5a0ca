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

// The candidates are those of the item on the keyboard's row of the item list it was last in:
// the first unbacked item when the view opens, then wherever the row goes; a backed item has
// none, an unbacked one without any says so.
TEST_F(CandidateWindows, TheViewShowsTheCandidatesOfTheItemOnTheKeyboardsRow) {
    OpenView();
    // The item lines stay as they were.
    EXPECT_EQ(Lines(ViewList("procedures")),
              (QStringList{"初診料" + QString(34, ' ') + "; 270点, 1回",
                           "検査Ｘ" + QString(34, ' ') + ";  10点, 1回,病名漏れ"}));
    const struct {
        const char* what;
        std::function<void()> move;
        QString caption;
        QStringList lines;
    } steps[] = {
        {"the view opens", [] {}, "候補病名(&K)　検査Ｘ", {"頭痛（学習済み）"}},
        {"a backed item",
         [&] { QTest::keyClick(ViewList("procedures"), Qt::Key_Up); },
         "候補病名(&K)",
         {}},
        {"the focus to the drugs",
         [&] { ViewList("drugs")->setFocus(Qt::TabFocusReason); },
         "候補病名(&K)　胃薬Ｂ",
         {"腰痛症（学習済み 1人）", "頭痛（効能効果）"}},
        {"the next drug",
         [&] { QTest::keyClick(ViewList("drugs"), Qt::Key_Down); },
         "候補病名(&K)　胃薬Ｃ",
         {"急性上気道炎（統計 800・3人）"}},
        {"the diseases take the focus: the drug's stay",
         [&] { ViewList("diseases")->setFocus(Qt::TabFocusReason); },
         "候補病名(&K)　胃薬Ｃ",
         {"急性上気道炎（統計 800・3人）"}},
        {"a material nothing is known of",
         [&] { ViewList("materials")->setFocus(Qt::TabFocusReason); },
         "候補病名(&K)　特定機材エラー700010000",
         {"候補なし"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.move();
        EXPECT_EQ(CandidatesCaption(), s.caption);
        EXPECT_EQ(Lines(Candidates()), s.lines);
    }
    EXPECT_FALSE(Candidates()->item(0)->flags() & Qt::ItemIsSelectable); // "候補なし"
    // Alt+K: the keyboard's way to them.
    QTest::keyClick(ViewList("drugs"), Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Candidates()));
    EXPECT_TRUE(errors_.empty());
}

// A candidate the claim has in a form that may back the drug opens the dialog on that form, the
// confirmed one after the suspected; Enter stores the link. What was taught is what the next
// patient's candidates rest on.
TEST_F(CandidateWindows, ACandidateTheClaimHasOpensTheDialogOnItAndEnterTeachesIt) {
    OpenView();
    ViewList("drugs")->setFocus(Qt::TabFocusReason);
    ViewList("drugs")->setCurrentRow(1);
    ASSERT_EQ(Lines(Candidates()), QStringList{"急性上気道炎（統計 800・3人）"});
    Candidates()->setFocus(Qt::TabFocusReason);
    Candidates()->setCurrentRow(0);
    QTest::keyClick(Candidates(), Qt::Key_Return);
    WAIT_TRUE(Dialog().isVisible());
    EXPECT_EQ(shown_, (QStringList{"claimView", "learningDialog"}));
    EXPECT_EQ(Lines(DialogList()),
              (QStringList{"腰痛症の疑い", "急性上気道炎の疑い", "急性上気道炎", "学習不要"}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog()));
    WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(DialogList()));
    EXPECT_EQ(DialogList()->currentRow(), 2);
    QTest::keyClick(DialogList(), Qt::Key_Return);
    WAIT_EQ(Learned("SELECT * FROM brain WHERE c1 LIKE '620000003%'"),
            Rows{"620000003IY-4659007SY|胃薬Ｃ|急性上気道炎"});
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(MainList()->item(0)->text(), "1 患者Ａ              病名もれ");

    // Patient Ｂ lacks it: the link taught on Ａ is offered first, as taught.
    QTest::mouseClick(Find<QPushButton>(view_, "nextButton"), Qt::LeftButton);
    ASSERT_EQ(ViewList("drugs")->currentRow(), 0);
    EXPECT_EQ(Lines(Candidates()), QStringList{"急性上気道炎（学習済み 1人）"});
    EXPECT_TRUE(errors_.empty());
}

// A candidate the claim lacks, or has only as a suspected disease that may not back the drug,
// opens nothing: the note says the doctor must add it, until the candidates change.
TEST_F(CandidateWindows, ACandidateTheClaimCannotBackWithOpensNothingAndSaysSo) {
    OpenView();
    ViewList("drugs")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Lines(Candidates()), (QStringList{"腰痛症（学習済み 1人）", "頭痛（効能効果）"}));
    const struct {
        int candidate;
        QString note;
    } cases[] = {
        {0, "このレセプトの「腰痛症」は疑い病名のため、この項目を裏付けません。病名の追加は医師に"
            "依頼してください"},
        {1, "「頭痛」はこのレセプトにない病名です。病名の追加は医師に依頼してください"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        const QRect line = Candidates()->visualItemRect(Candidates()->item(c.candidate));
        QTest::mouseClick(Candidates()->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(Candidates()->viewport(), Qt::LeftButton, {}, line.center());
        WAIT_EQ(ViewNote(), c.note);
        EXPECT_EQ(shown_, QStringList{"claimView"});
        EXPECT_EQ(Candidates()->item(c.candidate)->toolTip(), c.note); // said before it is chosen
    }
    ViewList("drugs")->setCurrentRow(1);
    EXPECT_EQ(ViewNote(), "");
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"2"});
    EXPECT_TRUE(errors_.empty());
}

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
    EXPECT_EQ(FoundFor(ItemKind::Drug, "620000002", "胃薬Ｂ").at(0), "腰痛症（学習済み）");
    EXPECT_TRUE(errors_.empty());
}

// まとめて学習: each item's candidates after its patients, cut at the list's edge rather than
// scrolling it, whole in the tooltip; the diseases below are the claims' as before.
TEST_F(CandidateWindows, TheMonthTableShowsTheCandidatesAfterThePatients) {
    Start();
    main_->OpenFile(QString::fromStdString(dir_.write("shaho.UKE", ClaimBytes(kShaho))));
    main_->ShowMonthItems();
    MonthItemsWindow& table = windows_->MonthItems();
    QListWidget* items = Find<QListWidget>(&table, "itemList");
    const struct {
        const char* code;
        QString column, tooltip;
    } cases[] = {
        {"620000003", "　候補：急性上気道炎", "急性上気道炎（統計 800・3人）"},
        {"160000410", "　候補：頭痛", "頭痛（学習済み）"},
        {"620000002", "　候補：腰痛症・頭痛", "腰痛症（学習済み 1人）\n頭痛（効能効果）"},
        {"700010000", "", ""},
    };
    ASSERT_EQ(table.Items().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        int row = 0;
        while (row < items->count() && table.Items()[static_cast<std::size_t>(row)].code != c.code)
            ++row;
        ASSERT_LT(row, items->count());
        EXPECT_EQ(items->item(row)->text(),
                  FromSjis(MonthItemLine(table.Items()[static_cast<std::size_t>(row)])) + c.column);
        EXPECT_EQ(items->item(row)->toolTip(), c.tooltip);
        items->setCurrentRow(row);
        for (const QString& line : Lines(Find<QListWidget>(&table, "diseaseList")))
            EXPECT_FALSE(line.contains("候補")) << line.toStdString();
    }
    table.show();
    WAIT_TRUE(table.isVisible());
    table.resize(table.minimumSize());
    WAIT_EQ(table.size(), table.minimumSize());
    const QListWidgetItem* longest = items->item(0);
    ASSERT_GT(items->fontMetrics().horizontalAdvance(longest->text()), items->viewport()->width());
    EXPECT_EQ(items->visualItemRect(longest).width(), items->viewport()->width());
    table.hide();
    EXPECT_TRUE(errors_.empty());
}

// Without the statistics file (gone after the start made it) the other sources are offered, in
// the view and the table, and the file is not made again.
TEST_F(CandidateWindows, WithoutTheStatisticsFileTheOtherSourcesStay) {
    OpenView([&] { ASSERT_TRUE(std::filesystem::remove(dir_.file(kAutoStudyFileName))); });
    ViewList("drugs")->setFocus(Qt::TabFocusReason);
    ViewList("drugs")->setCurrentRow(1);
    EXPECT_EQ(Lines(Candidates()), QStringList{"候補なし"});
    ViewList("drugs")->setCurrentRow(0);
    EXPECT_EQ(Lines(Candidates()), (QStringList{"腰痛症（学習済み 1人）", "頭痛（効能効果）"}));
    view_->close();
    main_->ShowMonthItems();
    EXPECT_EQ(Find<QListWidget>(&windows_->MonthItems(), "itemList")->count(), 4);
    EXPECT_TRUE(errors_.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.file(kAutoStudyFileName)));
}

// Candidates that cannot be read leave the claim on show without them, the note saying why;
// once they can, they are read again.
TEST_F(CandidateWindows, CandidatesThatCannotBeReadLeaveTheViewAsItIs) {
    OpenView();
    const QStringList drugs = Lines(ViewList("drugs"));
    const auto rename = [&](const char* from, const char* to) {
        FileDatabase masters(dir_.file(kMasterFileName));
        masters.ExecSQL(std::string("ALTER TABLE ") + from + " RENAME TO " + to + ";");
    };
    rename("syoubyoumei", "away");
    // What the view read of them is kept for the claim: read again, they fail.
    main_->Candidates().LearnedDataChanged();
    ViewList("drugs")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ViewNote().startsWith("候補病名を読めませんでした: データファイル「"))
        << ViewNote().toStdString();
    EXPECT_EQ(Candidates()->count(), 0);
    EXPECT_EQ(Lines(ViewList("drugs")), drugs);
    EXPECT_TRUE(errors_.empty());

    rename("away", "syoubyoumei");
    ViewList("drugs")->setCurrentRow(1);
    ViewList("drugs")->setCurrentRow(0);
    EXPECT_EQ(ViewNote(), "");
    EXPECT_EQ(Lines(Candidates()), (QStringList{"腰痛症（学習済み 1人）", "頭痛（効能効果）"}));
    EXPECT_TRUE(errors_.empty());
}

} // namespace
