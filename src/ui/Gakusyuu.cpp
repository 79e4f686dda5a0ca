/*
 * Lets the user link one claim item to a disease, or mark it as needing none. The view first sets
 * StudyKey, StudyItemName and the label, then calls PrintF3, which lists the choices of the host's
 * current claim and shows the dialog. Activating a line stores the choice, has the host refresh
 * the view and closes the dialog.
 */
#include "Gakusyuu.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/Sjis.h"
#include "common/WebAddress.h"
#include "ui/WebLinks.h"

TForm3::TForm3(ViewHost& host, const WebPages& web, QWidget* parent)
    : QDialog(parent), host_(host), web_(web) {
    setObjectName("Form3");
    setWindowTitle(QStringLiteral("学習"));
    setFont(TahomaFont(11));
    resize(481, 467);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFont(JapaneseFixedFont(16));
    Label1->setGeometry(8, 16, 48, 16);
    ListBox1 = MakeListBox(this, "ListBox1", {8, 47, 457, 346}, 16);
    Button1 = MakeButton(this, "Button1", QStringLiteral("閉じる"), {374, 409, 91, 41});
    Button1->setFont(JapaneseFixedFont(16));
    Button2 = MakeButton(this, "Button2", QStringLiteral("WEB検索"), {248, 409, 97, 40});
    Button2->setFont(JapaneseFixedFont(16));
    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, Button2);

    OnListActivated(
        ListBox1, [this] { ListBox1Click(); }, EnterKeys());
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    move(0, 0);
}

void TForm3::SetLabel(const std::string& sjisCaption) {
    // A long item name gives way in its middle, so the words after it stay readable; the whole
    // caption is the tooltip.
    const QString caption = FromSjis(sjisCaption);
    // The label's left margin is kept on both sides: at the designed width this is 481 - 2 * 8 =
    // 465 pixels.
    const int room = width() - 2 * Label1->x();
    Label1->setText(Label1->fontMetrics().elidedText(caption, Qt::ElideMiddle, room));
    Label1->setToolTip(caption);
    Label1->adjustSize();
}

void TForm3::PrintF3() {
    ListBox1->clear();
    for (const std::string& line : LearningDialogLines(host_.Claim()))
        ListBox1->addItem(FromSjis(line));
    host_.ShowModal(*this);
}

void TForm3::ListBox1Click() {
    RunHandler(host_.Errors(), [&] {
        const int i = ListBox1->currentRow();
        if (i < 0)
            return; // nothing chosen: nothing to store
        const CurrentClaim& claim = host_.Claim();
        // Rows follow the order of SyNames. A row past its end is no disease, so the name chosen
        // last is kept.
        if (static_cast<std::size_t>(i) < claim.SyNames.size())
            StudyDiseaseName = SjisToUtf8(claim.SyNames[static_cast<std::size_t>(i)]);
        // The choice is stored before PrintF2 so that the new check can see it. If storing throws,
        // the dialog stays open and the view is not refreshed.
        TeachChoice(host_.DataDir(), StudyKey, StudyItemName, claim, i);
        host_.PrintF2();
        close();
    });
}

void TForm3::Button1Click() {
    RunHandler(host_.Errors(), [&] {
        // Closing without a choice refreshes the view as well.
        host_.PrintF2();
        close();
    });
}

void TForm3::Button2Click() {
    RunHandler(host_.Errors(), [&] {
        // The caption keeps the name with its full-width space until the next search.
        setWindowTitle(FromSjis(StudyItemName + SJIS("　")));
        web_.Open(SearchPageFor(StudyItemName));
    });
}
