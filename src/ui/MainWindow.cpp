#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>

#include <stdexcept>

#include "check/Check.h"
#include "check/ClaimLines.h"
#include "ui/AboutWindow.h"
#include "ui/AutoLearningWindow.h"
#include "ui/ClaimView.h"
#include "ui/Fonts.h"
#include "ui/ReviewWindow.h"
#include "ui/Widgets.h"

namespace {

const QString kFilter = QStringLiteral("レセプトファイル (*.UKE);;すべてのファイル (*.*)");

constexpr int kClientWidth = 503;
constexpr int kClientHeight = 739;

// At the designed client size. The list takes what the window has more or less; the labels
// below it keep their distance from the bottom, the summary its right edge.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"patientList", {24, 62, 457, 571}}, {"summaryLabel", {343, 8, 120, 20}},
        {"searchField", {24, 34, 313, 22}},  {"unbackedOnlyBox", {349, 34, 132, 22}},
        {"pathLabel", {32, 655, 0, 0}},      {"noteLabel", {32, 677, 0, 0}},
        {"countLabel", {24, 12, 0, 0}},
    };
    return places;
}

} // namespace

MainWindow::MainWindow(std::filesystem::path dataDir, ErrorSink errors, QWidget* parent)
    : QMainWindow(parent), dataDir_(std::move(dataDir)),
      errors_(errors ? std::move(errors) : MessageBoxSink(this)), session_(dataDir_),
      lookups_(session_) {
    setObjectName("mainWindow");
    setFont(JapaneseFixedFont(11));

    QMenu* fileMenu = AddMenu(menuBar(), "fileMenu", QStringLiteral("ファイル(&F)"));
    QAction* open = AddItem(fileMenu, "openAction", QStringLiteral("開く(&O)"));
    QMenu* jumpMenu = AddMenu(menuBar(), "jumpMenu", QStringLiteral("移動(&M)"));
    QMenu* dataMenu = AddMenu(menuBar(), "dataMenu", QStringLiteral("データ(&D)"));
    QAction* autoLearning = AddItem(dataMenu, "autoLearningAction", QStringLiteral("自動学習"));
    QAction* review = AddItem(dataMenu, "reviewAction", QStringLiteral("学習データの確認"));
    QMenu* helpMenu = AddMenu(menuBar(), "helpMenu", QStringLiteral("ヘルプ(&H)"));
    QAction* about = AddItem(helpMenu, "aboutAction", QStringLiteral("ソリネルについて"));

    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);
    patientList_ = MakeListBox(client_, "patientList", 16);
    summaryLabel_ = MakeLabel(client_, "summaryLabel", QStringLiteral("ソリネル"), 20);
    pathLabel_ = new ClickLabel(client_);
    pathLabel_->setObjectName("pathLabel");
    pathLabel_->setFont(JapaneseFixedFont(13));
    countLabel_ = MakeLabel(client_, "countLabel", QString(), 13);
    noteLabel_ = MakeLabel(client_, "noteLabel", QString(), 13);

    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), StartFolder(), kFilter);
    };
    showModal = [](QDialog& window) { window.exec(); };
    showNotice = [this](const QString& text) {
        QMessageBox::information(this, ApplicationTitle(), text);
    };
    connect(open, &QAction::triggered, this, &MainWindow::OpenClaimFile);
    connect(pathLabel_, &ClickLabel::clicked, this, &MainWindow::OpenClaimFile);
    connect(autoLearning, &QAction::triggered, this, &MainWindow::ShowAutoLearning);
    connect(review, &QAction::triggered, this, &MainWindow::ShowReview);
    connect(about, &QAction::triggered, this, &MainWindow::ShowAbout);
    OnListActivated(
        patientList_, [this] { ShowPatient(); }, EnterKeys());
    AddMonthTools(fileMenu, jumpMenu);
    AddFindTools();
    fileMenu->addSeparator();
    QAction* exit = AddItem(fileMenu, "exitAction", QStringLiteral("終了(&X)"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    AddSetupTools(dataMenu);
    statusBar()->setSizeGripEnabled(false);

    setAcceptDrops(true);
    setMinimumSize(400, 320);
    // The client has its designed size before the window is first laid out, and lays its
    // controls out again whenever it is resized.
    resize(kClientWidth,
           kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    client_->resize(kClientWidth, kClientHeight);
    client_->installEventFilter(this);
    LayoutClient();

    setWindowTitle(ApplicationCaption());
    RunHandler(errors_, [&] { StartDataFiles(); });
}

MainWindow::~MainWindow() {
    // The program's last handler: the data files' upkeep and close.
    RunHandler(errors_, [&] { session_.Finish(); });
}

void MainWindow::SetWindows(ClaimView* view, ReviewWindow* review, AboutWindow* about,
                            AutoLearningWindow* autoLearning) {
    view_ = view;
    review_ = review;
    about_ = about;
    autoLearning_ = autoLearning;
}

void MainWindow::OpenClaimFile() {
    RunHandler(errors_, [&] {
        const QString path = chooseFile();
        if (!path.isEmpty())
            Open(path);
    });
}

void MainWindow::OpenFile(const QString& path) {
    RunHandler(errors_, [&] { Open(path); });
}

void MainWindow::ClearFile() {
    file_ = ClaimFile();
    shownPath_.clear();
    setWindowTitle(ApplicationCaption());
    summaryLabel_->setText(QStringLiteral("ソリネル"));
    patientList_->clear();
    verdicts_.Clear();
    countLabel_->clear();
    noteLabel_->clear();
    exportAction_->setEnabled(false);
    printReportAction_->setEnabled(false);
    reportPdfAction_->setEnabled(false);
    LayoutClient();
}

void MainWindow::Open(const QString& path) {
    pathLabel_->setText(path);
    pathLabel_->adjustSize();
    try {
        ClaimFile loaded = ClaimFile::Load(path.toStdString());
        // Before any check: a check writes the links it derives.
        RequireMedicalClaims(loaded);
        file_ = std::move(loaded);
    } catch (...) {
        // The file that was on show is no longer the one named: nothing of it stays.
        ClearFile();
        throw;
    }
    shownPath_ = path;
    ShowFile();
    // The lines are gathered and put into the list at once where the pass ends, as it ends or
    // where a failure ends it: one insertion of a month's lines instead of one each.
    class Gather : public PassListener {
    public:
        explicit Gather(MainWindow& window) : window_(window) {}
        void PatientStarted(int) override {
            // A patient whose check fails keeps this one-blank placeholder.
            lines_.push_back(QStringLiteral(" "));
        }
        void PatientChecked(int index, const Claim& claim) override {
            lines_[index] = window_.VerdictText(index, claim);
        }
        void Show() {
            window_.patientList_->addItems(lines_);
            window_.ShowVerdictCounts();
        }

    private:
        MainWindow& window_;
        QStringList lines_;
    } gather(*this);
    const auto show = qScopeGuard([&] { gather.Show(); });
    CheckFile(file_, lookups_, gather);
    if (file_.PatientCount() == 0)
        showNotice(
            QStringLiteral("このファイルには患者のレセプト（RE レコード）がひとつもありません。"
                           "レセプトファイルではないようです。\n") +
            path);
}

void MainWindow::ShowFile() {
    setWindowTitle(ApplicationCaption() + FromSjis(file_.TitleField()));
    summaryLabel_->setText(FromSjis(file_.SummaryText()));
    patientList_->clear();
    verdicts_.Clear();
    ShowVerdictCounts();
    noteLabel_->setText(
        file_.FromUtf8()
            ? QStringLiteral("UTF-8 で書かれたファイルを Shift_JIS に変換して読みました。")
            : QString());
    exportAction_->setEnabled(true);
    printReportAction_->setEnabled(true);
    reportPdfAction_->setEnabled(true);
    RememberFolder(shownPath_);
    LayoutClient();
}

QString MainWindow::VerdictText(int index, const Claim& claim) {
    const Verdict verdict = VerdictOf(claim);
    verdicts_.Set(index, verdict);
    return FromSjis(VerdictLine(claim.chartNo, file_.PatientName(index), verdict));
}

void MainWindow::ShowVerdict(int index, const Claim& claim) {
    if (QListWidgetItem* line = patientList_->item(index))
        line->setText(VerdictText(index, claim));
}

void MainWindow::ShowSelectedPatient() {
    const int p = patientList_->currentRow();
    if (p < 0 || p >= file_.PatientCount())
        throw std::runtime_error(
            "患者が選ばれていません。レセプトファイルを開いて、患者の行を選んで"
            "ください");
    Lookups::Pass pass(lookups_, 0);
    Claim claim = ReadPatientForView(file_, p, lookups_);
    pass.Finish();
    ShowVerdict(p, claim);
    ShowVerdictCounts();
    if (view_)
        view_->ShowClaim(std::move(claim));
}

void MainWindow::LearnedDataChanged() {
    // Every verdict follows what is learned now; the lines are replaced in place.
    class Recheck : public PassListener {
    public:
        explicit Recheck(MainWindow& window) : window_(window) {}
        void PatientChecked(int index, const Claim& claim) override {
            window_.ShowVerdict(index, claim);
        }

    private:
        MainWindow& window_;
    } recheck(*this);
    if (file_.PatientCount() > 0) {
        const auto counts = qScopeGuard([this] { ShowVerdictCounts(); });
        CheckFile(file_, lookups_, recheck);
    }
    if (viewOnDisplay_ && SelectedPatient() >= 0)
        ShowSelectedPatient();
}

int MainWindow::SelectedPatient() const { return patientList_->currentRow(); }

int MainWindow::PatientLineCount() const { return patientList_->count(); }

void MainWindow::SelectPatient(int index) { patientList_->setCurrentRow(index); }

int MainWindow::NextUnbackedPatient(int from, int step) const {
    return verdicts_.NextUnbacked(from, step);
}

void MainWindow::ShowPatient() {
    RunHandler(errors_, [&] {
        ShowSelectedPatient();
        if (!view_)
            return;
        viewOnDisplay_ = true;
        try {
            showModal(*view_);
        } catch (...) {
            viewOnDisplay_ = false;
            throw;
        }
        viewOnDisplay_ = false;
    });
}

void MainWindow::ShowReview() {
    RunHandler(errors_, [&] {
        if (review_)
            review_->ShowReviewed();
    });
}

void MainWindow::ShowAutoLearning() {
    RunHandler(errors_, [&] {
        if (autoLearning_)
            autoLearning_->ShowLearning();
    });
}

void MainWindow::ShowAbout() {
    RunHandler(errors_, [&] {
        if (about_)
            showModal(*about_);
    });
}

void MainWindow::LayoutClient() {
    if (!unbackedOnly_)
        return; // resized before the window is complete
    const int dw = client_->width() - kClientWidth, dh = client_->height() - kClientHeight;
    const std::vector<Place>& places = Places();
    const QRect list = PlaceOf(places, "patientList");
    patientList_->setGeometry(list.x(), list.y(), std::max(list.width() + dw, 0),
                              std::max(list.height() + dh, 0));
    pathLabel_->move(PlaceOf(places, "pathLabel").topLeft() + QPoint(0, dh));
    noteLabel_->move(PlaceOf(places, "noteLabel").topLeft() + QPoint(0, dh));
    countLabel_->move(PlaceOf(places, "countLabel").topLeft());
    const QRect search = PlaceOf(places, "searchField");
    searchField_->setGeometry(search.x(), search.y(), std::max(search.width() + dw, 0),
                              search.height());
    unbackedOnly_->setGeometry(PlaceOf(places, "unbackedOnlyBox").translated(dw, 0));
    noteLabel_->adjustSize();
    countLabel_->adjustSize();
    pathLabel_->adjustSize();
    const QRect summary = PlaceOf(places, "summaryLabel");
    const int width = std::max(summaryLabel_->sizeHint().width(), summary.width());
    summaryLabel_->setGeometry(summary.right() + 1 + dw - width, summary.y(), width,
                               summary.height());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        LayoutClient();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen* s = screen())
            PlaceOnScreen(*this, s->availableGeometry(), true);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutClient();
}
