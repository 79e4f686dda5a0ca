#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "check/MonthItems.h"
#include "learning/Teaching.h"
#include "ui/WindowHost.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// まとめて学習: every item that no disease backs over the open files, each once, most patients
// first, the names of its candidates after the patients (cut at the list's edge, whole with
// their sources in the tooltip); below, the diseases it stands beside on those claims, most
// frequent first, and "学習不要". Enter (or a double-click) on an item goes to its diseases; Enter
// on a disease links the item to it, on "学習不要" stores the item as needing none, as the learning
// dialog does; the Delete key on an item stores 学習不要. Asked first: 学習不要 for a drug, a
// material or an item with diseases beside it (saying how many patients of the open files it takes
// out of the check), for an item without any disease beside it, and a link to the uncoded disease.
// Every store checks every open file again and reads the table afresh. 元に戻す (Ctrl+Z,
// wherever the focus is) takes the last store back, one per press, also after the window was
// closed and opened again. The search field keeps the items whose line or diseases hold the
// text, compared as the main window's search compares; Escape empties it before it closes the
// window.
class MonthItemsWindow : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    MonthItemsWindow(WindowHost& host, QWidget* parent = nullptr);

    // The menu item: the whole table read, the search empty, shown modally. What was stored
    // before is still there to undo.
    void ShowTable();
    // Reads the table again from the open files, the item `key` chosen (else the row at
    // `row`, else the first shown). Raises what the check raises; candidates that cannot be
    // read leave the lines without them and go to the error box.
    void Refill(const std::string& key = {}, int row = 0);

    const std::vector<MonthItem>& Items() const { return items_; }

    // Handlers.
    void ShowDiseases(); // the chosen item's diseases below
    // Enter or a double-click on an item: its diseases take the keys, the most frequent chosen
    // unless it is the uncoded disease.
    void ChooseItem();
    void ChooseDisease();    // Enter or a double-click on a line of the diseases
    void ExemptChosenItem(); // the Delete key on an item
    void Undo();
    void Search(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const MonthItem* ChosenItem() const;
    // Stores the choice, then every open file and the table follow.
    void Teach(const MonthItem& item, int disease);
    void AfterStore(const QString& note, const std::string& key, int row);
    void ApplySearch();
    void ElideCaption();

    WindowHost& host_;
    std::vector<MonthItem> items_;
    struct Stored {
        StoredChoice choice;
        std::string key; // the item's, chosen again when its store is undone
        QString what;    // what the note says was stored
    };
    std::vector<Stored> undo_;
    QLabel* itemsCaption_;
    QLineEdit* searchField_;
    QListWidget* itemList_;
    QLabel* diseasesCaption_;
    QListWidget* diseaseList_;
    QLabel* noteLabel_;
    QPushButton* undoButton_;
};
