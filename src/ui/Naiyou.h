#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "ui/Kobetu.h"

class QListWidget;
class QPushButton;

// The review of what was learned: every link (item name--disease name) above, every exemption
// below. Double-clicking a line (or the Delete key on a chosen one) deletes what it stands for
// at once, and both lists are refilled.
class TBrain : public QDialog {
    Q_OBJECT
public:
    TBrain(ViewHost& host, QWidget* parent = nullptr);

    // The learning key of each line of ListBox1.
    std::vector<std::string> BrainKeys;

    // Refills BrainKeys and both lists. Raises on a failure, with what was read before it shown.
    void Reprint();
    // "学習データの確認" of either window: Reprint, then shown modally.
    void ShowReviewed();

    // Handlers.
    void ListBox1DblClick();
    void ListBox2DblClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ViewHost& host_;
    std::vector<std::string> exemptions_; // the lines of ListBox2 as Shift_JIS
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QPushButton* Button1;
};
