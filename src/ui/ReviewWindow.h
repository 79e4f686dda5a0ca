#pragma once

#include <QDialog>

#include "learning/Review.h"
#include "ui/WindowHost.h"

class QListWidget;

// The review of what was learned: every link (item name--disease name) above, every exemption
// below. A double-click on a line (or the Delete key on a chosen one) deletes what it stands
// for at once, and both lists are read again. When the window closes after a deletion, what
// the main window shows is checked again.
class ReviewWindow : public QDialog {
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
    void DeleteChosenExemption();

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <class Delete>
    void DeleteChosen(QListWidget* list, const std::vector<std::optional<std::string>>& stored,
                      Delete remove);

    WindowHost& host_;
    LearnedLists lists_;
    bool deleted_ = false; // since the window was shown
    QListWidget* linkList_;
    QListWidget* exemptionList_;
};
