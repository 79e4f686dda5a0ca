/*
 * Puts the windows' questions to the user through Qt's ready-made modal dialogs. Each method
 * blocks until the user has answered and returns the answer directly, with an empty result or
 * false for a cancelled dialog; nothing is kept between calls.
 */
#include "Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "ui/ErrorBoxes.h"

namespace {

// ";;" separates the filters, and the first is the one preselected. The second lets the user reach
// claim files with another extension.
const QString kClaimFilter = QStringLiteral("レセプトファイル (*.UKE);;すべてのファイル (*.*)");

} // namespace

void QtDialogs::ShowModal(QDialog& window) { window.exec(); }

void QtDialogs::ShowNotice(QWidget* over, const QString& title, const QString& text) {
    QMessageBox::information(over, title, text);
}

QStringList QtDialogs::ChooseClaimFiles(QWidget* over, const QString& folder) {
    return QFileDialog::getOpenFileNames(over, QString(), folder, kClaimFilter);
}

QString QtDialogs::ChooseClaimFile(QWidget* over) {
    return QFileDialog::getOpenFileName(over, QString(), QString(), kClaimFilter);
}

QStringList QtDialogs::ChooseMasterFiles(QWidget* over) {
    return QFileDialog::getOpenFileNames(
        over, QStringLiteral("マスターファイルを選んでください（複数可）"), QString(),
        QStringLiteral("マスターファイル (*.csv *.txt);;すべてのファイル (*)"));
}

QString QtDialogs::ChooseIndicationFile(QWidget* over) {
    return QFileDialog::getOpenFileName(
        over, QStringLiteral("効能効果のファイルを選んでください"), QString(),
        QStringLiteral("効能効果 (*.csv *.tsv *.txt);;すべてのファイル (*)"));
}

QString QtDialogs::ChooseCsvFile(QWidget* over, const QString& suggested) {
    return QFileDialog::getSaveFileName(over, QString(), suggested, QStringLiteral("CSV (*.csv)"));
}

QString QtDialogs::ChoosePdfFile(QWidget* over, const QString& suggested) {
    return QFileDialog::getSaveFileName(over, QString(), suggested, QStringLiteral("PDF (*.pdf)"));
}

// The dialog works on the caller's printer, so the user's choices are in it when this returns.
bool QtDialogs::ChoosePrinter(QWidget* over, QPrinter& printer) {
    QPrintDialog dialog(&printer, over);
    return dialog.exec() == QDialog::Accepted;
}

// No buttons are named, so Qt's standard Yes and No appear, with the default left to Qt. Only Yes
// counts as consent.
bool QtDialogs::AskYesNo(QWidget* over, const QString& question) {
    return QMessageBox::question(over, ApplicationTitle(), question) == QMessageBox::Yes;
}

bool QtDialogs::AskToApplyGroups(QWidget* over, const QString& question) {
    return QMessageBox::question(over, ApplicationTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

// `over` must not be null here, since its title is read. Enter alone answers No, so a month isn't
// counted twice by a stray key.
bool QtDialogs::AskToCountAgain(QWidget* over, const QString& question) {
    // Under the automatic learning's own caption, as its notices are.
    return QMessageBox::question(over, over->windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool QtDialogs::ConfirmExemption(QWidget* over, const QString& question) {
    return AskDefaultingToNo(over, question);
}

bool QtDialogs::ConfirmUncodedLink(QWidget* over, const QString& question) {
    return AskDefaultingToNo(over, question);
}

QString QtDialogs::ChooseGroup(QWidget* over, const QStringList& groups) {
    // `ok` tells a cancelled dialog from a choice, as getItem can return the preselected first
    // heading either way. The list isn't editable, so the answer is one of `groups`.
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        over, ApplicationTitle(), QStringLiteral("取り消す学習不要グループを選んでください"),
        groups, 0, false, &ok);
    return ok ? chosen : QString();
}
