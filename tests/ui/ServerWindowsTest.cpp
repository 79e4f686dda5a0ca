// Windows of several terminals on one server: what one teaches backs the item at the other, and a
// server that cannot be reached is said in Japanese with nothing lost.
#include <QListWidget>

#include "WindowsFixture.h"
#include "db/PgDatabase.h"
#include "learning/ServerSetup.h"
#include "support/Rows.h"
#include "support/TestServer.h"
#include "ui/LearningDialog.h"

namespace {

const char* const kServerClaim = "IR,1,13,1,1234567,,テスト医院\n"
                                 "RE,1,1112,42204,患者Ａ,1,3450612,,,,,,,1\n"
                                 "SY,8830052,4220401,1\n"
                                 "IY,,,620000001,1,12,7\n"
                                 "RE,1,1112,42204,患者Ｂ,1,3450612,,,,,,,2\n"
                                 "IY,,,620000002,1,12,7\n"
                                 "GO\n";

class ServerWindows : public WindowsFixture {
protected:
    // The folder's learned data moved to a new database of `server`, and the windows on it.
    void StartOn(TestServer& server) {
        server_ = server.NewDatabase();
        InitServer(server_);
        UploadToServer(DataPlace(dir_.path(), server_));
        Start();
        main_->OpenFile(QString::fromStdString(Claim(kServerClaim)));
    }

    QListWidget* DialogList() { return Find<QListWidget>(&windows_->Learning(), "diseaseList"); }
    // Teaches at this terminal that patient B's drug needs no disease, as the clerk does: the
    // patient, the drug, the dialog's only line.
    void TeachExemption() {
        OpenDialog();
        ChooseLine();
    }
    void OpenDialog() {
        DoubleClickPatient(1);
        QListWidget* drugs = ViewList("drugs");
        drugs->setCurrentRow(0);
        QTest::mouseDClick(drugs->viewport(), Qt::LeftButton, {},
                           drugs->visualItemRect(drugs->item(0)).center());
        WAIT_EQ(static_cast<int>(shown_.size()), 2);
    }
    void ChooseLine() {
        QListWidget* list = DialogList();
        list->setCurrentRow(0);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(0)).center());
    }
};

TEST_F(ServerWindows, ALinkTaughtAtOneTerminalBacksThePatientAtTheOtherAfterItsNextCheck) {
    StartOn(TestServer::Shared());
    ASSERT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
    // The other terminal: a folder of its own with the same masters, the same server.
    TempDir other;
    BuildDataSet(other.path(), kData);
    std::vector<Shown> otherErrors;
    TestDialogs otherUser;
    otherUser.showNotice = [](const QString&) {};
    ProgramWindows second(
        DataPlace(other.path(), server_), QString(),
        [&](const QString& t, const QString& m) {
            otherErrors.push_back({t, m});
        },
        &otherUser);
    second.Main().SetSettingsFile(QString::fromStdString(other.file("settings.ini")));
    const QString claim =
        QString::fromStdString(other.write("claim.UKE", ClaimBytes(kServerClaim)));
    second.Main().OpenFile(claim);
    QListWidget* otherList = second.Main().findChild<QListWidget*>("patientList");
    ASSERT_EQ(otherList->count(), 2);
    EXPECT_EQ(otherList->item(1)->text(), "2 患者Ｂ              病名もれ");

    TeachExemption();
    WAIT_EQ(MainList()->item(1)->text(), QString("2 患者Ｂ              ○"));
    // Nothing reaches the other window until it checks again.
    EXPECT_EQ(otherList->item(1)->text(), "2 患者Ｂ              病名もれ");
    second.Main().OpenFile(claim);
    WAIT_EQ(otherList->item(1)->text(), QString("2 患者Ｂ              ○"));
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(otherErrors.empty());
    // The folder's data.dll was never the one written.
    EXPECT_TRUE(
        RowsOf(dir_.file(kLearnFileName), "SELECT * FROM musi WHERE c1 LIKE '62%'").empty());
}

TEST_F(ServerWindows, AServerGoneWhileTeachingIsSaidAndTheChoiceStaysToBeMadeAgain) {
    TestServer own;
    StartOn(own);
    ASSERT_TRUE(errors_.empty());
    // Shown as the clerk sees them, so that a window that closes is seen to.
    onModal_ = [](QDialog& window) { window.show(); };
    OpenDialog();
    own.Halt();
    ChooseLine();
    WAIT_EQ(errors_.size(), std::size_t{1});
    EXPECT_TRUE(errors_.front().text.contains("学習データのサーバー"))
        << errors_.front().text.toStdString();
    EXPECT_TRUE(errors_.front().text.contains("接続できませんでした"));
    EXPECT_FALSE(errors_.front().text.contains("password"));
    // The dialog stays open on the clerk's choice.
    EXPECT_TRUE(windows_->Learning().isVisible());
    EXPECT_EQ(DialogList()->currentRow(), 0);
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");

    // Back again: the same choice stores the exemption, over a connection made anew.
    own.Resume();
    ChooseLine();
    WAIT_EQ(MainList()->item(1)->text(), QString("2 患者Ｂ              ○"));
    EXPECT_EQ(errors_.size(), std::size_t{1});
}

TEST_F(ServerWindows, AServerThatCannotBeReachedAtTheStartIsSaidInJapanese) {
    server_ = "postgresql://sorinel:hunter2@127.0.0.1:1/sorinel";
    Start();
    WAIT_EQ(errors_.size(), std::size_t{1});
    const QString text = errors_.front().text;
    EXPECT_TRUE(text.contains("学習データのサーバー「postgresql://sorinel@127.0.0.1:1/sorinel」"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("hunter2"));
}

// An address the server's client library cannot read never takes the window down: the start
// says in Japanese that the setting is wrong (never repeating the password), the status line
// names no server, and the window goes on, saying the same for a file opened on it.
TEST_F(ServerWindows, AnAddressThatCannotBeReadIsSaidInJapaneseAndTheWindowGoesOn) {
    for (const char* address : {
             "postgresql://clerk:hunter2@127.0.0.1/sorinel?bogus=1",
             "postgresql://clerk:hunter2@127.0.0.1/sorinel?sslmode",
             "postgres://%zz:hunter2@host/db",
             "postgresql://clerk:hunter2@[::1:5432/sil",
             "postgresql://clerk:hunter2@127.0.0.1:notaport/sorinel",
         }) {
        SCOPED_TRACE(address);
        errors_.clear();
        server_ = address;
        Start();
        WAIT_EQ(errors_.size(), std::size_t{1});
        for (const Shown& e : errors_) {
            EXPECT_TRUE(e.text.startsWith("学習データのサーバーの設定が正しくありません。"))
                << e.text.toStdString();
            EXPECT_FALSE(e.text.contains("hunter2")) << e.text.toStdString();
        }
        const QLabel* where = Find<QLabel>(main_, "dataDirLabel");
        EXPECT_TRUE(where->text().contains("（サーバーの設定が正しくありません）"))
            << where->text().toStdString();
        main_->OpenFile(QString::fromStdString(Claim(kServerClaim)));
        ASSERT_EQ(errors_.size(), std::size_t{2});
        EXPECT_TRUE(errors_.back().text.startsWith("学習データのサーバーの設定が正しくありません"))
            << errors_.back().text.toStdString();
        End();
    }
}

// A terminal switched to the server whose folder still holds what it taught is told once that
// its own links and exemptions are not used until they are moved there.
TEST_F(ServerWindows, ATerminalWithLearnedDataOfItsOwnIsToldOnce) {
    server_ = TestServer::Shared().NewDatabase();
    InitServer(server_);
    const std::string links = RowsOf(dir_.file(kLearnFileName), "SELECT count(*) FROM brain")[0];
    Start();
    WAIT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].contains("学習済み項目 " + QString::fromStdString(links) + " 件"))
        << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains("sorinel-cli server upload"));
    EXPECT_FALSE(notices_[0].contains("マスターの取り込み"));
    End();
    Start();
    QTest::qWait(50);
    EXPECT_EQ(notices_.size(), 1); // once
    EXPECT_TRUE(errors_.empty());
}

// Started while the server is away, with a password in its address: every box names the server
// without the password and says it cannot be reached (never that the folder's files are
// unusable, never to import masters); once the server is back, the next file opens on it.
TEST_F(ServerWindows, AServerAwayAtTheStartIsUsedOnceItIsBack) {
    TestServer own;
    const std::string address = own.NewDatabase();
    InitServer(address);
    server_ = "postgresql://sorinel:hunter2@" +
              address.substr(std::string("postgresql://sorinel@").size());
    own.Halt();
    Start();
    WAIT_EQ(errors_.size(), std::size_t{1});
    const QString claim = QString::fromStdString(Claim(kServerClaim));
    main_->OpenFile(claim);
    ASSERT_EQ(errors_.size(), std::size_t{2});
    for (const Shown& e : errors_) {
        EXPECT_TRUE(e.text.contains("学習データのサーバー「" +
                                    QString::fromStdString(ServerDisplayName(server_)) +
                                    "」に接続できませんでした"))
            << e.text.toStdString();
        EXPECT_FALSE(e.text.contains("hunter2"));
        EXPECT_FALSE(e.text.contains("マスターの取り込み"));
        EXPECT_FALSE(e.text.contains("データファイル"));
    }
    EXPECT_EQ(MainList()->count(), 0);

    own.Resume();
    main_->OpenFile(claim);
    EXPECT_EQ(errors_.size(), std::size_t{2});
    ASSERT_EQ(MainList()->count(), 2);
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");
}

} // namespace
