#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

#include "common/Version.h"
#include "data/DataFiles.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"
#include "support/SmallData.h"
#include "support/TempDir.h"
#include "ui/AutoLearningWindow.h"
#include "ui/ClaimView.h"
#include "ui/Dialogs.h"
#include "ui/LearningDialog.h"
#include "ui/MainWindow.h"
#include "ui/MonthItemsWindow.h"
#include "ui/ProgramWindows.h"

// Waits (up to 5 s, events running) until the condition holds, then expects it as GoogleTest
// does. Qt's QTRY_ macros report to QTest, which a GoogleTest test never hears from.
#define WAIT_TRUE(condition)                                                                       \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000);                 \
        EXPECT_TRUE(condition);                                                                    \
    } while (false)
#define WAIT_EQ(actual, expected)                                                                  \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5000);                       \
        EXPECT_EQ(actual, expected);                                                               \
    } while (false)

// The main window's caption: the program's name and the version of the build.
inline QString Caption() { return QStringLiteral("ソリネル") + QString::fromLatin1(kVersion); }

// Readable failure output for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline const char* const kData = kSmallData;

inline const char* const kClaim = "IR,1,13,1,1234567,,テスト医院\n"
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

// The user's answers to the windows' dialogs, each what its function gives; a dialog without one
// fails the test (and is cancelled) instead of waiting for a user who is not there. `over` is the
// window that asked last (a window shown modally is not asked).
class TestDialogs : public Dialogs {
public:
    std::function<void(QDialog&)> showModal;
    std::function<void(const QString& text)> showNotice;
    std::function<QStringList()> chooseClaimFiles;
    std::function<QString()> chooseClaimFile;
    std::function<QStringList()> chooseMasterFiles;
    std::function<QString()> chooseIndicationFile;
    std::function<QString(const QString& suggested)> chooseCsvFile;
    std::function<QString(const QString& suggested)> choosePdfFile;
    std::function<bool(QPrinter&)> choosePrinter;
    std::function<bool(const QString& question)> askYesNo;
    std::function<bool(const QString& question)> askToApplyGroups;
    std::function<bool(const QString& question)> askToCountAgain;
    std::function<bool(const QString& question)> confirmExemption;
    std::function<bool(const QString& question)> confirmUncodedLink;
    std::function<QString(const QStringList& groups)> chooseGroup;
    QWidget* over = nullptr;

    void ShowModal(QDialog& window) override {
        if (showModal)
            showModal(window);
        else
            ADD_FAILURE() << "a window shown modally that no test closes: "
                          << window.objectName().toStdString();
    }
    void ShowNotice(QWidget* w, const QString&, const QString& text) override {
        Answer(showNotice, "ShowNotice", w, text);
    }
    QStringList ChooseClaimFiles(QWidget* w, const QString&) override {
        return Answer(chooseClaimFiles, "ChooseClaimFiles", w);
    }
    QString ChooseClaimFile(QWidget* w) override {
        return Answer(chooseClaimFile, "ChooseClaimFile", w);
    }
    QStringList ChooseMasterFiles(QWidget* w) override {
        return Answer(chooseMasterFiles, "ChooseMasterFiles", w);
    }
    QString ChooseIndicationFile(QWidget* w) override {
        return Answer(chooseIndicationFile, "ChooseIndicationFile", w);
    }
    QString ChooseCsvFile(QWidget* w, const QString& suggested) override {
        return Answer(chooseCsvFile, "ChooseCsvFile", w, suggested);
    }
    QString ChoosePdfFile(QWidget* w, const QString& suggested) override {
        return Answer(choosePdfFile, "ChoosePdfFile", w, suggested);
    }
    bool ChoosePrinter(QWidget* w, QPrinter& printer) override {
        return Answer(choosePrinter, "ChoosePrinter", w, printer);
    }
    bool AskYesNo(QWidget* w, const QString& question) override {
        return Answer(askYesNo, "AskYesNo", w, question);
    }
    bool AskToApplyGroups(QWidget* w, const QString& question) override {
        return Answer(askToApplyGroups, "AskToApplyGroups", w, question);
    }
    bool AskToCountAgain(QWidget* w, const QString& question) override {
        return Answer(askToCountAgain, "AskToCountAgain", w, question);
    }
    bool ConfirmExemption(QWidget* w, const QString& question) override {
        return Answer(confirmExemption, "ConfirmExemption", w, question);
    }
    bool ConfirmUncodedLink(QWidget* w, const QString& question) override {
        return Answer(confirmUncodedLink, "ConfirmUncodedLink", w, question);
    }
    QString ChooseGroup(QWidget* w, const QStringList& groups) override {
        return Answer(chooseGroup, "ChooseGroup", w, groups);
    }

private:
    template <class Function, class... Given>
    typename Function::result_type Answer(const Function& answer, const char* dialog,
                                          QWidget* asking, Given&... given) {
        over = asking;
        using Result = typename Function::result_type;
        if (answer)
            return answer(given...);
        ADD_FAILURE() << "a dialog that no test answers: " << dialog;
        return Result();
    }
};

// The real windows over a data directory of their own, every dialog answered by dialogs_.
class WindowsFixture : public ::testing::Test {
protected:
    void SetUp() override { BuildDataSet(dir_.path(), kData); }

    void Start(QString siteBase = "https://clinic-supplier.example/base/") {
        // No test may wait on a dialog: every one the tests meet is answered here or by the test.
        user_ = TestDialogs();
        user_.showModal = [this](QDialog& window) {
            ++modals_;
            shown_.push_back(window.objectName());
            if (onModal_)
                onModal_(window);
        };
        user_.chooseClaimFiles = [this] {
            ++dialogs_;
            return chosen_.isEmpty() ? QStringList() : QStringList{chosen_};
        };
        user_.showNotice = [this](const QString& text) { notices_.push_back(text); };
        user_.askYesNo = [](const QString&) { return true; };
        user_.askToApplyGroups = [](const QString&) { return false; };
        user_.askToCountAgain = [this](const QString& question) {
            recountQuestions_ << question;
            return recount_;
        };
        user_.confirmExemption = [this](const QString& question) {
            questions_ << question;
            return confirm_;
        };
        user_.confirmUncodedLink = user_.confirmExemption;
        user_.chooseCsvFile = [this](const QString& suggested) {
            suggested_ = suggested;
            return saveAs_;
        };
        windows_ = std::make_unique<ProgramWindows>(
            DataPlace(dir_.path(), server_), siteBase,
            [this](const QString& t, const QString& m) {
                errors_.push_back({t, m});
            },
            &user_);
        main_ = &windows_->Main();
        view_ = &windows_->View();
        windows_->Web().opener = [this](const std::string& address) { opened_.push_back(address); };
        // Nor write the user's settings.
        main_->SetSettingsFile(QString::fromStdString(dir_.file("settings.ini")));
    }

    // Ends the program as closing the main window does: the windows go in reverse order.
    void End() {
        main_ = nullptr;
        view_ = nullptr;
        windows_.reset();
    }

    void TearDown() override { End(); }

    std::string Claim(const char* utf8 = kClaim) {
        return dir_.write("claim.UKE", ClaimBytes(utf8));
    }

    template <class T> T* Find(QWidget* w, const char* name) {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The list of the tab on show.
    QListWidget* MainList() {
        return Find<QListWidget>(Find<QTabWidget>(main_, "fileTabs")->currentWidget(),
                                 "patientList");
    }
    QListWidget* ViewList(const char* name) { return Find<QListWidget>(view_, name); }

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
        WAIT_EQ(modals_ + static_cast<int>(errors_.size()), clicksSeen_ + 1);
        ++clicksSeen_;
    }

    TempDir dir_;
    std::string server_; // the server of the learned data; empty: the folder's files
    TestDialogs user_;   // outlives the windows
    std::unique_ptr<ProgramWindows> windows_;
    MainWindow* main_ = nullptr;
    ClaimView* view_ = nullptr;
    std::vector<Shown> errors_;
    QStringList shown_;                     // objectName of every window shown modally
    std::function<void(QDialog&)> onModal_; // what the "user" does while one is shown
    std::vector<std::string> opened_;       // addresses handed to the browser
    QString chosen_;
    int modals_ = 0, dialogs_ = 0, clicksSeen_ = 0;
    QStringList notices_;
    QString saveAs_, suggested_;
    // Asked before an exemption or a link to the uncoded disease is stored, answered with
    // confirm_.
    QStringList questions_;
    bool confirm_ = true;
    QStringList recountQuestions_; // asked before a month read before is counted again
    bool recount_ = false;         // the answer: "いいえ", as the question's default
};
