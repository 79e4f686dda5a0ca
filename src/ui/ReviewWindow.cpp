#include "ReviewWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "ui/Fonts.h"
#include "ui/Widgets.h"

namespace {

const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"linksCaption", {32, 8, 102, 16}},        {"linkList", {24, 30, 457, 307}},
        {"exemptionsCaption", {24, 365, 247, 16}}, {"exemptionList", {24, 387, 457, 271}},
        {"closeButton", {360, 677, 121, 44}},
    };
    return places;
}

} // namespace

ReviewWindow::ReviewWindow(WindowHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("reviewWindow");
    setWindowTitle(QStringLiteral("学習内容の確認"));
    setFont(TahomaFont(11));
    resize(502, 742);

    MakeLabel(this, "linksCaption", QStringLiteral("学習済み項目"), 16, true);
    linkList_ = MakeListBox(this, "linkList", 13);
    MakeLabel(this, "exemptionsCaption", QStringLiteral("学習不要項目（傷病名不要項目）"), 16, true);
    exemptionList_ = MakeListBox(this, "exemptionList", 13);
    QPushButton* closeButton = MakeButton(this, "closeButton", QStringLiteral("閉じる"));
    closeButton->setFont(JapaneseFixedFont(16));
    PlaceControls(this, Places());
    setTabOrder(linkList_, exemptionList_);
    setTabOrder(exemptionList_, closeButton);

    // A deletion stays deliberate: the Delete key, never Enter.
    OnListActivated(linkList_, [this] { DeleteChosenLink(); }, {Qt::Key_Delete});
    OnListActivated(exemptionList_, [this] { DeleteChosenExemption(); }, {Qt::Key_Delete});
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void ReviewWindow::Refill() {
    const auto show = [&] {
        linkList_->clear();
        for (const std::string& line : lists_.linkLines)
            linkList_->addItem(FromSjis(line));
        exemptionList_->clear();
        for (const std::string& line : lists_.exemptionLines)
            exemptionList_->addItem(FromSjis(line));
    };
    try {
        ReadLearnedLists(host_.DataDir(), lists_);
    } catch (...) {
        show();
        throw;
    }
    show();
}

void ReviewWindow::ShowReviewed() {
    deleted_ = false;
    Refill();
    host_.ShowModal(*this);
    if (deleted_)
        host_.LearnedDataChanged();
}

template <class Delete>
void ReviewWindow::DeleteChosen(QListWidget* list,
                                const std::vector<std::optional<std::string>>& stored,
                                Delete remove) {
    RunHandler(host_.Errors(), [&] {
        const int k = list->currentRow();
        if (k < 0 || static_cast<std::size_t>(k) >= stored.size())
            return;
        remove(host_.DataDir(), stored[static_cast<std::size_t>(k)]);
        deleted_ = true;
        Refill();
    });
}

void ReviewWindow::DeleteChosenLink() { DeleteChosen(linkList_, lists_.linkKeys, DeleteLinks); }

void ReviewWindow::DeleteChosenExemption() {
    DeleteChosen(exemptionList_, lists_.exemptionNames, DeleteExemptions);
}

void ReviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}
