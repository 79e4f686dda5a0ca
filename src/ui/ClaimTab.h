#pragma once

#include <QString>
#include <QWidget>

#include "check/Verdicts.h"
#include "claim/ClaimFile.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

// One claim file of the main window, in a tab of its own: the file, its verdicts, the list of
// its patients with the search field and the filter "病名もれのみ" above it, and what the window
// says of it (its path, the note under the list). The main window works on the tab on show.
class ClaimTab : public QWidget {
    Q_OBJECT
public:
    explicit ClaimTab(QWidget* parent = nullptr);

    // No file: the list, the verdicts and the texts emptied.
    void Clear();
    bool HasFile() const { return !path.isEmpty(); }

    QListWidget* List() const { return list_; }
    QLineEdit* Search() const { return search_; }
    QCheckBox* UnbackedOnly() const { return unbackedOnly_; }

    // Whether the filter lets patient `index` through: every one while it is off, else those
    // that are not "○" (a line without a verdict is one to look at too).
    bool PatientShown(int index) const;
    // Hides the lines the filter holds back; the selected line stays until the clerk moves on.
    void ApplyFilter();
    // The nearest line shown after `from` (step 1) or before it (step -1); `from` itself when
    // there is none, else the nearest the other way, -1 when no line is shown.
    int NextShown(int from, int step) const;

    ClaimFile file;
    QString path; // UTF-8 as the user gave it; "" for none
    Verdicts verdicts;
    QString note; // the line under the list: a conversion, an export

private:
    QListWidget* list_;
    QLineEdit* search_;
    QCheckBox* unbackedOnly_;
};
