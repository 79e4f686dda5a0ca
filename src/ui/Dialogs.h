#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

// Every answer the windows ask of the user in a dialog that is not one of their own (a file
// chosen, a printer, a yes or no, a group), the notices they give, and how they show a window
// modally. The windows share one: QtDialogs asks the user; the tests answer in the user's place.
// `over` is the window that asks, the parent of the dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Until the window is closed.
    virtual void ShowModal(QDialog& window) = 0;
    // A notice that needs no answer.
    virtual void ShowNotice(QWidget* over, const QString& title, const QString& text) = 0;

    // The open dialogs; none or "" when cancelled. Claim files to check (several, starting in
    // `folder`), a claim file for the automatic learning, master files (several), an indication
    // file.
    virtual QStringList ChooseClaimFiles(QWidget* over, const QString& folder) = 0;
    virtual QString ChooseClaimFile(QWidget* over) = 0;
    virtual QStringList ChooseMasterFiles(QWidget* over) = 0;
    virtual QString ChooseIndicationFile(QWidget* over) = 0;
    // The save dialogs given the suggested path; "" when cancelled. The result as CSV, a PDF.
    virtual QString ChooseCsvFile(QWidget* over, const QString& suggested) = 0;
    virtual QString ChoosePdfFile(QWidget* over, const QString& suggested) = 0;
    // The print dialog: whether to print, the printer set up.
    virtual bool ChoosePrinter(QWidget* over, QPrinter& printer) = 0;

    // The questions, answered true for "はい".
    // Before a group of exemptions is applied or taken back.
    virtual bool AskYesNo(QWidget* over, const QString& question) = 0;
    // After a procedure master's import, whether to apply the groups not applied yet ("はい" by
    // default).
    virtual bool AskToApplyGroups(QWidget* over, const QString& question) = 0;
    // Whether a month read before is counted once more ("いいえ" by default).
    virtual bool AskToCountAgain(QWidget* over, const QString& question) = 0;
    // Before "学習不要" is stored where it takes much out of the check, and before a link to the
    // uncoded disease ("いいえ" by default).
    virtual bool ConfirmExemption(QWidget* over, const QString& question) = 0;
    virtual bool ConfirmUncodedLink(QWidget* over, const QString& question) = 0;
    // The applied group to take back, among their headings; "" when none is chosen.
    virtual QString ChooseGroup(QWidget* over, const QStringList& groups) = 0;
};

// Qt's dialogs and message boxes over the asking window.
class QtDialogs : public Dialogs {
public:
    void ShowModal(QDialog& window) override;
    void ShowNotice(QWidget* over, const QString& title, const QString& text) override;
    QStringList ChooseClaimFiles(QWidget* over, const QString& folder) override;
    QString ChooseClaimFile(QWidget* over) override;
    QStringList ChooseMasterFiles(QWidget* over) override;
    QString ChooseIndicationFile(QWidget* over) override;
    QString ChooseCsvFile(QWidget* over, const QString& suggested) override;
    QString ChoosePdfFile(QWidget* over, const QString& suggested) override;
    bool ChoosePrinter(QWidget* over, QPrinter& printer) override;
    bool AskYesNo(QWidget* over, const QString& question) override;
    bool AskToApplyGroups(QWidget* over, const QString& question) override;
    bool AskToCountAgain(QWidget* over, const QString& question) override;
    bool ConfirmExemption(QWidget* over, const QString& question) override;
    bool ConfirmUncodedLink(QWidget* over, const QString& question) override;
    QString ChooseGroup(QWidget* over, const QStringList& groups) override;
};
