#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <stdexcept>

#include "check/Check.h"
#include "check/ClaimLines.h"
#include "data/ServerSetting.h"
#include "paper/Fonts.h"
#include "ui/AboutWindow.h"
#include "ui/AutoLearningWindow.h"
#include "ui/ClaimTab.h"
#include "ui/ClaimView.h"
#include "ui/Dialogs.h"
#include "ui/MonthItemsWindow.h"
#include "ui/ReviewWindow.h"
#include "ui/Widgets.h"

namespace {

constexpr int kClientWidth = 503;
constexpr int kClientHeight = 739;

// At the designed client size. The list takes what the window has more or less; the labels
// below it keep their distance from the bottom, the summary its right edge.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"fileTabs", {24, 34, 457, 599}}, {"summaryLabel", {343, 8, 120, 20}},
        {"pathLabel", {32, 655, 0, 0}},   {"noteLabel", {32, 677, 0, 0}},
        {"countLabel", {24, 12, 0, 0}},
    };
    return places;
}

} // namespace

MainWindow::MainWindow(DataPlace place, Dialogs& dialogs, ErrorSink errors, QWidget* parent)
    : PlacedWindow(parent), place_(std::move(place)), dialogs_(dialogs),
      errors_(errors ? std::move(errors) : MessageBoxSink(this)), session_(place_),
      lookups_(session_), places_([this] { return State(); }) {
    setObjectName("mainWindow");
    setFont(JapaneseFixedFont(11));
    // Every re-check and every file opened reads a server's keys again: only what is new is.
    lookups_.KeepKeysBetweenPasses(true);

    QMenu* fileMenu = AddMenu(menuBar(), "fileMenu", QStringLiteral("ファイル(&F)"));
    QAction* open = AddItem(fileMenu, "openAction", QStringLiteral("開く(&O)"));
    open->setShortcuts(QKeySequence::Open);
    QAction* closeTab = AddItem(fileMenu, "closeTabAction", QStringLiteral("ファイルを閉じる(&C)"));
    closeTab->setShortcuts(QKeySequence::Close);
    QMenu* jumpMenu = AddMenu(menuBar(), "jumpMenu", QStringLiteral("移動(&M)"));
    QMenu* dataMenu = AddMenu(menuBar(), "dataMenu", QStringLiteral("データ(&D)"));
    QAction* autoLearning = AddItem(dataMenu, "autoLearningAction", QStringLiteral("自動学習"));
    QAction* review = AddItem(dataMenu, "reviewAction", QStringLiteral("学習データの確認"));
    QAction* monthItems = AddItem(dataMenu, "monthItemsAction", QStringLiteral("まとめて学習"));
    QMenu* helpMenu = AddMenu(menuBar(), "helpMenu", QStringLiteral("ヘルプ(&H)"));
    QAction* about = AddItem(helpMenu, "aboutAction", QStringLiteral("ソリネルについて"));

    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);
    tabs_ = new QTabWidget(client_);
    tabs_->setObjectName("fileTabs");
    tabs_->setDocumentMode(true);
    tabs_->setTabBarAutoHide(true); // one file looks as it always did
    tabs_->setTabsClosable(true);
    tabs_->tabBar()->setFont(JapaneseFixedFont(13));
    // A month's files side by side in the narrow window: their names give way in the middle
    // (the payer in front and ".UKE" stay), the whole name is the tab's tooltip.
    tabs_->tabBar()->setElideMode(Qt::ElideMiddle);
    tabs_->tabBar()->setUsesScrollButtons(false);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { ShowTab(); });
    connect(tabs_, &QTabWidget::tabCloseRequested, this, &MainWindow::CloseTab);
    summaryLabel_ = MakeLabel(client_, "summaryLabel", QStringLiteral("ソリネル"), 20);
    pathLabel_ = new ClickLabel(client_);
    pathLabel_->setObjectName("pathLabel");
    pathLabel_->setFont(JapaneseFixedFont(13));
    countLabel_ = MakeLabel(client_, "countLabel", QString(), 13);
    noteLabel_ = MakeLabel(client_, "noteLabel", QString(), 13);

    connect(open, &QAction::triggered, this, &MainWindow::OpenClaimFile);
    connect(pathLabel_, &ClickLabel::clicked, this, &MainWindow::OpenClaimFile);
    connect(autoLearning, &QAction::triggered, this, &MainWindow::ShowAutoLearning);
    connect(review, &QAction::triggered, this, &MainWindow::ShowReview);
    connect(monthItems, &QAction::triggered, this, &MainWindow::ShowMonthItems);
    connect(about, &QAction::triggered, this, &MainWindow::ShowAbout);
    AddMonthTools(fileMenu, jumpMenu);
    AddTab();
    fileMenu->addSeparator();
    QAction* exit = AddItem(fileMenu, "exitAction", QStringLiteral("終了(&X)"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(closeTab, &QAction::triggered, this, [this] { CloseTab(tabs_->currentIndex()); });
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
    Manage(places_, WindowPlaces::Origin::Centred);

    // Read once: the settings file is the IT person's, and a change waits for the next start.
    lookups_.SetRules(CheckRulesFor());

    // Another program held the learned data for longer than the check waits: the verdicts
    // stand, and the clerk reads why the links will be stored by a later check.
    lookups_.OnLinksNotStored([this](std::size_t links, const std::string&) {
        SetNote(Tab(), QStringLiteral("学習データを他のプログラムが使用中のため、適応症から見つけた"
                                      "結び付け %1 件は保存できませんでした（判定には使いました。"
                                      "次の確認で保存します）")
                           .arg(links));
    });

    setWindowTitle(ApplicationCaption());
    RunHandler(errors_, [&] { StartDataFiles(); });
}

MainWindow::~MainWindow() {
    // The program's last handler: the data files' upkeep and close, the statistics the
    // candidates read closed first.
    candidates_.reset();
    RunHandler(errors_, [&] { session_.Finish(); });
}

void MainWindow::SetWindows(ClaimView* view, ReviewWindow* review, AboutWindow* about,
                            AutoLearningWindow* autoLearning, MonthItemsWindow* monthItems) {
    view_ = view;
    if (view_)
        connect(view_, &QDialog::finished, this, [this] { viewOnDisplay_ = false; });
    review_ = review;
    about_ = about;
    autoLearning_ = autoLearning;
    monthItems_ = monthItems;
}

void MainWindow::OpenClaimFile() {
    RunHandler(errors_, [&] {
        const QStringList paths = dialogs_.ChooseClaimFiles(this, StartFolder());
        if (!paths.isEmpty())
            OpenFiles(paths);
    });
}

void MainWindow::OpenFile(const QString& path) { OpenFiles({path}); }

void MainWindow::OpenFiles(const QStringList& paths) {
    for (const QString& path : paths)
        RunHandler(errors_, [&] {
            ClaimTab* tab = TabOf(path);
            const bool added = !tab && Tab().HasFile();
            if (!tab)
                tab = added ? &AddTab() : &Tab();
            tabs_->setCurrentWidget(tab);
            try {
                Open(*tab, path);
            } catch (...) {
                if (added)
                    CloseTab(tabs_->indexOf(tab));
                throw;
            }
        });
}

ClaimTab& MainWindow::Tab() const { return *static_cast<ClaimTab*>(tabs_->currentWidget()); }

int MainWindow::TabCount() const { return tabs_->count(); }

ClaimTab* MainWindow::TabOf(const QString& path) const {
    for (int i = 0; i < tabs_->count(); ++i) {
        auto* tab = static_cast<ClaimTab*>(tabs_->widget(i));
        if (tab->HasFile() && tab->path == path)
            return tab;
    }
    return nullptr;
}

ClaimTab& MainWindow::AddTab() {
    auto* tab = new ClaimTab(tabs_);
    WireTab(*tab);
    tabs_->addTab(tab, QStringLiteral("（なし）"));
    return *tab;
}

void MainWindow::CloseTab(int index) {
    auto* tab = static_cast<ClaimTab*>(tabs_->widget(index));
    if (!tab)
        return;
    if (tabs_->count() == 1) {
        ClearFile(*tab);
        return;
    }
    tabs_->removeTab(index);
    delete tab;
    DropCandidates();
    ShowTab();
}

std::string MainWindow::ClaimFilePath() const { return Tab().path.toStdString(); }

std::vector<const ClaimFile*> MainWindow::LoadedFiles() const {
    std::vector<const ClaimFile*> files;
    for (int i = 0; i < tabs_->count(); ++i) {
        const auto* tab = static_cast<const ClaimTab*>(tabs_->widget(i));
        if (tab->HasFile())
            files.push_back(&tab->file);
    }
    return files;
}

void MainWindow::ClearFile(ClaimTab& tab) {
    tab.Clear();
    DropCandidates();
    tabs_->setTabText(tabs_->indexOf(&tab), QStringLiteral("（なし）"));
    tabs_->setTabToolTip(tabs_->indexOf(&tab), QString());
    ShowTab();
}

void MainWindow::ShowTab() {
    if (!tabs_ || !tabs_->currentWidget())
        return; // a tab goes or comes while the window is put together
    const ClaimTab& tab = Tab();
    setWindowTitle(ApplicationCaption() +
                   (tab.HasFile() ? FromSjis(tab.file.TitleField()) : QString()));
    summaryLabel_->setText(tab.HasFile() ? FromSjis(tab.file.SummaryText())
                                         : QStringLiteral("ソリネル"));
    pathLabel_->setText(tab.path);
    noteLabel_->setText(tab.note);
    for (QAction* action : {exportAction_, printReportAction_, reportPdfAction_})
        action->setEnabled(tab.HasFile());
    ShowVerdictCounts();
    LayoutClient();
}

void MainWindow::SetNote(ClaimTab& tab, const QString& note) {
    tab.note = note;
    if (&tab == &Tab()) {
        noteLabel_->setText(note);
        noteLabel_->adjustSize();
    }
}

void MainWindow::ShowNotice(const QString& text) {
    dialogs_.ShowNotice(this, ApplicationTitle(), text);
}

void MainWindow::Open(ClaimTab& tab, const QString& path) {
    pathLabel_->setText(path);
    pathLabel_->adjustSize();
    try {
        ClaimFile loaded = ClaimFile::Load(path.toStdString());
        // Before any check: a check writes the links it derives.
        RequireMedicalClaims(loaded);
        tab.file = std::move(loaded);
    } catch (...) {
        // The file that was on show is no longer the one named: nothing of it stays.
        ClearFile(tab);
        pathLabel_->setText(path);
        pathLabel_->adjustSize();
        throw;
    }
    tab.path = path;
    DropCandidates();
    ShowFile(tab);
    // The lines are gathered and put into the list at once where the pass ends, as it ends or
    // where a failure ends it: one insertion of a month's lines instead of one each.
    class Gather : public PassListener {
    public:
        Gather(MainWindow& window, ClaimTab& tab) : window_(window), tab_(tab) {}
        void PatientStarted(int) override {
            // A patient whose check fails keeps this one-blank placeholder.
            lines_.push_back(QStringLiteral(" "));
        }
        void PatientChecked(int index, const Claim& claim) override {
            lines_[index] = VerdictText(tab_, index, claim);
        }
        void Show() {
            tab_.List()->addItems(lines_);
            window_.ShowVerdictCounts();
        }

    private:
        MainWindow& window_;
        ClaimTab& tab_;
        QStringList lines_;
    } gather(*this, tab);
    const auto show = qScopeGuard([&] {
        gather.Show();
        tab.List()->setFocus(Qt::OtherFocusReason); // Enter opens a patient, F3 jumps
    });
    CheckFile(tab.file, CurrentLookups(), gather);
    if (tab.file.PatientCount() == 0)
        ShowNotice(
            QStringLiteral("このファイルには患者のレセプト（RE レコード）がひとつもありません。"
                           "レセプトファイルではないようです。\n") +
            path);
}

void MainWindow::ShowFile(ClaimTab& tab) {
    tab.List()->clear();
    tab.verdicts.Clear();
    tab.note = tab.file.FromUtf8()
                   ? QStringLiteral("UTF-8 で書かれたファイルを Shift_JIS に変換して読みました。")
                   : QString();
    const int index = tabs_->indexOf(&tab);
    // The payer tells a month's two files apart; the file's name says the rest.
    const QString payer = FromSjis(PayerWord(tab.file));
    tabs_->setTabText(index, (payer.isEmpty() ? QString() : payer + QStringLiteral(" ")) +
                                 QFileInfo(tab.path).fileName());
    tabs_->setTabToolTip(index, tab.path);
    RememberFolder(tab.path);
    ShowTab();
}

QString MainWindow::VerdictText(ClaimTab& tab, int index, const Claim& claim) {
    const Verdict verdict = VerdictOf(claim);
    tab.verdicts.Set(index, verdict);
    return FromSjis(VerdictLine(claim.chartNo, tab.file.PatientName(index), verdict));
}

void MainWindow::ShowVerdict(ClaimTab& tab, int index, const Claim& claim) {
    if (QListWidgetItem* line = tab.List()->item(index))
        line->setText(VerdictText(tab, index, claim));
}

void MainWindow::ShowSelectedPatient() {
    ClaimTab& tab = Tab();
    const int p = tab.List()->currentRow();
    if (p < 0 || p >= tab.file.PatientCount())
        throw std::runtime_error(
            "患者が選ばれていません。レセプトファイルを開いて、患者の行を選んで"
            "ください");
    Lookups& lookups = CurrentLookups();
    Lookups::Pass pass(lookups, 0);
    Claim claim = ReadPatientForView(tab.file, p, lookups);
    pass.Finish();
    ShowVerdict(tab, p, claim);
    ShowVerdictCounts();
    if (view_)
        view_->ShowClaim(std::move(claim));
}

CandidateFinder& MainWindow::Candidates() {
    if (!candidates_)
        candidates_ = std::make_unique<CandidateFinder>(CurrentLookups(), LoadedFiles());
    return *candidates_;
}

void MainWindow::DropCandidates() { candidates_.reset(); }

void MainWindow::LearnedDataChanged() {
    if (candidates_)
        candidates_->LearnedDataChanged();
    // Every verdict of every file follows what is learned now; the lines are replaced in place,
    // and what each tab's filter shows follows them.
    class Recheck : public PassListener {
    public:
        explicit Recheck(ClaimTab& tab) : tab_(tab) {}
        void PatientChecked(int index, const Claim& claim) override {
            ShowVerdict(tab_, index, claim);
        }

    private:
        ClaimTab& tab_;
    };
    {
        const auto counts = qScopeGuard([this] { ShowVerdictCounts(); });
        for (int i = 0; i < tabs_->count(); ++i) {
            auto* tab = static_cast<ClaimTab*>(tabs_->widget(i));
            if (tab->file.PatientCount() == 0)
                continue;
            Recheck recheck(*tab);
            const auto filter = qScopeGuard([tab] {
                if (tab->UnbackedOnly()->isChecked())
                    tab->ApplyFilter();
            });
            CheckFile(tab->file, CurrentLookups(), recheck);
        }
    }
    if (viewOnDisplay_ && SelectedPatient() >= 0)
        ShowSelectedPatient();
}

int MainWindow::SelectedPatient() const { return Tab().List()->currentRow(); }

int MainWindow::PatientLineCount() const { return Tab().List()->count(); }

void MainWindow::SelectPatient(int index) { Tab().List()->setCurrentRow(index); }

int MainWindow::NextUnbackedPatient(int from, int step) const {
    return Tab().verdicts.NextUnbacked(from, step);
}

void MainWindow::ShowPatient() {
    RunHandler(errors_, [&] {
        ShowSelectedPatient();
        if (!view_)
            return;
        // Until the view is closed (its finished signal): what is learned meanwhile shows there.
        viewOnDisplay_ = true;
        try {
            dialogs_.ShowModal(*view_);
        } catch (...) {
            viewOnDisplay_ = false;
            throw;
        }
    });
}

void MainWindow::ShowReview() {
    RunHandler(errors_, [&] {
        if (review_)
            review_->ShowReviewed();
    });
}

void MainWindow::ShowMonthItems() {
    RunHandler(errors_, [&] {
        if (monthItems_)
            monthItems_->ShowTable();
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
            dialogs_.ShowModal(*about_);
    });
}

Lookups& MainWindow::CurrentLookups() {
    if (session_.StartFailedOnServer())
        session_.Start();
    return lookups_;
}

void MainWindow::LayoutClient() {
    if (!noteLabel_ || !tabs_)
        return; // resized before the window is complete
    const int dw = client_->width() - kClientWidth, dh = client_->height() - kClientHeight;
    const std::vector<Place>& places = Places();
    const QRect list = PlaceOf(places, "fileTabs");
    tabs_->setGeometry(list.x(), list.y(), std::max(list.width() + dw, 0),
                       std::max(list.height() + dh, 0));
    pathLabel_->move(PlaceOf(places, "pathLabel").topLeft() + QPoint(0, dh));
    noteLabel_->move(PlaceOf(places, "noteLabel").topLeft() + QPoint(0, dh));
    countLabel_->move(PlaceOf(places, "countLabel").topLeft());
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
    return PlacedWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    PlacedWindow::resizeEvent(event);
    LayoutClient();
}
