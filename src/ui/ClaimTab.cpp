/*
 * Holds one claim file's patient list with a search field and a filter box above it. ApplyFilter
 * hides rows by asking PatientShown, which reads the verdicts, and NextShown steps over the hidden
 * rows; a list row and a patient index are the same number.
 */
#include "ClaimTab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "paper/Fonts.h"
#include "ui/Widgets.h"

ClaimTab::ClaimTab(QWidget* parent) : QWidget(parent) {
    setObjectName("claimTab");
    search_ = new QLineEdit(this);
    search_->setObjectName("searchField");
    search_->setFont(JapaneseFixedFont(13));
    search_->setPlaceholderText(QStringLiteral("カルテ番号・氏名で検索"));
    search_->setClearButtonEnabled(true);
    unbackedOnly_ = new QCheckBox(QStringLiteral("病名もれのみ"), this);
    unbackedOnly_->setObjectName("unbackedOnlyBox");
    unbackedOnly_->setFont(JapaneseFixedFont(13));
    list_ = MakeListBox(this, "patientList", 16);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    top->addWidget(search_, 1);
    top->addWidget(unbackedOnly_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
}

void ClaimTab::Clear() {
    file = ClaimFile();
    path.clear();
    verdicts.Clear();
    note.clear();
    list_->clear();
}

// A patient with no verdict yet stays shown; the box hides only those judged Clean.
bool ClaimTab::PatientShown(int index) const {
    if (!unbackedOnly_->isChecked())
        return true;
    const std::optional<Verdict> verdict = verdicts.Of(index);
    return !verdict || *verdict != Verdict::Clean;
}

void ClaimTab::ApplyFilter() {
    const int selected = list_->currentRow();
    // The selected row stays visible even when the filter would hide it.
    for (int i = 0; i < list_->count(); ++i)
        list_->setRowHidden(i, i != selected && !PatientShown(i));
}

// Looks onwards, then at from itself, then backwards, and gives -1 if no row is visible. With only
// rows 1 and 3 visible, from 3 with step 1 gives 3, and from 0 with step -1 gives 1.
int ClaimTab::NextShown(int from, int step) const {
    const int count = list_->count();
    step = step < 0 ? -1 : 1;
    for (int i = from + step; i >= 0 && i < count; i += step)
        if (!list_->isRowHidden(i))
            return i;
    if (from >= 0 && from < count && !list_->isRowHidden(from))
        return from;
    for (int i = from - step; i >= 0 && i < count; i -= step)
        if (!list_->isRowHidden(i))
            return i;
    return -1;
}
