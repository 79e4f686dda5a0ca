#include <QLineEdit>
#include <QShortcut>

#include "data/DataFiles.h"
#include "support/Rows.h"
#include "ui/ReviewWindow.h"
#include "ui/WindowsFixture.h"

namespace {

using Rows = std::vector<std::string>;

// 社保: 胃薬Ｂ beside 腰痛症 twice, once also beside an uncoded disease; a material without any
// disease. 国保: 胃薬Ｂ beside 腰痛症 once more.
const char* const kShaho = "IR,1,13,1,1234567,,テスト医院\n"
                           "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                           "SY,8830052,4220401,1\n"
                           "IY,,,620000002,1,12,7\n"
                           "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                           "SY,0000999,4220401,1,,胃痛\n"
                           "SY,8830052,4220401,1\n"
                           "IY,,,620000002,1,12,7\n"
                           "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                           "TO,,,700010000,,24,1\n";
const char* const kKokuho = "IR,2,13,1,1234567,,テスト医院\n"
                            "RE,1,1112,42204,四,1,3450612,,,,,,,4\n"
                            "SY,8830052,4220401,1\n"
                            "IY,,,620000002,1,12,7\n";

class MonthTable : public WindowsFixture {
protected:
    // The small data set, and 胃炎; items whose names are full-width letters and katakana, for
    // the search.
    void SetUp() override {
        BuildDataSet(dir_.path(), std::string(kData) + "[syoubyoumei]\n4600002 | 胃炎\n"
                                                       "[sinryoukoui]\n160000011 | ＣＲＰ\n"
                                                       "160000012 | ＴＰ\n"
                                                       "[iyakuhin]\n620000011 | ＰＬ配合顆粒\n"
                                                       "620000012 | ロキソニン錠６０ｍｇ\n");
    }

    void Open(const char* shaho = kShaho, const char* kokuho = kKokuho) {
        Start();
        QStringList files{QString::fromStdString(dir_.write("shaho.UKE", ClaimBytes(shaho)))};
        if (kokuho)
            files << QString::fromStdString(dir_.write("kokuho.UKE", ClaimBytes(kokuho)));
        main_->OpenFiles(files);
        ASSERT_EQ(main_->TabCount(), files.size());
        ASSERT_TRUE(errors_.empty());
    }

    MonthItemsWindow& Table() { return windows_->MonthItems(); }
    QListWidget* Items() { return Find<QListWidget>(&Table(), "itemList"); }
    QListWidget* Diseases() { return Find<QListWidget>(&Table(), "diseaseList"); }
    QLineEdit* SearchField() { return Find<QLineEdit>(&Table(), "searchField"); }

    // The window shown for real, so that keys reach it.
    void ShowForKeys() {
        main_->ShowMonthItems();
        ASSERT_EQ(shown_.last(), "monthItemsWindow");
        Table().show();
        Table().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Table()));
    }

    // The verdicts of every tab's patients, "○" or "病名もれ" at their ends.
    QStringList Verdicts() {
        QStringList verdicts;
        auto* tabs = Find<QTabWidget>(main_, "fileTabs");
        for (int t = 0; t < tabs->count(); ++t) {
            auto* list = Find<QListWidget>(tabs->widget(t), "patientList");
            for (int i = 0; i < list->count(); ++i)
                verdicts << (list->item(i)->text().endsWith("○") ? "○" : "病名もれ");
        }
        return verdicts;
    }

    static QStringList Shown(QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                lines << list->item(i)->text().simplified();
        return lines;
    }

    Rows Learned(const std::string& sql) { return RowsOf(dir_.file(kLearnFileName), sql); }

    // The row of the item of that code, -1 when the table has none.
    int RowOf(const std::string& code) {
        for (std::size_t r = 0; r < Table().Items().size(); ++r)
            if (Table().Items()[r].code == code)
                return static_cast<int>(r);
        return -1;
    }
};

// By the keys alone: Enter on an item, Enter on its first disease links them, and every
// patient of both files with that disease is backed; Delete stores 学習不要 (asked first for an
// item without diseases); Ctrl+Z takes each store back in turn, from the search field too.
TEST_F(MonthTable, TheKeysTeachEveryOpenFileAndCtrlZTakesBack) {
    Open();
    ShowForKeys();
    EXPECT_EQ(Find<QLabel>(&Table(), "itemsCaption")->text(), "病名のない項目 2件（のべ 4人）");
    EXPECT_EQ(Shown(Items()), (QStringList{"医薬品 620000002 胃薬Ｂ 3人",
                                           "特定機材 700010000 特定機材エラー700010000 1人"}));
    EXPECT_EQ(Items()->currentRow(), 0);
    EXPECT_EQ(Shown(Diseases()), (QStringList{"腰痛症 3人", "例外コード（胃痛） 1人", "学習不要"}));
    EXPECT_EQ(Verdicts(), (QStringList{"病名もれ", "病名もれ", "病名もれ", "病名もれ"}));

    QTest::keyClick(Items(), Qt::Key_Return);
    WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Diseases()));
    QTest::keyClick(Diseases(), Qt::Key_Escape); // back up, the window staying
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Items()));
    EXPECT_TRUE(Table().isVisible());
    QTest::keyClick(Items(), Qt::Key_Return);
    WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Diseases()));
    EXPECT_EQ(Diseases()->currentRow(), 0);
    QTest::keyClick(Diseases(), Qt::Key_Return);
    WAIT_EQ(Learned("SELECT * FROM brain"), Rows{"620000002IY-8830052SY|胃薬Ｂ|腰痛症"});
    EXPECT_EQ(Verdicts(), (QStringList{"○", "○", "病名もれ", "○"}));
    EXPECT_EQ(Shown(Items()), QStringList{"特定機材 700010000 特定機材エラー700010000 1人"});
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Items()));
    EXPECT_EQ(Diseases()->currentRow(), -1); // "学習不要" alone is never chosen in advance

    confirm_ = false; // "いいえ", the question's default
    QTest::keyClick(Items(), Qt::Key_Delete);
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(user_.over, &windows_->MonthItems());
    EXPECT_TRUE(questions_[0].contains("特定機材エラー700010000"));
    EXPECT_EQ(Learned("SELECT count(*) FROM musi"), Rows{"1"}); // the data set's own
    confirm_ = true;
    QTest::keyClick(Items(), Qt::Key_Delete);
    EXPECT_EQ(Learned("SELECT * FROM musi WHERE c1 LIKE '7%'"),
              Rows{"700010000TO-|特定機材エラー700010000"});
    EXPECT_EQ(Verdicts(), (QStringList{"○", "○", "○", "○"}));
    EXPECT_EQ(Items()->count(), 0);
    EXPECT_EQ(Find<QLabel>(&Table(), "itemsCaption")->text(), "病名のない項目 0件（のべ 0人）");

    SearchField()->setFocus();
    QTest::keyClick(SearchField(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Learned("SELECT count(*) FROM musi"), Rows{"1"});
    EXPECT_EQ(Verdicts(), (QStringList{"○", "○", "病名もれ", "○"}));
    QTest::keyClick(Items(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});
    EXPECT_EQ(Verdicts(), (QStringList{"病名もれ", "病名もれ", "病名もれ", "病名もれ"}));
    EXPECT_EQ(Items()->count(), 2);
    EXPECT_EQ(Items()->currentRow(), 0); // the item taken back is chosen again
    EXPECT_FALSE(Find<QPushButton>(&Table(), "undoButton")->isEnabled());
    Table().hide();
    EXPECT_TRUE(errors_.empty());
    const QList<QShortcut*> keys = Table().findChildren<QShortcut*>();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0]->key(), QKeySequence(QKeySequence::Undo));
}

// The search keeps the items whose line or diseases hold the text; Enter goes on to them.
TEST_F(MonthTable, TheSearchFindsItemsByCodeNameAndDisease) {
    Open();
    ShowForKeys();
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"胃痛", {"医薬品 620000002 胃薬Ｂ 3人"}},
        {"7000", {"特定機材 700010000 特定機材エラー700010000 1人"}},
        {"腰痛", {"医薬品 620000002 胃薬Ｂ 3人"}},
        {"なし", {}},
        {"", {"医薬品 620000002 胃薬Ｂ 3人", "特定機材 700010000 特定機材エラー700010000 1人"}},
    };
    for (const auto& c : cases) {
        SearchField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(Shown(Items()), c.items) << c.text;
        // The chosen item is one on show, and its diseases are below.
        const QListWidgetItem* chosen = Items()->currentItem();
        EXPECT_EQ(chosen && !chosen->isHidden(), !c.items.isEmpty()) << c.text;
        EXPECT_EQ(Diseases()->count() > 0, !c.items.isEmpty()) << c.text;
    }
    SearchField()->setFocus();
    QTest::keyClicks(SearchField(), "7000");
    QTest::keyClick(SearchField(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Items()));
    EXPECT_TRUE(Table().isVisible()); // Enter did not close the window
    EXPECT_EQ(Items()->currentRow(), 1);
    Table().hide();
}

// What the table stores is the review's to delete, and the review's undo stores it again; the
// table follows at its next showing.
TEST_F(MonthTable, TheReviewDeletesAndRestoresWhatTheTableStored) {
    Open();
    main_->ShowMonthItems();
    Diseases()->setCurrentRow(1);
    Table().ChooseDisease();
    EXPECT_EQ(questions_.size(), 1); // the uncoded disease: asked, and answered "はい"
    EXPECT_EQ(Learned("SELECT * FROM brain"), Rows{"620000002IY-0000999SY|胃薬Ｂ|例外コード"});
    // Every uncoded disease is one code: the link backs the drug beside either.
    EXPECT_EQ(Verdicts(), (QStringList{"病名もれ", "○", "病名もれ", "病名もれ"}));
    EXPECT_EQ(Shown(Diseases()), (QStringList{"腰痛症 2人", "学習不要"}));

    ReviewWindow& review = windows_->Review();
    onModal_ = [&](QDialog& window) {
        if (window.objectName() != "reviewWindow")
            return;
        QListWidget* links = Find<QListWidget>(&review, "linkList");
        ASSERT_EQ(Lines(links), QStringList{"胃薬Ｂ--例外コード"});
        links->setCurrentRow(0);
        review.DeleteChosenLink();
        EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});
        review.Undo();
        EXPECT_EQ(Learned("SELECT * FROM brain"), Rows{"620000002IY-0000999SY|胃薬Ｂ|例外コード"});
        links->setCurrentRow(0);
        review.DeleteChosenLink();
    };
    main_->ShowReview();
    onModal_ = nullptr;
    main_->ShowMonthItems();
    EXPECT_EQ(Verdicts(), (QStringList{"病名もれ", "病名もれ", "病名もれ", "病名もれ"}));
    EXPECT_EQ(Table().Items().front().patients, 3);
    // Taken back in the review, the table's own undo has nothing left to take, and says so.
    ASSERT_TRUE(Find<QPushButton>(&Table(), "undoButton")->isEnabled());
    Table().Undo();
    EXPECT_TRUE(Find<QLabel>(&Table(), "noteLabel")->text().startsWith("取り消すものがありません"));
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});
    EXPECT_FALSE(Find<QPushButton>(&Table(), "undoButton")->isEnabled());
    EXPECT_TRUE(errors_.empty());
}

// Without an open file the table says so and offers nothing.
TEST_F(MonthTable, WithoutAFileTheTableIsEmpty) {
    Start();
    main_->ShowMonthItems();
    EXPECT_EQ(Find<QLabel>(&Table(), "itemsCaption")->text(), "レセプトファイルが開かれていません");
    EXPECT_EQ(Items()->count(), 0);
    EXPECT_EQ(Diseases()->count(), 0);
    Table().ChooseDisease();
    Table().ExemptChosenItem();
    EXPECT_EQ(Learned("SELECT count(*) FROM musi"), Rows{"1"});
    EXPECT_TRUE(errors_.empty());
}

// 一 and 四: a procedure, a drug and a material beside 腰痛症; 二: the same kinds without any
// disease; 三: 胃薬Ｂ backed by 胃炎 (a link the test stores).
const char* const kKinds = "IR,1,13,1,1234567,,テスト医院\n"
                           "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                           "SY,8830052,4220401,1\n"
                           "SI,,,111000111,,10,1\n"
                           "IY,,,620000002,1,12,7\n"
                           "TO,,,700010000,,24,1\n"
                           "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                           "SI,,,111000112,,10,1\n"
                           "IY,,,620000003,1,12,7\n"
                           "TO,,,700010001,,24,1\n"
                           "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                           "SY,4600002,4220401,1\n"
                           "IY,,,620000002,1,12,7\n"
                           "RE,1,1112,42204,四,1,3450612,,,,,,,4\n"
                           "SY,8830052,4220401,1\n"
                           "SI,,,111000111,,10,1\n";

// 学習不要 is asked once before it is stored, by the Delete key and by its line alike: for a drug,
// a material or an item beside diseases with how many patients of the open files have it (backed
// or not), for a procedure without any disease as before; "いいえ" stores nothing.
TEST_F(MonthTable, WideExemptionsAreAskedOnceAndNoStoresNothing) {
    {
        FileDatabase learn(dir_.file(kLearnFileName));
        learn.ExecSQL("INSERT INTO brain VALUES ('620000002IY-4600002SY', '胃薬Ｂ', '胃炎');");
    }
    Open(kKinds, nullptr);
    main_->ShowMonthItems();
    const QStringList table = Shown(Items());
    ASSERT_EQ(table.size(), 6);
    const QString noDisease = "のレセプトには傷病名がありません。";
    const QString everyone = "これからはどの患者でも病名もれになりません";
    const struct {
        const char* code;
        QStringList says, saysNot;
    } cases[] = {
        {"111000111",
         {"診療行為「診療行為エラー111000111」を「学習不要」", "2人の患者"},
         {noDisease}},
        {"620000002", {"医薬品「胃薬Ｂ」を「学習不要」", "「胃薬Ｂ」のある2人の患者"}, {noDisease}},
        {"700010000", {"特定機材「特定機材エラー700010000」", "1人の患者"}, {noDisease}},
        {"111000112", {"「診療行為エラー111000112」" + noDisease, everyone}, {"人の患者"}},
        {"620000003", {"「医薬品エラー620000003」" + noDisease, "1人の患者"}, {everyone}},
        {"700010001", {"「特定機材エラー700010001」" + noDisease, "1人の患者"}, {everyone}},
    };
    confirm_ = false;
    for (const auto& c : cases)
        for (const bool byDelete : {true, false}) {
            SCOPED_TRACE(std::string(c.code) + (byDelete ? " Delete" : " 学習不要"));
            questions_.clear();
            Items()->setCurrentRow(RowOf(c.code));
            if (byDelete) {
                Table().ExemptChosenItem();
            } else {
                Diseases()->setCurrentRow(Diseases()->count() - 1);
                ASSERT_EQ(Diseases()->currentItem()->text(), "学習不要");
                Table().ChooseDisease();
            }
            ASSERT_EQ(questions_.size(), 1);
            for (const QString& part : c.says)
                EXPECT_TRUE(questions_[0].contains(part)) << questions_[0].toStdString();
            for (const QString& part : c.saysNot)
                EXPECT_FALSE(questions_[0].contains(part)) << questions_[0].toStdString();
            EXPECT_EQ(Learned("SELECT count(*) FROM musi"), Rows{"1"}); // the data set's own
            EXPECT_EQ(Shown(Items()), table);
            EXPECT_FALSE(Find<QPushButton>(&Table(), "undoButton")->isEnabled());
        }
    // "はい" stores it.
    confirm_ = true;
    Items()->setCurrentRow(RowOf("620000002"));
    Table().ExemptChosenItem();
    EXPECT_EQ(Learned("SELECT * FROM musi WHERE c1 LIKE '6%'"), Rows{"620000002IY-|胃薬Ｂ"});
    EXPECT_EQ(RowOf("620000002"), -1);
    EXPECT_TRUE(errors_.empty());
}

// 一: beside the uncoded disease only; 二 and 三: a procedure beside it more often than beside
// 腰痛症.
const char* const kUncoded = "IR,1,13,1,1234567,,テスト医院\n"
                             "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
                             "SY,0000999,4220401,1,,胃痛\n"
                             "SY,0000999,4220401,1,,頸部挫傷\n"
                             "IY,,,620000002,1,12,7\n"
                             "RE,1,1112,42204,二,1,3450612,,,,,,,2\n"
                             "SY,0000999,4220401,1,,胃痛\n"
                             "SY,8830052,4220401,1\n"
                             "SI,,,111000111,,10,1\n"
                             "RE,1,1112,42204,三,1,3450612,,,,,,,3\n"
                             "SY,0000999,4220401,1,,胃痛\n"
                             "SI,,,111000111,,10,1\n";

// The uncoded disease comes after the others, however frequent, and is never chosen in advance;
// a link to it is asked first, saying that it backs the item beside every uncoded disease.
TEST_F(MonthTable, TheUncodedDiseaseComesLastAndItsLinkIsAsked) {
    Open(kUncoded, nullptr);
    ShowForKeys();
    const struct {
        const char* code;
        QStringList diseases;
        int chosen;
    } cases[] = {
        {"111000111", {"腰痛症 1人", "例外コード（胃痛） 2人", "学習不要"}, 0},
        {"620000002", {"例外コード（胃痛） 1人", "例外コード（頸部挫傷） 1人", "学習不要"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Items()->setFocus();
        Items()->setCurrentRow(RowOf(c.code));
        EXPECT_EQ(Shown(Diseases()), c.diseases);
        QTest::keyClick(Items(), Qt::Key_Return);
        WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Diseases()));
        EXPECT_EQ(Diseases()->currentRow(), c.chosen);
    }
    // Enter with nothing chosen stores nothing.
    QTest::keyClick(Diseases(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});

    Items()->setCurrentRow(RowOf("111000111"));
    Diseases()->setCurrentRow(1);
    confirm_ = false;
    Table().ChooseDisease();
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].contains("「診療行為エラー111000111」を「例外コード」に結び付ける"))
        << questions_[0].toStdString();
    EXPECT_TRUE(questions_[0].contains("書かれた病名が何であっても"))
        << questions_[0].toStdString();
    EXPECT_EQ(Learned("SELECT count(*) FROM brain"), Rows{"0"});
    EXPECT_EQ(Items()->count(), 2);
    confirm_ = true;
    Table().ChooseDisease();
    EXPECT_EQ(Learned("SELECT * FROM brain"),
              Rows{"111000111SI-0000999SY|診療行為エラー111000111|例外コード"});
    EXPECT_EQ(RowOf("111000111"), -1);
    Table().hide();
    EXPECT_TRUE(errors_.empty());
}

// As in the main window, Escape empties the search before it closes the window. A store left to
// undo outlives the window, which opens again with its whole table and an empty search.
TEST_F(MonthTable, EscapeEmptiesTheSearchFirstAndTheUndoOutlivesTheWindow) {
    Open();
    ShowForKeys();
    SearchField()->setFocus();
    SearchField()->setText("胃痛");
    ASSERT_EQ(Shown(Items()).size(), 1);
    QTest::keyClick(SearchField(), Qt::Key_Escape);
    EXPECT_EQ(SearchField()->text(), "");
    EXPECT_EQ(Shown(Items()).size(), 2);
    EXPECT_TRUE(Table().isVisible());
    // From the rows too.
    SearchField()->setText("なし");
    Items()->setFocus();
    QTest::keyClick(Items(), Qt::Key_Escape);
    EXPECT_EQ(SearchField()->text(), "");
    EXPECT_TRUE(Table().isVisible());
    QTest::keyClick(Items(), Qt::Key_Escape);
    EXPECT_FALSE(Table().isVisible());

    // A store, then the window closed while a search hides every row.
    ShowForKeys();
    Items()->setCurrentRow(RowOf("700010000"));
    QTest::keyClick(Items(), Qt::Key_Delete);
    ASSERT_EQ(Learned("SELECT c1 FROM musi WHERE c1 LIKE '7%'"), Rows{"700010000TO-"});
    SearchField()->setText("なし");
    ASSERT_TRUE(Shown(Items()).isEmpty());
    Table().close();

    main_->ShowMonthItems();
    EXPECT_EQ(SearchField()->text(), "");
    EXPECT_EQ(Shown(Items()), QStringList{"医薬品 620000002 胃薬Ｂ 3人"});
    EXPECT_EQ(Items()->currentRow(), 0);
    ASSERT_TRUE(Find<QPushButton>(&Table(), "undoButton")->isEnabled());
    Table().Undo();
    EXPECT_EQ(Learned("SELECT count(*) FROM musi WHERE c1 LIKE '7%'"), Rows{"0"});
    EXPECT_EQ(Items()->count(), 2);
    EXPECT_EQ(Items()->currentItem()->text().simplified(),
              "特定機材 700010000 特定機材エラー700010000 1人"); // the item taken back
    EXPECT_FALSE(Find<QPushButton>(&Table(), "undoButton")->isEnabled());
    EXPECT_TRUE(errors_.empty());
}

// The search compares as the main window's does: half- and full-width letters, digits and
// kana alike, either case.
TEST_F(MonthTable, TheSearchEvensOutWidthsCaseAndKana) {
    Open("IR,1,13,1,1234567,,テスト医院\n"
         "RE,1,1112,42204,一,1,3450612,,,,,,,1\n"
         "SI,,,160000011,,10,1\n"
         "SI,,,160000012,,10,1\n"
         "IY,,,620000011,1,12,7\n"
         "IY,,,620000012,1,12,7\n",
         nullptr);
    main_->ShowMonthItems();
    const QString crp = "診療行為 160000011 ＣＲＰ 1人", tp = "診療行為 160000012 ＴＰ 1人",
                  pl = "医薬品 620000011 ＰＬ配合顆粒 1人",
                  loxo = "医薬品 620000012 ロキソニン錠６０ｍｇ 1人";
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"TP", {tp}},
        {"tp", {tp}},
        {"ｔｐ", {tp}},
        {"Ｔｐ", {tp}},
        {"crp", {crp}},
        {"pl", {pl}},
        {"ﾛｷｿ", {loxo}},
        {"ろきそ", {loxo}},
        {"ﾛｷｿﾆﾝ錠60MG", {loxo}},
        {"６２００００", {pl, loxo}},
        {"ﾛｷﾞ", {}},
    };
    for (const auto& c : cases) {
        SearchField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(Shown(Items()), c.items) << c.text;
    }
    EXPECT_TRUE(errors_.empty());
}

} // namespace
