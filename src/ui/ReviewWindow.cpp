#include "ReviewWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "check/Lookups.h"
#include "check/PatientSearch.h"
#include "common/Sjis.h"
#include "paper/Fonts.h"
#include "ui/Dialogs.h"
#include "ui/Widgets.h"

namespace {

constexpr QSize kClientSize(502, 742);

const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"linksCaption", {32, 8, 102, 16}},     {"searchField", {250, 3, 231, 24}},
        {"linkList", {24, 30, 457, 307}},       {"exemptionsCaption", {24, 365, 247, 16}},
        {"exemptionList", {24, 387, 457, 271}}, {"undoButton", {224, 677, 121, 44}},
        {"closeButton", {360, 677, 121, 44}},
    };
    return places;
}

// The two lists share what the window has more or less than its designed height, and take its
// width; the buttons keep their distance from the bottom right corner.
const std::vector<Stretch>& Stretches() {
    using enum Share;
    static const std::vector<Stretch> stretches = {
        {"searchField", AllX, None, None, None},      {"linkList", None, None, AllX, Top},
        {"exemptionsCaption", None, Top, None, None}, {"exemptionList", None, Top, AllX, Bottom},
        {"undoButton", AllX, AllY, None, None},       {"closeButton", AllX, AllY, None, None},
    };
    return stretches;
}

} // namespace

ReviewWindow::ReviewWindow(WindowHost& host, QWidget* parent) : PlacedWindow(parent), host_(host) {
    setObjectName("reviewWindow");
    setWindowTitle(QStringLiteral("学習内容の確認"));
    setFont(TahomaFont(11));
    resize(kClientSize);
    // Each list still shows some ten lines.
    setMinimumSize(400, 480);

    MakeLabel(this, "linksCaption", QStringLiteral("学習済み項目"), 16, true);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName("searchField");
    searchField_->setFont(JapaneseFixedFont(13));
    searchField_->setPlaceholderText(QStringLiteral("検索（品名・病名）"));
    searchField_->setClearButtonEnabled(true);
    linkList_ = MakeListBox(this, "linkList", 13);
    MakeLabel(this, "exemptionsCaption", QStringLiteral("学習不要項目（傷病名不要項目）"), 16,
              true);
    exemptionList_ = MakeListBox(this, "exemptionList", 13);
    undoButton_ = MakeButton(this, "undoButton", QStringLiteral("元に戻す"));
    undoButton_->setFont(JapaneseFixedFont(16));
    undoButton_->setToolTip(QStringLiteral("最後に削除した行を戻します (Ctrl+Z)"));
    undoButton_->setEnabled(false);
    QPushButton* closeButton = MakeButton(this, "closeButton", QStringLiteral("閉じる"));
    closeButton->setFont(JapaneseFixedFont(16));
    PlaceControls(this, Places());
    setTabOrder(searchField_, linkList_);
    setTabOrder(linkList_, exemptionList_);
    setTabOrder(exemptionList_, closeButton);
    setTabOrder(closeButton, undoButton_);

    // A deletion stays deliberate: the Delete key, never Enter.
    OnListActivated(linkList_, [this] { DeleteChosenLink(); }, {Qt::Key_Delete});
    OnListActivated(exemptionList_, [this] { DeleteChosenExemption(); }, {Qt::Key_Delete});
    exemptionList_->installEventFilter(this); // the headings' keys
    searchField_->installEventFilter(this);   // Ctrl+Z there undoes a deletion first

    connect(searchField_, &QLineEdit::textChanged, this, &ReviewWindow::Search);
    connect(undoButton_, &QPushButton::clicked, this, &ReviewWindow::Undo);
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, &ReviewWindow::Undo);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    Manage(host_.WindowPlacement(), WindowPlaces::Origin::Centred);
}

void ReviewWindow::Refill() {
    const auto show = [&] {
        linkList_->clear();
        for (const std::string& line : lists_.linkLines)
            linkList_->addItem(FromSjis(line));
        ShowExemptions();
    };
    try {
        ReadLearnedLists(host_.Storage(), lists_);
    } catch (...) {
        show();
        throw;
    }
    show();
}

void ReviewWindow::ShowExemptions() {
    const int kept = exemptionList_->currentRow();
    exemptionList_->clear();
    exemptionRows_.clear();
    for (const ExemptionPart& part : ExemptionParts(lists_)) {
        if (!part.group.empty()) {
            const bool open = opened_.count(part.group) > 0;
            auto* heading = new QListWidgetItem(
                (open ? QStringLiteral("▼ ") : QStringLiteral("▶ ")) +
                    FromSjis(ExemptionPartHeading(part.group, part.lines.size())),
                exemptionList_);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            exemptionRows_.push_back({-1, part.group});
        }
        const QString indent = part.group.empty() ? QString() : QStringLiteral("  ");
        for (std::size_t line : part.lines) {
            exemptionList_->addItem(indent + FromSjis(lists_.exemptionLines[line]));
            exemptionRows_.push_back({static_cast<int>(line), part.group});
        }
    }
    ApplySearch();
    // A heading folded or opened stays the chosen row; after a deletion nothing is chosen.
    if (kept >= 0 && kept < exemptionList_->count() && !exemptionList_->item(kept)->isHidden() &&
        exemptionRows_[static_cast<std::size_t>(kept)].line < 0)
        exemptionList_->setCurrentRow(kept);
}

void ReviewWindow::ApplySearch() {
    const std::string query = SearchForm(Utf8ToSjis(searchField_->text().toStdString()));
    const bool searching = !query.empty();
    for (int r = 0; r < linkList_->count(); ++r)
        linkList_->item(r)->setHidden(
            !HoldsQuery(lists_.linkLines[static_cast<std::size_t>(r)], query));
    // While searching, a group's matching lines show, folded or not, under its heading.
    int heading = -1;
    bool any = false;
    const auto closeHeading = [&] {
        if (heading >= 0)
            exemptionList_->item(heading)->setHidden(searching && !any);
    };
    for (int r = 0; r < exemptionList_->count(); ++r) {
        const ExemptionRow& row = exemptionRows_[static_cast<std::size_t>(r)];
        QListWidgetItem* item = exemptionList_->item(r);
        if (row.line < 0) {
            closeHeading();
            heading = r;
            any = false;
            continue;
        }
        const bool shown =
            HoldsQuery(lists_.exemptionLines[static_cast<std::size_t>(row.line)], query) &&
            (row.group.empty() || searching || opened_.count(row.group) > 0);
        item->setHidden(!shown);
        any = any || shown;
    }
    closeHeading();
}

void ReviewWindow::Search(const QString&) { ApplySearch(); }

void ReviewWindow::ToggleGroup(const std::string& group) {
    if (!opened_.erase(group))
        opened_.insert(group);
    ShowExemptions();
}

void ReviewWindow::ShowReviewed() {
    changed_ = false;
    undo_.clear();
    undoButton_->setEnabled(false);
    Refill();
    host_.UserDialogs().ShowModal(*this);
    if (changed_)
        host_.LearnedDataChanged();
}

template <class Delete>
void ReviewWindow::DeleteChosen(QListWidget* list,
                                const std::vector<std::optional<std::string>>& stored, int k,
                                Delete remove) {
    RunHandler(host_.Errors(), [&] {
        if (k < 0 || static_cast<std::size_t>(k) >= stored.size())
            return;
        undo_.push_back(remove(host_.Storage(), stored[static_cast<std::size_t>(k)]));
        // A deletion does not show in the rows stored since: the keys are read whole again.
        host_.DataLookups().ForgetKeptKeys();
        undoButton_->setEnabled(true);
        changed_ = true;
        list->setCurrentRow(-1);
        Refill();
    });
}

void ReviewWindow::DeleteChosenLink() {
    DeleteChosen(linkList_, lists_.linkKeys, linkList_->currentRow(), DeleteLinks);
}

void ReviewWindow::DeleteChosenExemption() {
    const int row = exemptionList_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= exemptionRows_.size())
        return;
    const ExemptionRow chosen = exemptionRows_[static_cast<std::size_t>(row)];
    if (chosen.line < 0) {
        ToggleGroup(chosen.group);
        return;
    }
    DeleteChosen(exemptionList_, lists_.exemptionNames, chosen.line, DeleteExemptions);
}

void ReviewWindow::Undo() {
    if (undo_.empty())
        return;
    RunHandler(host_.Errors(), [&] {
        RestoreDeleted(host_.Storage(), undo_.back());
        undo_.pop_back();
        undoButton_->setEnabled(!undo_.empty());
        changed_ = true;
        Refill();
    });
}

bool ReviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // The search field would take Ctrl+Z for its own text; a deletion to undo comes first, so
    // the key does the same wherever the focus is. With none left, the field undoes its text.
    if (watched == searchField_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && !undo_.empty()) {
        if (event->type() == QEvent::KeyPress)
            Undo();
        event->accept(); // the field's key press, not the window's shortcut as well
        return true;
    }
    // Seen before the deletion's own filter: on a heading, Enter folds or opens it and the
    // Delete key does nothing (a group goes back as a whole from the data menu only).
    if (watched == exemptionList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int k = exemptionList_->currentRow();
        if (k >= 0 && static_cast<std::size_t>(k) < exemptionRows_.size() &&
            exemptionRows_[static_cast<std::size_t>(k)].line < 0) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ToggleGroup(exemptionRows_[static_cast<std::size_t>(k)].group);
                return true;
            }
            if (key == Qt::Key_Delete)
                return true;
        }
    }
    return PlacedWindow::eventFilter(watched, event);
}

void ReviewWindow::keyPressEvent(QKeyEvent* event) {
    // As in the main window: Escape empties the search before it closes the window.
    if (event->key() == Qt::Key_Escape && !searchField_->text().isEmpty()) {
        searchField_->clear();
        return;
    }
    PlacedWindow::keyPressEvent(event);
}

void ReviewWindow::resizeEvent(QResizeEvent* event) {
    PlacedWindow::resizeEvent(event);
    const int dy = height() - kClientSize.height();
    PlaceControls(this, Stretched(Places(), Stretches(),
                                  {0, width() - kClientSize.width(), dy / 2, dy - dy / 2}));
}
