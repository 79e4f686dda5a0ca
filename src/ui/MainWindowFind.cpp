// The main window's tools for finding a patient in a tab: the search field and the filter that
// leaves the patients still to be worked on.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "check/PatientSearch.h"
#include "common/Sjis.h"
#include "ui/ClaimTab.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace {

// Enter and Shift+Enter in the search field: the next and the previous match; Escape empties
// it, the patient found staying selected.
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
            auto* field = qobject_cast<QLineEdit*>(watched);
            if (key->key() == Qt::Key_Escape && field && !field->text().isEmpty()) {
                field->clear();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> again_;
};

} // namespace

void MainWindow::WireTab(ClaimTab& tab) {
    OnListActivated(
        tab.List(), [this] { ShowPatient(); }, EnterKeys());
    tab.Search()->installEventFilter(
        new SearchKeys(tab.Search(), [this](int step) { SearchAgain(step); }));
    connect(tab.Search(), &QLineEdit::textEdited, this, &MainWindow::SearchTyped);
    connect(tab.UnbackedOnly(), &QCheckBox::toggled, this, &MainWindow::SetUnbackedOnly);
}

void MainWindow::SetUnbackedOnly(bool on) {
    ClaimTab& tab = Tab();
    QListWidget* list = tab.List();
    tab.UnbackedOnly()->setChecked(on);
    tab.ApplyFilter();
    const int selected = list->currentRow();
    if (selected >= 0 && !tab.PatientShown(selected)) {
        // The clean patient on the line leaves with its line: the next one to look at is chosen.
        list->setRowHidden(selected, true);
        const int next = tab.NextShown(selected, 1);
        SelectPatient(next != selected ? next : tab.NextShown(selected, -1));
    }
    if (QListWidgetItem* line = list->currentItem())
        list->scrollToItem(line);
}

int MainWindow::NextShownPatient(int from, int step) const { return Tab().NextShown(from, step); }

namespace {

// The patient of the tab that answers its search field from `from` on, or -1; a beep when none
// does and something was asked.
int Found(const ClaimTab& tab, int from, int step) {
    const QString text = tab.Search()->text();
    const int k = FindPatient(tab.file, Utf8ToSjis(text.toStdString()), from, step,
                              [&tab](int i) { return !tab.List()->isRowHidden(i); });
    if (k < 0 && !text.trimmed().isEmpty())
        QApplication::beep();
    return k;
}

} // namespace

void MainWindow::SearchTyped() {
    // The patient found so far stays while the text still answers it.
    const int k = Found(Tab(), std::max(SelectedPatient(), 0), 1);
    if (k < 0)
        return;
    SelectPatient(k);
    Tab().List()->scrollToItem(Tab().List()->item(k));
}

void MainWindow::SearchAgain(int step) {
    const int count = Tab().file.PatientCount();
    const int selected = SelectedPatient();
    const int from = selected < 0 || count == 0 ? -1 : (selected + step + count) % count;
    const int k = Found(Tab(), from, step);
    if (k < 0)
        return;
    SelectPatient(k);
    Tab().List()->scrollToItem(Tab().List()->item(k));
}
