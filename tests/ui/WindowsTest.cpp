#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/Rece.h"
#include "check/ClaimLines.h"
#include "common/Sjis.h"
#include "dataset/DataSet.h"
#include "db/SQLiteDatabase.h"
#include "support/TempDir.h"
#include "ui/Kobetu.h"

// Readable failure output for Qt texts.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
[sinryoukoui]
111000110 | 初診料
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 胃薬Ｂ
[spine]
620000001 | 腰痛症
[musi]
111000110SI- | 初診料
)";

const char* const kClaim = "IR,1,13,1,1234567,,テスト医院\n"
                           "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123\n"
                           "HO,1,1,1,2,560\n"
                           "SY,8830052,4220401,1\n"
                           "SI,,,111000110,,270,1\n"
                           "IY,,,620000001,1,12,7\n"
                           "RE,1,1112,42204,鈴木,1,4010203,,,,,,,9\n"
                           "SI,,,111000110,,270,1\n"
                           "IY,,,620000001,2,,\n"
                           "IY,,,620000002,2,,\n"
                           "RE,1,1112,20241001,一二三四五六七八九十壱,1,19911121,,,,,,,\n"
                           "GO\n";

struct Shown {
    QString title, text;
};

// The real windows over a data directory of their own, with the dialogs replaced by seams.
class Windows : public ::testing::Test {
protected:
    void SetUp() override { BuildDataSet(dir_.path(), kData); }

    void Start() {
        form1_ = std::make_unique<TForm1>(dir_.path(), [this](const QString& t, const QString& m) {
            errors_.push_back({t, m});
        });
        form2_ = std::make_unique<TForm2>(*form1_, form1_.get());
        form1_->SetView(form2_.get());
        form1_->showModal = [this](TForm2&) { ++modals_; };
        form1_->chooseFile = [this] {
            ++dialogs_;
            return chosen_;
        };
    }

    void TearDown() override {
        form2_.reset();
        form1_.reset();
    }

    std::string Claim(const char* utf8 = kClaim) {
        return dir_.write("claim.UKE", ClaimBytes(utf8));
    }

    template <class T> T* Find(QWidget* w, const char* name) {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QListWidget* MainList() { return Find<QListWidget>(form1_.get(), "ListBox1"); }
    QListWidget* ViewList(const char* name) { return Find<QListWidget>(form2_.get(), name); }

    static QStringList Lines(QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    void DoubleClickPatient(int row) {
        QListWidget* list = MainList();
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(modals_ + static_cast<int>(errors_.size()), clicksSeen_ + 1);
        ++clicksSeen_;
    }

    TempDir dir_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::vector<Shown> errors_;
    QString chosen_;
    int modals_ = 0, dialogs_ = 0, clicksSeen_ = 0;
};

TEST_F(Windows, StartsWithItsControlsAndNoFile) {
    Start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8");
    EXPECT_EQ(Find<QLabel>(form1_.get(), "Label2")->text(), "ソリネル");
    EXPECT_EQ(Find<QLabel>(form1_.get(), "Label1")->text(), "");
    EXPECT_EQ(MainList()->count(), 0);
    EXPECT_EQ(form2_->windowTitle(), "個別表示");
    // Disabled until their windows exist.
    for (const char* name : {"N6", "N3", "N5"})
        EXPECT_FALSE(Find<QAction>(form1_.get(), name)->isEnabled()) << name;
}

TEST_F(Windows, OpenShowsCaptionSummaryAndEveryVerdictLine) {
    Start();
    chosen_ = QString::fromStdString(Claim());
    form1_->FileOpenClick();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(form1_->windowTitle(), "ソリネル0.2.8テスト医院");
    EXPECT_EQ(Find<QLabel>(form1_.get(), "Label2")->text(), "12行3人分");
    EXPECT_EQ(Find<QLabel>(form1_.get(), "Label1")->text(), chosen_);
    EXPECT_EQ(Lines(MainList()),
              (QStringList{"00123 山田　太郎          ○", "9 鈴木                病名もれ",
                           " 一二三四五六七八九十○"}));
}

TEST_F(Windows, CancelledDialogChangesNothingAndTheLabelOpensTheDialogToo) {
    Start();
    chosen_ = QString::fromStdString(Claim());
    form1_->FileOpenClick();
    chosen_.clear();
    QLabel* label1 = Find<QLabel>(form1_.get(), "Label1");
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
        QTest::mouseClick(Find<QPushButton>(form2_.get(), s.button), Qt::LeftButton);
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
    EXPECT_EQ(errors_[0].text, QString::fromStdString(dir_.file(kIndicationFileName)) +
                                   ": Error executing SQL \"SELECT kounou FROM spine WHERE "
                                   "IyakuhinCode = ? LIMIT 1;\" : no such column: kounou.");
    EXPECT_EQ(Lines(MainList()), (QStringList{"1 A                   ○", " "}));
}

TEST_F(Windows, StartUpFailureLeavesTheProgramRunningAndNamesTheFile) {
    std::filesystem::remove(dir_.path() / kLearnFileName);
    std::filesystem::remove(dir_.path() / kIndicationFileName);
    Start();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, QString::fromStdString(dir_.file(kLearnFileName)) +
                                   ": Error executing SQL \"CREATE INDEX IF NOT EXISTS brain_index "
                                   "on brain (c1);\" : no such table: main.brain.");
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
    EXPECT_EQ(Find<QLabel>(form1_.get(), "Label2")->text(), "ソリネル");
    EXPECT_EQ(Find<QLabel>(form1_.get(), "Label1")->text(), missing);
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
        EXPECT_EQ(Find<QLabel>(form1_.get(), "Label2")->text(), f.summary);
        EXPECT_EQ(MainList()->count(), 0);
    }
    EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(Windows, FailingMaintenanceAtTheEndIsShown) {
    Start();
    form1_->Core().Db().LearnDb->BeginTransaction(); // as a failure would have left it
    form2_.reset();
    form1_.reset();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(
        errors_[0].text,
        QString::fromStdString(dir_.file(kLearnFileName)) +
            ": Could not retrieve data \"VACUUM;\" : cannot VACUUM from within a transaction.");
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
