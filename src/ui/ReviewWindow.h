#pragma once

#include <QDialog>

#include <set>
#include <string>
#include <vector>

#include "learning/Review.h"
#include "ui/WindowHost.h"

class QLineEdit;
class QListWidget;
class QPushButton;

// The review of what was learned: every link (item name--disease name) above, every exemption
// below, the clerk's own first, then each group's under its heading, folded until a double-click
// (or Enter) on the heading opens it. Typing in the search field keeps only the lines holding
// the text, in both lists, compared as the main window's search compares; Escape empties it
// before it closes the window. A double-click on a line (or the Delete key on a chosen one) deletes
// what it stands for at once, and both lists are read again; 元に戻す (Ctrl+Z) stores the last
// deletion again, one per press, as long as the window is open. When the window closes after a
// change, what the main window shows is checked again.
class ReviewWindow : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    ReviewWindow(WindowHost& host, QWidget* parent = nullptr);

    // Reads both lists again. Raises on a failure, with what was read before it shown.
    void Refill();
    // "学習データの確認" of either window: Refill, shown modally, and afterwards, when something
    // was deleted, the host told.
    void ShowReviewed();

    // Handlers.
    void DeleteChosenLink();
    void DeleteChosenExemption(); // a double-click on a group's heading folds or opens it
    void Undo();
    void Search(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <class Delete>
    void DeleteChosen(QListWidget* list, const std::vector<std::optional<std::string>>& stored,
                      int k, Delete remove);
    void ToggleGroup(const std::string& group);
    void ShowExemptions();
    void ApplySearch();

    WindowHost& host_;
    LearnedLists lists_;
    bool changed_ = false; // since the window was shown
    std::vector<DeletedRows> undo_;
    // What each row of the exemption list stands for: a line of lists_, or a group's heading.
    struct ExemptionRow {
        int line; // -1: the heading of `group`
        std::string group;
    };
    std::vector<ExemptionRow> exemptionRows_;
    std::set<std::string> opened_; // the groups shown unfolded
    QLineEdit* searchField_;
    QListWidget* linkList_;
    QListWidget* exemptionList_;
    QPushButton* undoButton_;
};
