// The window while the program waits for a server that does not answer: after a second a small
// window says so, 中止 ends the wait at once with nothing stored, and a wait nobody stops ends at
// the bound. A real server behind tools/netproxy, which goes silent.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include "WindowsFixture.h"
#include "db/ServerWait.h"
#include "learning/ServerSetup.h"
#include "support/NetProxy.h"
#include "support/TestServer.h"

namespace {

const char* const kWaitClaim = "IR,1,13,1,1234567,,テスト医院\n"
                               "RE,1,1112,42204,患者Ａ,1,3450612,,,,,,,1\n"
                               "SY,8830052,4220401,1\n"
                               "IY,,,620000001,1,12,7\n"
                               "RE,1,1112,42204,患者Ｂ,1,3450612,,,,,,,2\n"
                               "IY,,,620000002,1,12,7\n"
                               "GO\n";

QWidget* ShownWaitWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "serverWaitDialog" && w->isVisible())
            return w;
    return nullptr;
}

class ServerWaitWindowTest : public WindowsFixture {
protected:
    void TearDown() override {
        WindowsFixture::TearDown();
        SetServerTimeout(kServerTimeout);
    }

    // The windows on a server reached through the relay, the dialog open on patient B's drug.
    void StartThroughRelay(std::chrono::milliseconds bound) {
        SetServerTimeout(bound);
        TestServer& server = TestServer::Shared();
        const std::string address = server.NewDatabase();
        InitServer(address);
        UploadToServer(DataPlace(dir_.path(), address));
        proxy_ = std::make_unique<NetProxy>(server.Port());
        server_ = proxy_->Through(address, server.Port());
        Start();
        main_->OpenFile(QString::fromStdString(Claim(kWaitClaim)));
        onModal_ = [](QDialog& window) { window.show(); };
        DoubleClickPatient(1);
        QListWidget* drugs = ViewList("drugs");
        drugs->setCurrentRow(0);
        QTest::mouseDClick(drugs->viewport(), Qt::LeftButton, {},
                           drugs->visualItemRect(drugs->item(0)).center());
        WAIT_EQ(static_cast<int>(shown_.size()), 2);
    }

    // Chooses the dialog's line, which stores an exemption on the server, while `meanwhile`
    // watches every 50 ms from within the wait; answers how long the choice took to handle.
    double ChooseLine(const std::function<void()>& meanwhile) {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, meanwhile);
        watch.start(50);
        QListWidget* list = Find<QListWidget>(&windows_->Learning(), "diseaseList");
        list->setCurrentRow(0);
        QElapsedTimer took;
        took.start();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(0)).center());
        // The choice is handled once its event is.
        QCoreApplication::sendPostedEvents(list);
        return static_cast<double>(took.elapsed()) / 1000;
    }

    std::unique_ptr<NetProxy> proxy_;
};

TEST_F(ServerWaitWindowTest, AfterASecondAWindowOffersToStopAndStoppingEndsTheWaitAtOnce) {
    StartThroughRelay(std::chrono::seconds(20));
    proxy_->Silent();
    QElapsedTimer since;
    since.start();
    qint64 shownAt = -1;
    QString said;
    const double took = ChooseLine([&] {
        QWidget* w = ShownWaitWindow();
        if (!w || shownAt >= 0)
            return;
        shownAt = since.elapsed();
        said = w->findChild<QLabel*>()->text();
        EXPECT_TRUE(w->isModal());
        QTest::mouseClick(w->findChild<QPushButton*>("cancelServerWaitButton"), Qt::LeftButton);
    });
    EXPECT_GE(shownAt, 900);
    EXPECT_EQ(said, QStringLiteral("学習データのサーバーの応答を待っています…"));
    // Ended by 中止, long before the bound, and the window gone with the wait.
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(ShownWaitWindow(), nullptr);
    ASSERT_EQ(errors_.size(), std::size_t{1});
    EXPECT_TRUE(errors_.front().text.contains("中止しました"))
        << errors_.front().text.toStdString();
    // Nothing was stored, and the clerk's choice stays to be made again.
    EXPECT_TRUE(windows_->Learning().isVisible());
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");

    // The link back (what went silent was lost on the way: those connections end), the same
    // choice goes through on new ones.
    proxy_->Pass();
    proxy_->Cut();
    ChooseLine([] {});
    WAIT_EQ(MainList()->item(1)->text(), QString("2 患者Ｂ              ○"));
    EXPECT_EQ(errors_.size(), std::size_t{1});
}

TEST_F(ServerWaitWindowTest, AWaitNobodyStopsEndsAtTheBoundAndItsWindowGoes) {
    StartThroughRelay(std::chrono::milliseconds(1500));
    proxy_->Silent();
    bool shown = false;
    const double took = ChooseLine([&] { shown = shown || ShownWaitWindow(); });
    EXPECT_TRUE(shown);
    EXPECT_GE(took, 1.4);
    EXPECT_LT(took, 6.0);
    EXPECT_EQ(ShownWaitWindow(), nullptr);
    ASSERT_EQ(errors_.size(), std::size_t{1});
    EXPECT_TRUE(errors_.front().text.contains("接続できませんでした"))
        << errors_.front().text.toStdString();
    EXPECT_TRUE(errors_.front().text.contains("does not answer"));
    EXPECT_EQ(MainList()->item(1)->text(), "2 患者Ｂ              病名もれ");
}

} // namespace
