/*
 * Drives the main window: a claim file that is chosen, dropped or passed in ends in Open, where
 * core_ runs the check and reports back through FileLoaded, PatientStarted and PatientChecked.
 * List rows, verdicts_ and the patients in core_ share one index, so a row number is also the
 * patient number for the view, the jumps and the export. Handlers that read or write data run
 * inside RunHandler with errors_, so the code under them throws and shows no error box itself.
 * Menus and controls are built before the data files are opened; if files are missing the window
 * still comes up, and an import opens them later.
 */
#include "Rece.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>

#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>

#include <stdexcept>

#include "check/ResultCsv.h"
#include "db/DataSetup.h"
#include "db/IndicationImport.h"
#include "db/MasterImport.h"
#include "learning/Teaching.h"
#include "ui/Help.h"
#include "ui/Naiyou.h"

namespace {

const QString kCaption = ApplicationCaption();
const QString kFilter = QStringLiteral("レセプトファイル (*.UKE);;すべてのファイル (*.*)");
constexpr int kClientWidth = 503;
constexpr int kClientHeight = 739;
// The list and the labels below it keep these margins when the window is resized; Label2 keeps
// its right edge and grows to the left with its text.
constexpr int kListRightGap = kClientWidth - (24 + 457);
constexpr int kListBottomGap = kClientHeight - (34 + 599);
// Distances up from the client's bottom edge. At the designed height of 739 the list ends at 739 -
// 106 = 633, Label1 starts at 655 and the note at 739 - 62 = 677, which is 22 below Label1.
constexpr int kLabel1BottomGap = kClientHeight - 655;
constexpr int kNoteBottomGap = kLabel1BottomGap - 22;
constexpr int kLabel2RightGap = kClientWidth - (343 + 120);
constexpr int kLabel2MinWidth = 120;
const char* const kLastFolderKey = "LastFolder";

} // namespace

// An empty `errors` falls back to message boxes. The order of the body matters: the menus get
// their object names first, the tools added later find them by those names, and the data files are
// opened at the end.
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
    // 739 is the height of the client alone, so the menu bar's height is added here and the status
    // bar's in AddSetupTools.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    // Handlers reach dialogs only through function members such as these, so replacing one lets
    // its handler run with no dialog on screen.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), StartFolder(), kFilter);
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
    // Needs FileMenu, N1 and N2 to exist already: it looks them up to place its own items among
    // them.
    AddWorkingTools(client);
    AddSetupTools(n2);

    // The create handler.
    core_.SetDataDir(dataDir_);
    RunHandler(errors_, [&] {
        setWindowTitle(kCaption);
        OpenDataFiles();
    });
}

TForm1::~TForm1() {
    // The destroy handler: the program's last one.
    RunHandler(errors_, [&] { core_.CloseDatabases(); });
}

// An empty path means the dialog was cancelled; the file on show then stays as it is.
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

// Passes this window to core_ as the receiver of the pass's progress. loaded_ records whether
// FileLoaded was reached, which tells the two kinds of failure apart: before it the display is
// reset, after it the rows filled so far stay on show.
void TForm1::Open(const QString& path) {
    Label1->setText(path);
    Label1->adjustSize();
    loaded_ = false;
    // Set before the pass starts, because FileLoaded takes the folder to remember from it.
    openedPath_ = path;
    try {
        core_.OpenPass(path.toStdString(), *this);
    } catch (...) {
        if (!loaded_) {
            // Nothing of the previous file stays on show once the new one replaced it in memory.
            setWindowTitle(kCaption);
            Label2->setText(QStringLiteral("ソリネル"));
            ListBox1->clear();
            verdicts_.Clear();
            CountLabel->clear();
            NoteLabel->clear();
            ResultExport->setEnabled(false);
            LayoutClient();
        }
        // Passed on to the RunHandler of the caller; it also skips the notice below, which is
        // meant for files that did load.
        throw;
    }
    // A file without patients is no failure: it stays loaded with an empty list, and the user is
    // only told.
    if (core_.File().PatientCount() == 0)
        showNotice(
            QStringLiteral("このファイルには患者のレセプト（RE レコード）がひとつもありません。"
                           "レセプトファイルではないようです。\n") +
            path);
}

// Switches the display to the new file before its first patient is checked. The list is cleared
// ahead of ShowVerdictCounts, which blanks its label only when there are no rows. The folder is
// remembered here and not in Open, so a file that cannot be loaded does not change where the next
// dialog starts.
void TForm1::FileLoaded() {
    loaded_ = true;
    setWindowTitle(kCaption + FromSjis(core_.File().TitleField()));
    Label2->setText(FromSjis(core_.File().SummaryText()));
    ListBox1->clear();
    verdicts_.Clear();
    ShowVerdictCounts();
    NoteLabel->setText(
        core_.LoadedFromUtf8()
            ? QStringLiteral("UTF-8 で書かれたファイルを Shift_JIS に変換して読みました。")
            : QString());
    ResultExport->setEnabled(true);
    RememberFolder(openedPath_);
    LayoutClient();
}

// The index is ignored and the row appended, so patients have to start in file order, one call
// each, for row and patient number to agree.
void TForm1::PatientStarted(int) {
    // A patient whose check fails keeps this one-blank placeholder.
    ListBox1->addItem(QStringLiteral(" "));
}

void TForm1::PatientChecked(int index, int unbacked) { ResultPrint(index, unbacked); }

void TForm1::FileExitClick() { close(); }

// Rewrites one row, for the open pass, the view and the export alike. The name is found by index
// but the chart number comes from the current claim in core_, so call it only while that claim is
// patient `index`; otherwise the row would mix two patients. An index without a row changes
// nothing, the verdicts included.
void TForm1::ResultPrint(int index, int count) {
    if (QListWidgetItem* line = ListBox1->item(index)) {
        line->setText(
            FromSjis(VerdictLine(core_.Claim().ChartNo,
                                 core_.File().PatientNames.at(static_cast<size_t>(index)), count)));
        verdicts_.Set(index, count);
        ShowVerdictCounts();
    }
}

// Reads the selected patient again, puts the new count in the list row and fills the view. It does
// not open the view, so it also serves callers that only want its contents renewed.
void TForm1::PrintF2() {
    const int p = ListBox1->currentRow();
    // currentRow is -1 when no row is selected, as after the list was cleared.
    if (p < 0)
        throw std::runtime_error(
            "患者が選ばれていません。レセプトファイルを開いて、患者の行を選んで"
            "ください");
    const int count = core_.ReadPatientForView(p);
    // Comes after the read, since ResultPrint takes the chart number from the claim just read.
    ResultPrint(p, count);
    const CurrentClaim& claim = core_.Claim();
    if (view_)
        view_->ShowClaim(PrintBasic(claim), PrintSY(claim), PrintSI(claim), PrintIY(claim),
                         PrintTO(claim));
}

int TForm1::SelectedPatient() const { return ListBox1->currentRow(); }

int TForm1::PatientLineCount() const { return ListBox1->count(); }

void TForm1::SelectPatient(int index) { ListBox1->setCurrentRow(index); }

// The pointers are not owned. Handlers test them before use, so the main window also works when it
// was created alone.
void TForm1::SetWindows(TForm2* view, TBrain* brain, TForm4* form4, Tu5* tu5) {
    view_ = view;
    brain_ = brain;
    form4_ = form4;
    tu5_ = tu5;
}

void TForm1::EmptyPatientList() { ListBox1->clear(); }

void TForm1::ListBox1DblClick() {
    RunHandler(errors_, [&] {
        // Fills the view before it is shown. With no row selected this throws, and the view is not
        // opened.
        PrintF2();
        if (view_)
            showModal(*view_);
    });
}

void TForm1::N3Click() {
    RunHandler(errors_, [&] {
        if (brain_)
            brain_->ShowReviewed();
    });
}

void TForm1::N6Click() {
    RunHandler(errors_, [&] {
        if (!tu5_)
            return;
        // Has to come before showModal, which by default returns only when the window is closed.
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

// The client can change size while the window does not, for instance when a bar around it changes
// height, so its own resize events are watched as well. The event is passed on, not consumed.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        LayoutClient();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again; the flag keeps it where the user has
    // moved it since.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* s = screen())
            PlaceOnScreen(*this, s->availableGeometry(), true);
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutClient();
}

// ---- Working through a month ------------------------------------------------------------------

// ---- Setting the data up -------------------------------------------------------------------

void TForm1::AddSetupTools(QMenu* dataMenu) {
    dataMenu->addSeparator()->setObjectName("N7");
    QAction* masters = AddItem(dataMenu, "ImportMasters", QStringLiteral("マスターの取り込み…"));
    QAction* indications =
        AddItem(dataMenu, "ImportIndications", QStringLiteral("効能効果の取り込み…"));
    QAction* basics =
        AddItem(dataMenu, "ExemptBasicFees", QStringLiteral("基本診療料を学習不要にする…"));
    connect(masters, &QAction::triggered, this, &TForm1::ImportMastersClick);
    connect(indications, &QAction::triggered, this, &TForm1::ImportIndicationsClick);
    connect(basics, &QAction::triggered, this, &TForm1::ExemptBasicFeesClick);

    chooseMasterFiles = [this] {
        return QFileDialog::getOpenFileNames(
            this, QStringLiteral("マスターファイルを選んでください（複数可）"), QString(),
            QStringLiteral("マスターファイル (*.csv *.txt);;すべてのファイル (*)"));
    };
    chooseIndicationFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("効能効果のファイルを選んでください"), QString(),
            QStringLiteral("効能効果 (*.csv *.tsv *.txt);;すべてのファイル (*)"));
    };
    askYesNo = [this](const QString& text) {
        return QMessageBox::question(this, ApplicationTitle(), text) == QMessageBox::Yes;
    };
    auto* where = new QLabel(
        QStringLiteral("データの場所: ") + QString::fromStdString(dataDir_.string()), statusBar());
    where->setObjectName("DataDirLabel");
    statusBar()->addWidget(where);
    statusBar()->setSizeGripEnabled(false);
    // Makes room for the status bar, so that the client keeps its designed height.
    resize(width(), height() + statusBar()->sizeHint().height());
}

// Runs at start-up and again after an import as long as no master database is open. Both checks
// come before anything is created. Missing files take precedence: a folder that also holds a
// foreign file gets only the first notice.
void TForm1::OpenDataFiles() {
    const std::string missing = MissingDataFile(dataDir_);
    const std::vector<DataFileProblem> problems = CheckDataFiles(dataDir_);
    const QString where = QString::fromStdString(dataDir_.string());
    QString notice;
    if (!missing.empty()) {
        notice = QStringLiteral(
                     "データファイルがまだありません（データの場所: %1）。\n\n"
                     "メニュー「データ」の「マスターの取り込み…」で、公式のマスターファイル"
                     "（医薬品 y_….csv、診療行為 s_….csv、傷病名 b_….txt、特定器材 t_….csv）を"
                     "取り込んでください。学習データなどのファイルもそのとき作られます。"
                     "続けて「効能効果の取り込み…」で医薬品の効能効果を取り込めます。")
                     .arg(where);
    } else if (!problems.empty()) {
        notice = QStringLiteral("データの場所（%1）に、このプログラムのデータファイルでないものが"
                                "あります。そのままでは使えません:")
                     .arg(where);
        for (const DataFileProblem& p : problems)
            notice += "\n" + QString::fromStdString(DescribeProblem(dataDir_, p));
    }
    // With `this` as the timer's context, nothing is called if the window is destroyed first. The
    // text is captured by copy because the local is gone when the timer fires.
    if (!notice.isEmpty()) {
        // Nothing is opened, so nothing is created empty or written into a foreign file. Said
        // once the window is up.
        QTimer::singleShot(0, this, [this, notice] { showNotice(notice); });
        return;
    }
    // The statistics of the automatic learning are made when missing, with their tables.
    InitDataDir(dataDir_);
    // Follows InitDataDir so that the tables made there exist when the databases are opened.
    core_.OpenDatabases(dataDir_);
}

// Runs an import with a progress dialog that shows each line it reports, a step per file.
template <class Import> auto TForm1::WithProgress(int files, Import import) {
    // The empty button text leaves out the cancel button: nothing here could stop an import
    // halfway.
    QProgressDialog dialog(QStringLiteral("取り込んでいます…"), QString(), 0, files, this);
    dialog.setObjectName("ImportProgress");
    // The import runs on this thread. For a modal progress dialog setValue also processes events,
    // which lets it repaint, while the modality keeps the user from starting something else in
    // this window.
    dialog.setWindowModality(Qt::WindowModal);
    // Shown at once; by default Qt waits to see whether the work takes long enough.
    dialog.setMinimumDuration(0);
    dialog.setValue(0);
    int done = 0;
    LineStream progress([&](const std::string& line) {
        dialog.setLabelText(QString::fromStdString(line));
        // Each report line ending in " done" moves the bar one step: with three files, three such
        // lines take it from 0 to 3. Other lines only change the text.
        if (line.ends_with(" done"))
            dialog.setValue(++done);
    });
    auto result = import(progress.Stream());
    // Fills the bar even if fewer " done" lines came than files. If the import throws, this is
    // skipped and the dialog goes away with the scope.
    dialog.setValue(files);
    return result;
}

// Shared end of both imports. Databases that are already open are left open; only a window that
// started without them goes through OpenDataFiles again, which may find the folder still
// incomplete and queue its notice once more.
void TForm1::AfterImport(const QString& heading, const std::vector<ImportCounts>& counts) {
    QString text = heading;
    for (const ImportCounts& n : counts)
        text += "\n" + JapaneseCounts(n);
    // A folder set up just now: the start-up's steps run again.
    if (!core_.Db().MasterDb)
        OpenDataFiles();
    showNotice(text);
}

void TForm1::ImportMastersClick() {
    RunHandler(errors_, [&] {
        const QStringList chosen = chooseMasterFiles();
        if (chosen.isEmpty())
            return;
        std::vector<std::filesystem::path> files;
        for (const QString& f : chosen)
            files.emplace_back(f.toStdString());
        // All files go into one call, and their number is the bar's range. Detect is passed
        // because the user is not asked whether a file is a full master or an update.
        const auto counts = WithProgress(static_cast<int>(files.size()), [&](std::ostream& out) {
            return ImportMasters(dataDir_, files, MasterFileMode::Detect, out);
        });
        AfterImport(QStringLiteral("マスターを取り込みました。"), counts);
    });
}

void TForm1::ImportIndicationsClick() {
    RunHandler(errors_, [&] {
        const QString chosen = chooseIndicationFile();
        if (chosen.isEmpty())
            return;
        const ImportCounts counts = WithProgress(1, [&](std::ostream& out) {
            return ImportIndications(dataDir_, chosen.toStdString(), out);
        });
        // A single file gives a single count, wrapped in a list for AfterImport.
        AfterImport(QStringLiteral("効能効果を取り込みました。"), {counts});
    });
}

void TForm1::ExemptBasicFeesClick() {
    // Asks first because one click registers a whole section of the master, while taking it back
    // means deleting rows in the review window.
    RunHandler(errors_, [&] {
        if (!askYesNo(QStringLiteral(
                "診療行為マスターの基本診療料（区分 A: 初診料、再診料など）をすべて「学習不要」"
                "として登録します。登録済みのものはそのままです。よろしいですか？")))
            return;
        const int added = ExemptBasicFees(dataDir_);
        showNotice(QStringLiteral("基本診療料 %1 件を「学習不要」として登録しました。取り消すには、"
                                  "「学習データの確認」の下の一覧で行を削除してください。")
                       .arg(added));
    });
}

void TForm1::AddWorkingTools(QWidget* client) {
    // CountLabel is made before NoteLabel because LayoutClient takes a set NoteLabel as the sign
    // that every control it moves exists.
    CountLabel = new QLabel(client);
    CountLabel->setObjectName("CountLabel");
    CountLabel->move(24, 12);
    CountLabel->setFont(JapaneseFixedFont(13));
    NoteLabel = new QLabel(client);
    NoteLabel->setObjectName("NoteLabel");
    NoteLabel->move(32, kClientHeight - kNoteBottomGap);
    NoteLabel->setFont(JapaneseFixedFont(13));

    auto* fileMenu = findChild<QMenu*>("FileMenu");
    ResultExport = new QAction(QStringLiteral("結果の書き出し…"), fileMenu);
    ResultExport->setObjectName("ResultExport");
    ResultExport->setEnabled(false); // until a file is shown
    // Inserted before the separator N1, which puts the export below the open item and above the
    // exit.
    fileMenu->insertAction(findChild<QAction*>("N1"), ResultExport);
    connect(ResultExport, &QAction::triggered, this, &TForm1::ResultExportClick);

    auto* jumps = new QMenu(QStringLiteral("移動(&M)"), menuBar());
    jumps->setObjectName("JumpMenu");
    // Inserted before the data menu, so it stands between the file and data menus.
    menuBar()->insertMenu(findChild<QMenu*>("N2")->menuAction(), jumps);
    QAction* next = AddItem(jumps, "NextMissing", QStringLiteral("次の病名もれ(&N)"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* prior = AddItem(jumps, "PriorMissing", QStringLiteral("前の病名もれ(&P)"));
    prior->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(next, &QAction::triggered, this, &TForm1::NextMissingClick);
    connect(prior, &QAction::triggered, this, &TForm1::PriorMissingClick);

    chooseSaveFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString(), suggested,
                                            QStringLiteral("CSV (*.csv)"));
    };
    showNotice = [this](const QString& text) {
        QMessageBox::information(this, ApplicationTitle(), text);
    };
    setAcceptDrops(true);
    setMinimumSize(400, 320);
    // The client has its designed size before the window is first laid out, and lays its
    // controls out again whenever it is resized.
    client->resize(kClientWidth, kClientHeight);
    client->installEventFilter(this);
    LayoutClient();
}

// Places the controls by hand from the client's size, as no Qt layout is used. Call it after
// changing the text of Label2, whose width follows its text.
void TForm1::LayoutClient() {
    if (!NoteLabel)
        return; // resized before the window is complete
    const QWidget* client = centralWidget();
    const int w = client->width(), h = client->height();
    // A client of 503 x 739 gives the designed 457 x 599; one of 800 x 900 gives 800 - 24 - 22 =
    // 754 by 900 - 34 - 106 = 760. The lower bound of 0 keeps a very small client from giving
    // negative sizes.
    ListBox1->setGeometry(24, 34, std::max(w - 24 - kListRightGap, 0),
                          std::max(h - 34 - kListBottomGap, 0));
    Label1->move(32, h - kLabel1BottomGap);
    NoteLabel->move(32, h - kNoteBottomGap);
    NoteLabel->adjustSize();
    CountLabel->adjustSize();
    // The right edge stays 40 from the client's. In a 503 wide client a 300 wide text starts at
    // 503 - 40 - 300 = 163 and ends at 463; a short one takes the minimum of 120 and starts at
    // 343.
    const int width = std::max(Label2->sizeHint().width(), kLabel2MinWidth);
    Label2->setGeometry(w - kLabel2RightGap - width, 8, width, 20);
}

// Without rows the label is blank instead of showing counts of nothing. ResultPrint calls this for
// each patient, so the counts grow during the open pass.
void TForm1::ShowVerdictCounts() {
    CountLabel->setText(ListBox1->count() == 0 ? QString()
                                               : FromSjis(VerdictCountsText(verdicts_)));
    CountLabel->adjustSize();
}

int TForm1::NextUnbackedPatient(int from, int step) const {
    return verdicts_.NextUnbacked(from, step);
}

// Starts from the selected row, or from -1 when there is none. A negative result means no such
// patient in that direction: it beeps and leaves the selection alone.
void TForm1::JumpToMissing(int step) {
    const int k = NextUnbackedPatient(SelectedPatient(), step);
    if (k < 0) {
        QApplication::beep();
        return;
    }
    SelectPatient(k);
    ListBox1->scrollToItem(ListBox1->item(k));
}

// A set settingsFile_ replaces the user's own settings with an INI file. Each call makes a new
// object, and QSettings writes its changes when destroyed, so a value set on the returned
// temporary is stored by the end of that statement.
std::unique_ptr<QSettings> TForm1::Settings() const {
    if (!settingsFile_.isEmpty())
        return std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("sorinel"), QStringLiteral("sorinel"));
}

// A remembered folder that no longer exists counts as none, which leaves the choice of folder to
// the dialog.
QString TForm1::StartFolder() const {
    const QString folder = Settings()->value(kLastFolderKey).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void TForm1::RememberFolder(const QString& path) {
    if (path.isEmpty())
        return;
    // Keeps the folder only: /data/05/a.UKE is stored as /data/05. A relative path is made
    // absolute, so it still holds when the program is next started elsewhere.
    Settings()->setValue(kLastFolderKey, QFileInfo(path).absolutePath());
}

// Gives the first dropped local file ending in .uke, in upper or lower case, or an empty string.
// Further files in the same drop are ignored, and toLocalFile is empty for an address that is not
// a local file.
QString TForm1::DroppedClaimFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && path.endsWith(QStringLiteral(".uke"), Qt::CaseInsensitive))
            return path;
    }
    return {};
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here, so anything else is turned away
    // while still being dragged.
    if (!DroppedClaimFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DroppedClaimFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened after the drop has finished, as a chosen file is after its dialog closed.
    QMetaObject::invokeMethod(
        this, [this, path] { OpenFile(path); }, Qt::QueuedConnection);
}

void TForm1::ResultExportClick() {
    RunHandler(errors_, [&] {
        // The export is enabled only while a file is loaded, so openedPath_ names the file core_
        // holds. /data/05/a.UKE suggests /data/05/a.csv; only the last suffix is replaced, so
        // a.b.UKE gives a.b.csv.
        const QFileInfo claim(openedPath_);
        const QString suggested = claim.dir().filePath(claim.completeBaseName() + ".csv");
        const QString path = chooseSaveFile(suggested);
        if (path.isEmpty())
            return;
        // The whole text is made before the target is opened, so an error while making it leaves
        // an existing file untouched.
        const std::string csv = ResultCsv(core_, [this](int index, int unbacked) {
            ResultPrint(index, unbacked); // the list shows what the file says
        });
        // Written whole or not at all: QSaveFile replaces the file only on commit.
        QSaveFile out(path);
        // The steps run in this order and stop at the first that fails. A short write therefore
        // never reaches commit, and the unfinished file is dropped when `out` is destroyed.
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(csv.data(), static_cast<qint64>(csv.size())) !=
                static_cast<qint64>(csv.size()) ||
            !out.commit())
            throw std::runtime_error("Cannot write \"" + path.toStdString() +
                                     "\": " + out.errorString().toStdString());
        // Takes the place of any note about the file's encoding until the next file is loaded. The
        // label is sized here because no layout does it.
        NoteLabel->setText(QStringLiteral("結果を書き出しました: ") + path);
        NoteLabel->adjustSize();
    });
}
