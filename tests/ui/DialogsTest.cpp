// Qt's dialogs as the windows ask them: each question's caption, and what Enter answers, which is
// what a clerk who reads no further chooses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/Dialogs.h"
#include "ui/ErrorBoxes.h"

namespace {

TEST(QtDialogs, EachQuestionHasItsCaptionAndEnterGivesItsDefault) {
    QWidget asking;
    asking.setWindowTitle(QStringLiteral("自動学習"));
    QtDialogs dialogs;
    const struct {
        const char* name;
        bool (QtDialogs::*ask)(QWidget*, const QString&);
        QString title;
        bool enter;
    } cases[] = {
        // Offered after a procedure master's import: the groups are what a new clinic needs.
        {"AskToApplyGroups", &QtDialogs::AskToApplyGroups, ApplicationTitle(), true},
        // A month counted twice doubles its scores.
        {"AskToCountAgain", &QtDialogs::AskToCountAgain, QStringLiteral("自動学習"), false},
        {"ConfirmExemption", &QtDialogs::ConfirmExemption, ApplicationTitle(), false},
        {"ConfirmUncodedLink", &QtDialogs::ConfirmUncodedLink, ApplicationTitle(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            title = box->windowTitle();
            text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ((dialogs.*c.ask)(&asking, QStringLiteral("登録しますか？")), c.enter);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, QStringLiteral("登録しますか？"));
    }
}

} // namespace
