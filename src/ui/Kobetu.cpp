/*
 * Shows one patient's claim in five lists and lets the user move between patients, teach items,
 * print and save as PDF. The host owns the selection and the claim: a move selects a patient there
 * and calls PrintF2, which reads, checks and shows that one. Activating a line in one of the three
 * item lists hands the item to the learning dialog. Printing and PDF both take their text from the
 * lists as shown, through Sections. Handlers that can fail run inside RunHandler, so their
 * failures reach the host's ErrorSink.
 */
#include "Kobetu.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

#include "ui/ClaimPrint.h"
#include "ui/Gakusyuu.h"
#include "ui/Help.h"
#include "ui/Naiyou.h"

namespace {

// The object name matters: LayoutClient and Sections find the labels by it. The parent owns the
// label.
void MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(JapaneseFixedFont(16));
}

// The line is selected after the list is filled, because the row must exist by then.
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
    client->resize(1033, 686);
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

    // Tab follows this chain, not the order on screen: "次" comes before "前". AddWorkingTools
    // extends it from CloseF2b.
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
    // The view closes first, then the main window. Without a parent only the view closes.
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
    // Must come after the lists, labels and buttons are made, since it ends by placing them all.
    AddWorkingTools(f1, client);
    move(0, 0);
}

// The pointers are not owned. Until this is called they are null, and the handlers that use them
// then do nothing.
void TForm2::SetWindows(TForm3* form3, TBrain* brain, TForm4* form4) {
    form3_ = form3;
    brain_ = brain;
    form4_ = form4;
}

// The basic data and the diseases start with no line selected; the item lists take the selection
// that comes with their lines.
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
        // The selection must be set first, because PrintF2 works on the selected patient.
        host_.SelectPatient(k);
        host_.PrintF2();
    });
}

void TForm2::BeforePt() {
    RunHandler(host_.Errors(), [&] {
        // Stops at the first line. With nothing selected, -1 - 1 = -2 also becomes 0.
        int k = host_.SelectedPatient() - 1;
        if (k < 0)
            k = 0;
        host_.SelectPatient(k);
        host_.PrintF2();
    });
}

void TForm2::CloseF2() { close(); }

// Shared by the three item lists; kind tells StudyItemOf which group of the claim row k belongs
// to.
void TForm2::Study(QListWidget* list, ItemKind kind) {
    RunHandler(host_.Errors(), [&] {
        const int k = list->currentRow();
        if (k < 0 || !form3_)
            return; // an empty list: no item to hand over
        StudyItem item;
        try {
            item = StudyItemOf(host_.Claim(), kind, k);
        } catch (const std::out_of_range&) {
            // A row the current claim does not have would otherwise show the library's own words.
            // FailureBoxText has no branch for runtime_error and shows this text as it is.
            throw std::runtime_error("選んだ行は、表示中の患者の項目ではありません。「前」か「次」"
                                     "で表示し直してください");
        }
        // The dialog reads the key and the name when a line is chosen, so all three are set before
        // PrintF3 shows it.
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
        if (brain_)
            brain_->ShowReviewed();
    });
}

void TForm2::N5Click() {
    RunHandler(host_.Errors(), [&] {
        if (form4_)
            host_.ShowModal(*form4_);
    });
}

// ---- Working through a month ------------------------------------------------------------------

namespace {

// The designed client area; the lists take what the window has more or less than this.
constexpr int kClientWidth = 1033;
// The same size as the client gets in the constructor; the numbers in LayoutClient are measured
// against it.
constexpr int kClientHeight = 686;

} // namespace

// Adds printing, PDF and the jump buttons to the window the constructor has built, and makes the
// client area resizable. The filter lets eventFilter see the client's resizes.
void TForm2::AddWorkingTools(QMenu* fileMenu, QWidget* client) {
    client_ = client;
    client->setMinimumSize(720, 480);
    client->installEventFilter(this);
    // The menu bar's height is added so that the client itself gets the designed 686.
    resize(kClientWidth, kClientHeight + layout()->menuBar()->sizeHint().height());

    // The File menu's first entry is "閉じる". Inserting before it gives print, PDF, a separator,
    // then the entries already there.
    QAction* first = fileMenu->actions().value(0);
    auto* print = new QAction(QStringLiteral("印刷(&P)…"), fileMenu);
    print->setObjectName("PrintItem");
    print->setShortcut(QKeySequence::Print);
    auto* pdf = new QAction(QStringLiteral("PDF に保存(&D)…"), fileMenu);
    pdf->setObjectName("PdfItem");
    fileMenu->insertAction(first, print);
    fileMenu->insertAction(first, pdf);
    fileMenu->insertSeparator(first);
    connect(print, &QAction::triggered, this, &TForm2::PrintClick);
    connect(pdf, &QAction::triggered, this, &TForm2::PdfClick);

    // The empty rectangle is enough here, as LayoutClient sets the geometry of both buttons.
    PriorMissing = MakeButton(client, "PriorMissing", QStringLiteral("前の病名もれ"), {});
    NextMissing = MakeButton(client, "NextMissing", QStringLiteral("次の病名もれ"), {});
    for (QPushButton* b : {PriorMissing, NextMissing})
        b->setFont(JapaneseFixedFont(13));
    // A button's shortcut clicks it, so the key and the mouse reach the same handler.
    PriorMissing->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    PriorMissing->setToolTip(QStringLiteral("Shift+F3"));
    NextMissing->setShortcut(QKeySequence(Qt::Key_F3));
    NextMissing->setToolTip(QStringLiteral("F3"));
    setTabOrder(CloseF2b, PriorMissing);
    setTabOrder(PriorMissing, NextMissing);
    connect(PriorMissing, &QPushButton::clicked, this, &TForm2::PriorMissingPt);
    connect(NextMissing, &QPushButton::clicked, this, &TForm2::NextMissingPt);

    // These are the defaults; a caller can replace both functions to run PrintClick and PdfClick
    // without a dialog.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // Cancelling gives an empty string, on which PdfClick stops.
    choosePdfFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(),
                                            QStringLiteral("PDF (*.pdf)"));
    };
    // The first placing is done here; later ones come from eventFilter.
    LayoutClient();
}

void TForm2::LayoutClient() {
    // The designed places at the designed size; the left and right columns share the width
    // beyond it, the item lists take the height (the top lists a third of any growth), and
    // the buttons keep their distance from the bottom right corner.
    const int dx = client_->width() - kClientWidth;
    const int dy = client_->height() - kClientHeight;
    // The right column takes the rest, so no pixel is lost: 101 splits into 50 and 51.
    const int dxLeft = dx / 2, dxRight = dx - dxLeft;
    // Growth of 90 gives the top lists 30 and the item lists 60. When the window shrinks, the top
    // lists keep their height and the item lists lose it all: -90 gives 0 and -90.
    const int dyTop = dy > 0 ? dy / 3 : 0, dyItems = dy - dyTop;
    const auto label = [this](const char* name) { return client_->findChild<QLabel*>(name); };

    label("Label2")->move(512 + dxLeft, 8);
    ListBox3->setGeometry(8, 30, 473 + dxLeft, 131 + dyTop);
    ListBox2->setGeometry(512 + dxLeft, 30, 497 + dxRight, 131 + dyTop);
    label("Label3")->move(16, 176 + dyTop);
    label("Label4")->move(512 + dxLeft, 176 + dyTop);
    ListBox1->setGeometry(16, 198 + dyTop, 465 + dxLeft, 307 + dyItems);
    ListBox4->setGeometry(512 + dxLeft, 198 + dyTop, 497 + dxRight, 307 + dyItems);
    label("Label5")->move(16, 529 + dy);
    CloseF2b->move(576 + dx, 529 + dy);
    befor->move(728 + dx, 528 + dy);
    next->move(888 + dx, 528 + dy);
    PriorMissing->setGeometry(728 + dx, 593 + dy, 113, 36);
    NextMissing->setGeometry(888 + dx, 593 + dy, 121, 36);
    // Uses the new place of CloseF2b, so it must come after that move. The width leaves 16 pixels
    // before the button, 8 being the list's own left edge. At the designed size both values are
    // 552; with dx = -100 they are 502 and 452, and the smaller keeps the list clear of the
    // button.
    ListBox5->setGeometry(8, 551 + dy, std::min(552 + dxLeft, CloseF2b->x() - 16 - 8), 115);
}

// The event is only observed: it goes on to the base class, so the client still handles its own
// resize.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        LayoutClient();
    return QDialog::eventFilter(watched, event);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // screen() can be null, in which case the window stays where it is.
    if (const QScreen* s = screen())
        PlaceOnScreen(*this, s->availableGeometry(), false);
}

void TForm2::JumpToMissing(int step) {
    RunHandler(host_.Errors(), [&] {
        // A negative result means there is no such patient in that direction. The beep says so,
        // and the patient on display stays.
        const int k = host_.NextUnbackedPatient(host_.SelectedPatient(), step);
        if (k < 0) {
            QApplication::beep();
            return;
        }
        host_.SelectPatient(k);
        host_.PrintF2();
    });
}

std::vector<PrintSection> TForm2::Sections() const {
    std::vector<PrintSection> sections;
    // The numbers of labels and lists do not match, so the pairs are written out: "Label3" heads
    // ListBox1, for example. The order here is the order on the page.
    const std::pair<const char*, QListWidget*> lists[] = {{"Label1", ListBox3},
                                                          {"Label2", ListBox2},
                                                          {"Label3", ListBox1},
                                                          {"Label4", ListBox4},
                                                          {"Label5", ListBox5}};
    for (const auto& [label, list] : lists) {
        // The caption is read from the label itself, so paper and screen agree. findChild finds it
        // only while the object name is unchanged.
        PrintSection section{client_->findChild<QLabel*>(label)->text(), {}};
        for (int i = 0; i < list->count(); ++i)
            section.lines << list->item(i)->text();
        sections.push_back(section);
    }
    return sections;
}

void TForm2::PrintClick() {
    RunHandler(host_.Errors(), [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(windowTitle());
        // choosePrinter also sets up the printer, so it must run before PaintClaim. If it answers
        // false, nothing is painted.
        if (choosePrinter(printer))
            PaintClaim(printer, windowTitle(), Sections());
    });
}

void TForm2::PdfClick() {
    RunHandler(host_.Errors(), [&] {
        QString path = choosePdfFile();
        if (path.isEmpty())
            return;
        // "a" becomes "a.pdf", while "a.PDF" stays as it is.
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        // Written whole or not at all: the file is replaced only on commit.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("Cannot write \"" + path.toStdString() +
                                     "\": " + file.errorString().toStdString());
        {
            // The inner block ends the writer's life before commit, so nothing can still write to
            // the file then. If PaintClaim throws, commit is not reached and an existing file
            // keeps its content.
            QPdfWriter pdf(&file);
            pdf.setTitle(windowTitle());
            pdf.setCreator(ApplicationTitle());
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            PaintClaim(pdf, windowTitle(), Sections());
        }
        // QSaveFile remembers a failed write and then refuses to commit, so errors such as a full
        // disk during painting are reported here.
        if (!file.commit())
            throw std::runtime_error("Cannot write \"" + path.toStdString() +
                                     "\": " + file.errorString().toStdString());
    });
}
