#include "Rece.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QMenuBar>

#include <stdexcept>

#include "ui/Help.h"
#include "ui/Naiyou.h"

namespace {

const QString kCaption = ApplicationCaption();
const QString kFilter = QStringLiteral("レセプトファイル (*.UKE);;すべてのファイル (*.*)");
constexpr int kClientWidth = 503;
constexpr int kClientHeight = 739;
constexpr int kLabel2RightGap = kClientWidth - 343; // anchored to the right edge

} // namespace

TForm1::TForm1(std::filesystem::path dataDir, ErrorSink errors, QWidget* parent)
    : QMainWindow(parent), dataDir_(std::move(dataDir)),
      errors_(errors ? std::move(errors) : MessageBoxSink(this)) {
    setObjectName("Form1");
    setFont(JapaneseFixedFont(11));

    QMenu* fileMenu = AddMenu(menuBar(), "FileMenu", QStringLiteral("ファイル(&F)"));
    QAction* fileOpen = AddItem(fileMenu, "FileOpen", QStringLiteral("開く(&O)"));
    fileMenu->addSeparator()->setObjectName("N1");
    QAction* fileExit = AddItem(fileMenu, "FileExit", QStringLiteral("終了(&X)"));
    QMenu* n2 = AddMenu(menuBar(), "N2", QStringLiteral("データ(&D)"));
    QAction* n6 = AddItem(n2, "N6", QStringLiteral("自動学習"));
    QAction* n3 = AddItem(n2, "N3", QStringLiteral("学習データの確認"));
    QMenu* n4 = AddMenu(menuBar(), "N4", QStringLiteral("ヘルプ(&H)"));
    QAction* n5 = AddItem(n4, "N5", QStringLiteral("ソリネルについて"));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    setCentralWidget(client);
    ListBox1 = MakeListBox(client, "ListBox1", {24, 34, 457, 599}, 16);
    Label2 = new QLabel(QStringLiteral("ソリネル"), client);
    Label2->setObjectName("Label2");
    Label2->setGeometry(343, 8, 120, 20);
    Label2->setFont(JapaneseFixedFont(20));
    Label1 = new ClickLabel(client);
    Label1->setObjectName("Label1");
    Label1->move(32, 655);
    Label1->setFont(JapaneseFixedFont(13));
    Label1->adjustSize();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), kFilter);
    };
    showModal = [](QDialog& window) { window.exec(); };
    connect(fileOpen, &QAction::triggered, this, &TForm1::FileOpenClick);
    connect(Label1, &ClickLabel::clicked, this, &TForm1::FileOpenClick);
    connect(fileExit, &QAction::triggered, this, &TForm1::FileExitClick);
    connect(n6, &QAction::triggered, this, &TForm1::N6Click);
    connect(n3, &QAction::triggered, this, &TForm1::N3Click);
    connect(n5, &QAction::triggered, this, &TForm1::PrintHelp);
    OnListActivated(
        ListBox1, [this] { ListBox1DblClick(); }, EnterKeys());

    // The create handler.
    RunHandler(errors_, [&] {
        setWindowTitle(kCaption);
        core_.OpenDatabases(dataDir_);
    });
}

TForm1::~TForm1() {
    // The destroy handler: the program's last one.
    RunHandler(errors_, [&] { core_.CloseDatabases(); });
}

void TForm1::FileOpenClick() {
    RunHandler(errors_, [&] {
        const QString path = chooseFile();
        if (!path.isEmpty())
            Open(path);
    });
}

void TForm1::OpenFile(const QString& path) {
    RunHandler(errors_, [&] { Open(path); });
}

void TForm1::Open(const QString& path) {
    Label1->setText(path);
    Label1->adjustSize();
    loaded_ = false;
    try {
        core_.OpenPass(path.toStdString(), *this);
    } catch (...) {
        if (!loaded_) {
            // Nothing of the previous file stays on show once the new one replaced it in memory.
            setWindowTitle(kCaption);
            Label2->setText(QStringLiteral("ソリネル"));
            ListBox1->clear();
        }
        throw;
    }
}

void TForm1::FileLoaded() {
    loaded_ = true;
    setWindowTitle(kCaption + FromSjis(core_.File().TitleField()));
    Label2->setText(FromSjis(core_.File().SummaryText()));
    ListBox1->clear();
}

void TForm1::PatientStarted(int) {
    // A patient whose check fails keeps this one-blank placeholder.
    ListBox1->addItem(QStringLiteral(" "));
}

void TForm1::PatientChecked(int index, int unbacked) { ResultPrint(index, unbacked); }

void TForm1::FileExitClick() { close(); }

void TForm1::ResultPrint(int index, int count) {
    if (QListWidgetItem* line = ListBox1->item(index))
        line->setText(
            FromSjis(VerdictLine(core_.Claim().ChartNo,
                                 core_.File().PatientNames.at(static_cast<size_t>(index)), count)));
}

void TForm1::PrintF2() {
    const int p = ListBox1->currentRow();
    if (p < 0)
        throw std::runtime_error("No patient is selected: open a claim file and choose a patient "
                                 "line first");
    const int count = core_.ReadPatientForView(p);
    ResultPrint(p, count);
    const CurrentClaim& claim = core_.Claim();
    if (view_)
        view_->ShowClaim(PrintBasic(claim), PrintSY(claim), PrintSI(claim), PrintIY(claim),
                         PrintTO(claim));
}

int TForm1::SelectedPatient() const { return ListBox1->currentRow(); }

int TForm1::PatientLineCount() const { return ListBox1->count(); }

void TForm1::SelectPatient(int index) { ListBox1->setCurrentRow(index); }

void TForm1::SetWindows(TForm2* view, TBrain* brain, TForm4* form4, Tu5* tu5) {
    view_ = view;
    brain_ = brain;
    form4_ = form4;
    tu5_ = tu5;
}

void TForm1::EmptyPatientList() { ListBox1->clear(); }

void TForm1::ListBox1DblClick() {
    RunHandler(errors_, [&] {
        PrintF2();
        if (view_)
            showModal(*view_);
    });
}

void TForm1::N3Click() {
    RunHandler(errors_, [&] {
        if (!brain_)
            return;
        brain_->Reprint();
        showModal(*brain_);
    });
}

void TForm1::N6Click() {
    RunHandler(errors_, [&] {
        if (!tu5_)
            return;
        tu5_->FormActivate();
        showModal(*tu5_);
    });
}

void TForm1::PrintHelp() {
    RunHandler(errors_, [&] {
        if (form4_)
            showModal(*form4_);
    });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Label2->move(centralWidget()->width() - kLabel2RightGap, Label2->y());
}
