/*
 * Shows the learned links and the exemptions in two list boxes and deletes the entry behind a line
 * that is double-clicked or chosen and deleted by key. Reprint reads both from the data directory
 * and keeps, beside the boxes, one key or text per line at the same index. The handlers turn the
 * current row into that entry, delete by it and call Reprint again, so rows and entries have to be
 * replaced together.
 */
#include "Naiyou.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "learning/Teaching.h"

namespace {

void MakeBoldLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = JapaneseFixedFont(16);
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(geometry);
}

} // namespace

TBrain::TBrain(ViewHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("Brain");
    setWindowTitle(QStringLiteral("学習内容の確認"));
    setFont(TahomaFont(11));
    resize(502, 742);

    MakeBoldLabel(this, "Label1", QStringLiteral("学習済み項目"), {32, 8, 102, 16});
    ListBox1 = MakeListBox(this, "ListBox1", {24, 30, 457, 307}, 13);
    MakeBoldLabel(this, "Label2", QStringLiteral("学習不要項目（傷病名不要項目)"),
                  {24, 365, 247, 16});
    ListBox2 = MakeListBox(this, "ListBox2", {24, 387, 457, 271}, 13);
    Button1 = MakeButton(this, "Button1", QStringLiteral("閉じる"), {360, 677, 121, 44});
    Button1->setFont(JapaneseFixedFont(16));
    setTabOrder(ListBox1, ListBox2);
    setTabOrder(ListBox2, Button1);

    // A deletion stays deliberate: the Delete key, never Enter.
    OnListActivated(ListBox1, [this] { ListBox1DblClick(); }, {Qt::Key_Delete});
    OnListActivated(ListBox2, [this] { ListBox2DblClick(); }, {Qt::Key_Delete});
    connect(Button1, &QPushButton::clicked, this, &TBrain::Button1Click);
}

void TBrain::Reprint() {
    LearnedLists lists;
    // Puts whatever `lists` holds by then into the members and the boxes, so rows and keys still
    // match after a read that failed halfway.
    const auto show = [&] {
        BrainKeys = lists.brainKeys;
        exemptions_ = lists.exemptions;
        ListBox1->clear();
        for (const std::string& line : lists.linkLines)
            ListBox1->addItem(FromSjis(line));
        ListBox2->clear();
        for (const std::string& line : lists.exemptions)
            ListBox2->addItem(FromSjis(line));
    };
    // The leading :: picks the free function; the bare name would find this method.
    try {
        ::Reprint(host_.DataDir(), lists);
    } catch (...) {
        show();
        throw;
    }
    show();
}

// A failure in Reprint leaves here before the window is shown, and the caller gets the exception.
void TBrain::ShowReviewed() {
    Reprint();
    host_.ShowModal(*this);
}

void TBrain::ListBox1DblClick() {
    RunHandler(host_.Errors(), [&] {
        // The row is -1 with nothing chosen; that is caught before the cast would turn it into a
        // huge index.
        const int k = ListBox1->currentRow();
        if (k < 0 || static_cast<std::size_t>(k) >= BrainKeys.size())
            return;
        DeleteLinks(host_.DataDir(), BrainKeys[static_cast<std::size_t>(k)]);
        Reprint();
    });
}

void TBrain::ListBox2DblClick() {
    RunHandler(host_.Errors(), [&] {
        const int k = ListBox2->currentRow();
        if (k < 0 || static_cast<std::size_t>(k) >= exemptions_.size())
            return;
        // Deletes by the Shift_JIS text kept from the read, as the box holds only its conversion
        // for Qt.
        DeleteExemptions(host_.DataDir(), exemptions_[static_cast<std::size_t>(k)]);
        Reprint();
    });
}

void TBrain::Button1Click() { close(); }

void TBrain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}
