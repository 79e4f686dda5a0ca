// The main window's tools for finding a patient: the search field and the filter that leaves
// the patients still to be worked on.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "check/PatientSearch.h"
#include "common/Sjis.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"

namespace {

// Enter and Shift+Enter in the search field: the next and the previous match.
class SearchKeys : public QObject {
public:
    SearchKeys(QObject* parent, std::function<void(int step)> again)
        : QObject(parent), again_(std::move(again)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                again_(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> again_;
};

} // namespace

void MainWindow::AddFindTools() {
    searchField_ = new QLineEdit(client_);
    searchField_->setObjectName("searchField");
    searchField_->setFont(JapaneseFixedFont(13));
    searchField_->setPlaceholderText(QStringLiteral("カルテ番号・氏名で検索"));
    searchField_->setClearButtonEnabled(true);
    searchField_->installEventFilter(
        new SearchKeys(searchField_, [this](int step) { SearchAgain(step); }));
    connect(searchField_, &QLineEdit::textEdited, this, &MainWindow::SearchTyped);

    unbackedOnly_ = new QCheckBox(QStringLiteral("病名もれのみ"), client_);
    unbackedOnly_->setObjectName("unbackedOnlyBox");
    unbackedOnly_->setFont(JapaneseFixedFont(13));
    connect(unbackedOnly_, &QCheckBox::toggled, this, &MainWindow::SetUnbackedOnly);
}

bool MainWindow::PatientShown(int index) const {
    if (!unbackedOnly_->isChecked())
        return true;
    // A line without a verdict (its check failed) is one to look at too.
    const std::optional<Verdict> verdict = verdicts_.Of(index);
    return !verdict || *verdict != Verdict::Clean;
}

void MainWindow::ApplyFilter() {
    const int selected = patientList_->currentRow();
    for (int i = 0; i < patientList_->count(); ++i)
        // The patient being worked on stays until the clerk moves on.
        patientList_->setRowHidden(i, i != selected && !PatientShown(i));
}

void MainWindow::SetUnbackedOnly(bool on) {
    unbackedOnly_->setChecked(on);
    ApplyFilter();
    const int selected = patientList_->currentRow();
    if (selected >= 0 && !PatientShown(selected)) {
        // The clean patient on the line leaves with its line: the next one to look at is chosen.
        patientList_->setRowHidden(selected, true);
        const int next = NextShownPatient(selected, 1);
        SelectPatient(next != selected ? next : NextShownPatient(selected, -1));
    }
    if (QListWidgetItem* line = patientList_->currentItem())
        patientList_->scrollToItem(line);
}

int MainWindow::NextShownPatient(int from, int step) const {
    const int count = patientList_->count();
    step = step < 0 ? -1 : 1;
    for (int i = from + step; i >= 0 && i < count; i += step)
        if (!patientList_->isRowHidden(i))
            return i;
    if (from >= 0 && from < count && !patientList_->isRowHidden(from))
        return from;
    // Nothing that way: the nearest line the other way, so that a hidden start finds one.
    for (int i = from - step; i >= 0 && i < count; i -= step)
        if (!patientList_->isRowHidden(i))
            return i;
    return -1;
}

void MainWindow::SearchTyped() {
    // The patient found so far stays while the text still answers it.
    const int from = std::max(patientList_->currentRow(), 0);
    const int k = FindPatient(file_, Utf8ToSjis(searchField_->text().toStdString()), from, 1,
                              [this](int i) { return !patientList_->isRowHidden(i); });
    if (k < 0) {
        if (!searchField_->text().trimmed().isEmpty())
            QApplication::beep();
        return;
    }
    SelectPatient(k);
    patientList_->scrollToItem(patientList_->item(k));
}

void MainWindow::SearchAgain(int step) {
    const int selected = patientList_->currentRow();
    const int from =
        selected < 0 ? -1
                     : (selected + step + file_.PatientCount()) % std::max(file_.PatientCount(), 1);
    const int k = FindPatient(file_, Utf8ToSjis(searchField_->text().toStdString()), from, step,
                              [this](int i) { return !patientList_->isRowHidden(i); });
    if (k < 0) {
        QApplication::beep();
        return;
    }
    SelectPatient(k);
    patientList_->scrollToItem(patientList_->item(k));
}
