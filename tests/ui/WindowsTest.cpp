#include "ui/WindowsFixture.h"

namespace {

using Windows = WindowsFixture;

TEST_F(Windows, StartsWithItsControlsAndNoFile) {
    Start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8");
    EXPECT_EQ(Find<QLabel>(form1_, "Label2")->text(), "ソリネル");
    EXPECT_EQ(Find<QLabel>(form1_, "Label1")->text(), "");
    EXPECT_EQ(MainList()->count(), 0);
    EXPECT_EQ(form2_->windowTitle(), "個別表示");
    for (QWidget* window : {static_cast<QWidget*>(form1_), static_cast<QWidget*>(form2_)})
        for (const char* name : {"N3", "N5"})
            EXPECT_TRUE(Find<QAction>(window, name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QAction>(form1_, "N6")->isEnabled());
}

TEST_F(Windows, OpenShowsCaptionSummaryAndEveryVerdictLine) {
    Start();
    chosen_ = QString::fromStdString(Claim());
    form1_->FileOpenClick();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8テスト医院");
    EXPECT_EQ(Find<QLabel>(form1_, "Label2")->text(), "12行3人分");
    EXPECT_EQ(Find<QLabel>(form1_, "Label1")->text(), chosen_);
    EXPECT_EQ(Lines(MainList()),
              (QStringList{"00123 山田　太郎          ○", "9 鈴木                病名もれ",
                           " 一二三四五六七八九十○"}));
}

TEST_F(Windows, CancelledDialogChangesNothingAndTheLabelOpensTheDialogToo) {
    Start();
    chosen_ = QString::fromStdString(Claim());
    form1_->FileOpenClick();
    chosen_.clear();
    QLabel* label1 = Find<QLabel>(form1_, "Label1");
    QTest::mouseClick(label1, Qt::LeftButton);
    EXPECT_EQ(dialogs_, 2);
    EXPECT_EQ(MainList()->count(), 3);
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8テスト医院");
}

TEST_F(Windows, DoubleClickShowsTheClaimWithMarkersAndSelection) {
    Start();
    form1_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(1);
    EXPECT_EQ(modals_, 1);
    EXPECT_EQ(Lines(ViewList("ListBox3")).first(), "　　診療日: 平成22年04月00日");
    EXPECT_EQ(Lines(ViewList("ListBox3")).at(2), "　　　氏名: 鈴木");
    EXPECT_EQ(ViewList("ListBox2")->count(), 0);
    EXPECT_EQ(Lines(ViewList("ListBox1")),
              QStringList{"初診料" + QString(34, ' ') + "; 270点, 1回"});
    EXPECT_EQ(ViewList("ListBox1")->currentRow(), -1);
    EXPECT_EQ(Lines(ViewList("ListBox4")),
              (QStringList{"鎮痛薬Ａ" + QString(32, ' ') + ";   2;     .点,  .回,病名漏れ",
                           "胃薬Ｂ" + QString(34, ' ') + ";   2;     .点,  .回,病名漏れ"}));
    EXPECT_EQ(ViewList("ListBox4")->currentRow(), 0); // the first unbacked line only
    EXPECT_EQ(ViewList("ListBox5")->count(), 0);
}

TEST_F(Windows, PreviousOnTheFirstAndNextOnTheLastStayThere) {
    Start();
    form1_->OpenFile(QString::fromStdString(Claim()));
    DoubleClickPatient(0);
    struct Step {
        const char* button;
        int row;
        QString name;
    };
    const Step steps[] = {{"befor", 0, "　　　氏名: 山田　太郎"},
                          {"next", 1, "　　　氏名: 鈴木"},
                          {"next", 2, "　　　氏名: 一二三四五六七八九十壱"},
                          {"next", 2, "　　　氏名: 一二三四五六七八九十壱"}};
    for (const Step& s : steps) {
        ViewList("ListBox3")->clear(); // proves the view is read again
        QTest::mouseClick(Find<QPushButton>(form2_, s.button), Qt::LeftButton);
        EXPECT_EQ(MainList()->currentRow(), s.row) << s.button;
        EXPECT_EQ(Lines(ViewList("ListBox3")).at(2), s.name) << s.button;
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Windows, VerdictLineIsRefreshedWhenTheDataChangedUnderneath) {
    Start();
    form1_->OpenFile(QString::fromStdString(Claim()));
    ASSERT_TRUE(MainList()->item(1)->text().endsWith("病名もれ"));
    {
        TSQLiteDatabase learn(dir_.file(kLearnFileName));
        for (const char* key : {"620000001IY-", "620000002IY-"})
            learn.ExecSQL("INSERT INTO musi VALUES (?, 'x');", {SqlParam::Text(key)});
    }
    DoubleClickPatient(1);
    EXPECT_EQ(MainList()->item(1)->text(), "9 鈴木                ○");
    EXPECT_EQ(ViewList("ListBox4")->currentRow(), -1);
}

TEST_F(Windows, FailingStatementIsShownAndTheLinesBeforeItStay) {
    {
        TSQLiteDatabase indication(dir_.file(kIndicationFileName));
        indication.ExecSQL("DROP TABLE spine;");
        indication.ExecSQL("CREATE TABLE spine (IyakuhinCode INTEGER, other TEXT);");
    }
    Start();
    form1_->OpenFile(QString::fromStdString(
        Claim("IR\nRE,,,42204,A,,,,,,,,,1\nRE,,,42204,B,,,,,,,,,2\nIY,,,620000002\n"
              "RE,,,42204,C\nGO\n")));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].title, "ソリネル");
    EXPECT_EQ(errors_[0].text, "Error executing SQL \"SELECT kounou FROM spine WHERE IyakuhinCode "
                               "= ? LIMIT 1;\" : no such column: kounou.");
    EXPECT_EQ(Lines(MainList()), (QStringList{"1 A                   ○", " "}));
}

TEST_F(Windows, StartUpFailureLeavesTheProgramRunningAndNamesTheFile) {
    std::filesystem::remove(dir_.path() / kLearnFileName);
    std::filesystem::remove(dir_.path() / kIndicationFileName);
    Start();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, "Error executing SQL \"CREATE INDEX IF NOT EXISTS brain_index on "
                               "brain (c1);\" : no such table: main.brain.");
    // data.dll was opened, and so created; start-up stopped there, before analyzE4.dll.
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / kLearnFileName));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kIndicationFileName));
    form1_->OpenFile(QString::fromStdString(Claim()));
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].text, "The database file \"" +
                                   QString::fromStdString(dir_.file(kLearnFileName)) +
                                   "\" is not usable: it could not be opened or prepared at "
                                   "start-up.");
    EXPECT_EQ(Lines(MainList()), QStringList{" "});
}

TEST_F(Windows, BadFilesAndEmptyListsAreReportedNotCrashed) {
    Start();
    form1_->OpenFile(QString::fromStdString(Claim()));
    const QString missing = QString::fromStdString(dir_.file("gone.UKE"));
    form1_->OpenFile(missing);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text,
              "Cannot read the claim file \"" + missing + "\": No such file or directory.");
    // Nothing of the previous file stays on show.
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8");
    EXPECT_EQ(Find<QLabel>(form1_, "Label2")->text(), "ソリネル");
    EXPECT_EQ(Find<QLabel>(form1_, "Label1")->text(), missing);
    EXPECT_EQ(MainList()->count(), 0);

    form1_->ListBox1DblClick();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].text, "No patient is selected: open a claim file and choose a patient "
                               "line first.");
    EXPECT_EQ(modals_, 0);

    const struct {
        std::string bytes;
        QString summary;
    } files[] = {{"", "0行0人分"}, {std::string("\x00\xFF\r\n\x1A", 5), "2行0人分"}};
    for (const auto& f : files) {
        form1_->OpenFile(QString::fromStdString(dir_.write("odd.UKE", f.bytes)));
        EXPECT_EQ(Find<QLabel>(form1_, "Label2")->text(), f.summary);
        EXPECT_EQ(MainList()->count(), 0);
    }
    EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(Windows, FailingMaintenanceAtTheEndIsShown) {
    Start();
    form1_->Core().Db().LearnDb->BeginTransaction(); // as a failure would have left it
    End();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text,
              "Could not retrieve data \"VACUUM;\" : cannot VACUUM from within a transaction.");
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

} // namespace
