#include "ServerWaitWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ErrorBoxes.h"

ServerWaitWindow::ServerWaitWindow() {
    if (!InstalledServerWaitHook()) {
        SetServerWaitHook(this);
        installed_ = true;
    }
}

ServerWaitWindow::~ServerWaitWindow() {
    if (installed_ && InstalledServerWaitHook() == this)
        SetServerWaitHook(nullptr);
    delete dialog_.data();
}

void ServerWaitWindow::Show() {
    // Over the window the clerk is working in, which the wait holds anyway.
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName("serverWaitDialog");
    dialog->setWindowTitle(ApplicationTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(QStringLiteral("学習データのサーバーの応答を待っています…"), dialog);
    auto* busy = new QProgressBar(dialog);
    busy->setRange(0, 0);
    auto* stop = new QPushButton(QStringLiteral("中止"), dialog);
    stop->setObjectName("cancelServerWaitButton");
    layout->addWidget(text);
    layout->addWidget(busy);
    layout->addWidget(stop, 0, Qt::AlignRight);
    // Escape and the window's close button give up as 中止 does.
    QObject::connect(stop, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { givenUp_ = true; });
    dialog_ = dialog;
    dialog->show();
}

bool ServerWaitWindow::Waiting(std::chrono::milliseconds waited) {
    if (waited < kShownAfter && !dialog_) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    if (!dialog_)
        Show();
    // The window is modal: what the clerk does elsewhere is refused, only 中止 is heard.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !givenUp_;
}

void ServerWaitWindow::Ended() {
    delete dialog_.data();
    givenUp_ = false;
}
