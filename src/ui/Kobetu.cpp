#include "Kobetu.h"

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Gakusyuu.h"
#include "ui/Help.h"
#include "ui/Naiyou.h"

namespace {

void MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(JapaneseFixedFont(16));
}

void Fill(QListWidget* list, const std::vector<std::string>& lines, int selected) {
    list->clear();
    for (const auto& line : lines)
        list->addItem(FromSjis(line));
    list->setCurrentRow(selected); // -1 leaves no line selected
}

} // namespace

TForm2::TForm2(ViewHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("個別表示"));
    setFont(TahomaFont(11));

    auto* menu = new QMenuBar(this);
    QMenu* f1 = AddMenu(menu, "F1", QStringLiteral("ファイル(&F)"));
    QAction* w1 = AddItem(f1, "W1", QStringLiteral("閉じる(&W)"));
    f1->addSeparator()->setObjectName("N1");
    QAction* q1 = AddItem(f1, "Q1", QStringLiteral("終了(&X)"));
    QMenu* n2 = AddMenu(menu, "N2", QStringLiteral("データ(&D)"));
    QAction* n3 = AddItem(n2, "N3", QStringLiteral("学習データの確認"));
    QMenu* n4 = AddMenu(menu, "N4", QStringLiteral("ヘルプ(&H)"));
    QAction* n5 = AddItem(n4, "N5", QStringLiteral("ソリネルについて"));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(1033, 686);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menu);
    layout->addWidget(client);

    MakeLabel(client, "Label1", QStringLiteral("基本情報"), {16, 8, 64, 16});
    MakeLabel(client, "Label2", QStringLiteral("傷病名"), {512, 8, 48, 16});
    MakeLabel(client, "Label3", QStringLiteral("診療行為"), {16, 176, 64, 16});
    MakeLabel(client, "Label4", QStringLiteral("薬剤"), {512, 176, 32, 16});
    MakeLabel(client, "Label5", QStringLiteral("特定機材"), {16, 529, 64, 16});
    ListBox3 = MakeListBox(client, "ListBox3", {8, 30, 473, 131}, 13);
    ListBox2 = MakeListBox(client, "ListBox2", {512, 30, 497, 131}, 13);
    ListBox1 = MakeListBox(client, "ListBox1", {16, 198, 465, 307}, 13);
    ListBox4 = MakeListBox(client, "ListBox4", {512, 198, 497, 307}, 13);
    ListBox5 = MakeListBox(client, "ListBox5", {8, 551, 552, 115}, 13);
    CloseF2b = MakeButton(client, "CloseF2b", QStringLiteral("閉じる"), {576, 529, 113, 57});
    befor = MakeButton(client, "befor", QStringLiteral("前"), {728, 528, 113, 57});
    befor->setFont(JapaneseFixedFont(16));
    next = MakeButton(client, "next", QStringLiteral("次"), {888, 528, 121, 57});
    next->setFont(JapaneseFixedFont(16));

    setTabOrder(ListBox1, ListBox2);
    setTabOrder(ListBox2, ListBox3);
    setTabOrder(ListBox3, ListBox4);
    setTabOrder(ListBox4, ListBox5);
    setTabOrder(ListBox5, next);
    setTabOrder(next, befor);
    setTabOrder(befor, CloseF2b);

    connect(next, &QPushButton::clicked, this, &TForm2::NextPt);
    connect(befor, &QPushButton::clicked, this, &TForm2::BeforePt);
    connect(CloseF2b, &QPushButton::clicked, this, &TForm2::CloseF2);
    connect(w1, &QAction::triggered, this, &TForm2::CloseF2);
    connect(q1, &QAction::triggered, this, [this] {
        CloseF2();
        if (QWidget* main = parentWidget())
            main->close();
    });
    connect(n3, &QAction::triggered, this, &TForm2::N3Click);
    connect(n5, &QAction::triggered, this, &TForm2::N5Click);
    OnListActivated(
        ListBox1, [this] { StudySI(); }, EnterKeys());
    OnListActivated(
        ListBox4, [this] { StudyIY(); }, EnterKeys());
    OnListActivated(
        ListBox5, [this] { StudyTO(); }, EnterKeys());
    move(0, 0);
}

void TForm2::SetWindows(TForm3* form3, TBrain* brain, TForm4* form4) {
    form3_ = form3;
    brain_ = brain;
    form4_ = form4;
}

void TForm2::ShowClaim(const std::vector<std::string>& basic, const std::vector<std::string>& sy,
                       const ItemLines& si, const ItemLines& iy, const ItemLines& to) {
    Fill(ListBox3, basic, -1);
    Fill(ListBox2, sy, -1);
    Fill(ListBox1, si.lines, si.selected);
    Fill(ListBox4, iy.lines, iy.selected);
    Fill(ListBox5, to.lines, to.selected);
}

void TForm2::NextPt() {
    RunHandler(host_.Errors(), [&] {
        int k = host_.SelectedPatient() + 1;
        if (k > host_.PatientLineCount() - 1)
            k = host_.PatientLineCount() - 1;
        host_.SelectPatient(k);
        host_.PrintF2();
    });
}

void TForm2::BeforePt() {
    RunHandler(host_.Errors(), [&] {
        int k = host_.SelectedPatient() - 1;
        if (k < 0)
            k = 0;
        host_.SelectPatient(k);
        host_.PrintF2();
    });
}

void TForm2::CloseF2() { close(); }

void TForm2::Study(QListWidget* list, ItemKind kind) {
    RunHandler(host_.Errors(), [&] {
        const int k = list->currentRow();
        if (k < 0 || !form3_)
            return; // an empty list: no item to hand over
        const StudyItem item = StudyItemOf(host_.Claim(), kind, k);
        form3_->StudyKey = item.key;
        form3_->StudyItemName = item.name;
        form3_->SetLabel(item.caption);
        form3_->PrintF3();
    });
}

void TForm2::StudySI() { Study(ListBox1, ItemKind::Procedure); }

void TForm2::StudyIY() { Study(ListBox4, ItemKind::Drug); }

void TForm2::StudyTO() { Study(ListBox5, ItemKind::Material); }

void TForm2::N3Click() {
    RunHandler(host_.Errors(), [&] {
        if (!brain_)
            return;
        brain_->Reprint();
        host_.ShowModal(*brain_);
    });
}

void TForm2::N5Click() {
    RunHandler(host_.Errors(), [&] {
        if (form4_)
            host_.ShowModal(*form4_);
    });
}
