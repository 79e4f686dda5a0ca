// The main window's tools for working through a month: the verdict counts, the jumps between
// "病名もれ" patients, the remembered folder, dropped files, the result as CSV and the month
// report.
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>

#include <stdexcept>

#include "check/MonthReport.h"
#include "check/ResultCsv.h"
#include "data/ServerSetting.h"
#include "paper/ClaimPrint.h"
#include "paper/Fonts.h"
#include "ui/ClaimTab.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace {

// Puts the month's actions into the menus and carries them out on whichever tab Tab() returns at
// that moment. The jumps move the selection in the tab's list, while the CSV and the report are
// made from the tab's file with lookups fetched anew. A dropped file passes the same name filter
// on entering the window and on landing, and is then handed to OpenFiles. The last folder goes
// through State(), which StartFolder reads and RememberFolder writes under this one key. Export
// and report signal failure by throwing, so they do their work inside RunHandler.
const char* const kLastFolderKey = "LastFolder";

} // namespace

// The three output actions are stored in members here, so code that uses those pointers has to run
// after this; the jump actions are needed only locally.
void MainWindow::AddMonthTools(QMenu* fileMenu, QMenu* jumpMenu) {
    exportAction_ = AddItem(fileMenu, "exportAction", QStringLiteral("結果の書き出し…"), false);
    connect(exportAction_, &QAction::triggered, this, &MainWindow::ExportResult);
    printReportAction_ =
        AddItem(fileMenu, "printReportAction", QStringLiteral("病名もれ一覧の印刷…"), false);
    reportPdfAction_ =
        AddItem(fileMenu, "reportPdfAction", QStringLiteral("病名もれ一覧を PDF に保存…"), false);
    connect(printReportAction_, &QAction::triggered, this, &MainWindow::PrintMonthReport);
    connect(reportPdfAction_, &QAction::triggered, this, &MainWindow::SaveMonthReportPdf);

    QAction* next = AddItem(jumpMenu, "nextUnbackedAction", QStringLiteral("次の病名もれ(&N)"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* prior = AddItem(jumpMenu, "priorUnbackedAction", QStringLiteral("前の病名もれ(&P)"));
    prior->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(next, &QAction::triggered, this, &MainWindow::JumpToNextUnbacked);
    connect(prior, &QAction::triggered, this, &MainWindow::JumpToPriorUnbacked);
    // A standard key stands for the platform's whole list of sequences, hence setShortcuts and not
    // setShortcut.
    printReportAction_->setShortcuts(QKeySequence::Print);

    jumpMenu->addSeparator();
    QAction* find = AddItem(jumpMenu, "findAction", QStringLiteral("患者を検索(&F)"));
    find->setShortcuts(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &MainWindow::FocusSearch);
    QAction* nextTab = AddItem(jumpMenu, "nextTabAction", QStringLiteral("次のファイル(&T)"));
    nextTab->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    QAction* priorTab = AddItem(jumpMenu, "priorTabAction", QStringLiteral("前のファイル(&R)"));
    priorTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    // triggered carries a bool that would convert silently to the int step; the lambda drops it
    // and gives the direction instead.
    connect(nextTab, &QAction::triggered, this, [this] { StepTab(1); });
    connect(priorTab, &QAction::triggered, this, [this] { StepTab(-1); });
}

// Reads the tab's verdicts as they stand, so it has to be called after they were updated. A list
// without rows gets an empty label rather than counts of zero.
void MainWindow::ShowVerdictCounts() {
    ClaimTab& tab = Tab();
    countLabel_->setText(tab.List()->count() == 0 ? QString()
                                                  : FromSjis(VerdictCountsText(tab.verdicts)));
    // For a label that no layout manages, setText keeps the old size, and longer counts would be
    // cut off.
    countLabel_->adjustSize();
    // Verdicts that changed change what the filter shows.
    if (tab.UnbackedOnly()->isChecked())
        tab.ApplyFilter();
}

void MainWindow::JumpToUnbacked(int step) {
    // The search starts from the selected patient and goes in the direction of step; a negative
    // result means no match, and then the selection stays where it is.
    const int k = NextUnbackedPatient(SelectedPatient(), step);
    if (k < 0) {
        QApplication::beep();
        return;
    }
    // k is both the patient's index and the row in the list, so the rows have to keep the order of
    // the patients.
    SelectPatient(k);
    Tab().List()->scrollToItem(Tab().List()->item(k));
}

void MainWindow::FocusSearch() {
    QLineEdit* field = Tab().Search();
    field->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the first key typed replaces it.
    field->selectAll();
}

void MainWindow::StepTab(int step) {
    // Adding count keeps the left side of % from going negative: with 3 tabs, stepping back from 0
    // gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives 6 % 3 = 0. The test for more than one
    // tab also rules out a division by zero.
    const int count = tabs_->count();
    if (count > 1)
        tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
}

// Makes a new object at each call, owned by the caller. QSettings writes pending changes when it
// is destroyed, so a value set on the temporary is stored at the end of that statement.
std::unique_ptr<QSettings> MainWindow::State() const {
    if (!settingsFile_.isEmpty())
        return std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
    // ~/.config/sorinel/state.conf, beside sorinel.conf: writing sorinel.conf back would rewrite
    // what the clinic's IT person wrote there (QSettings reads a value with commas as a list).
    return std::make_unique<QSettings>(QStringLiteral("sorinel"), QStringLiteral("state"));
}

QString MainWindow::StartFolder() const {
    QString folder = State()->value(kLastFolderKey).toString();
    // Where earlier versions kept it, read as the program reads everything else of that file.
    if (folder.isEmpty() && settingsFile_.isEmpty())
        if (const std::optional<std::string> earlier = SettingValue(SettingsFile(), kLastFolderKey))
            folder = QString::fromStdString(*earlier);
    // QDir of an empty string means the current directory, which exists, so emptiness is tested
    // separately. A folder since deleted or unmounted gives an empty result too.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void MainWindow::RememberFolder(const QString& path) {
    if (path.isEmpty())
        return;
    // The path is that of a file and its folder is kept: /data/may/a.uke stores /data/may.
    State()->setValue(kLastFolderKey, QFileInfo(path).absolutePath());
}

QStringList MainWindow::DroppedClaimFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // toLocalFile gives an empty string for a URL that is not a local file, such as a web
        // link. The suffix test ignores case, so A.UKE passes; the order of the drop is kept.
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && path.endsWith(QStringLiteral(".uke"), Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}

QString MainWindow::DroppedClaimFile(const QMimeData* data) {
    const QStringList paths = DroppedClaimFiles(data);
    return paths.isEmpty() ? QString() : paths.first();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here. One claim file among others is
    // enough, since dropEvent filters the list again.
    if (!DroppedClaimFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Copied out as strings now, because the drag's data does not outlive the event while the
    // queued call below runs later.
    const QStringList paths = DroppedClaimFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened after the drop has finished, as chosen files are after their dialog closed.
    QMetaObject::invokeMethod(
        this, [this, paths] { OpenFiles(paths); }, Qt::QueuedConnection);
}

void MainWindow::ExportResult() {
    RunHandler(errors_, [&] {
        ClaimTab& tab = Tab();
        const QFileInfo claim(tab.path);
        // completeBaseName cuts only the last suffix: a.b.uke suggests a.b.csv in the claim's own
        // folder.
        const QString suggested = claim.dir().filePath(claim.completeBaseName() + ".csv");
        const QString path = dialogs_.ChooseCsvFile(this, suggested);
        if (path.isEmpty())
            return;
        // The file on show, read afresh as the view reads it. The list is not touched: every
        // store of learned data has checked it again already.
        const std::string csv = ResultCsv(tab.file, CurrentLookups());
        // Written whole or not at all: QSaveFile replaces the file only on commit.
        QSaveFile out(path);
        // The steps stop at the first that fails, and a short write counts as a failure. The
        // exception leaves before a successful commit, so a CSV already at that path stays as it
        // was.
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(csv.data(), static_cast<qint64>(csv.size())) !=
                static_cast<qint64>(csv.size()) ||
            !out.commit())
            throw std::runtime_error("Cannot write \"" + path.toStdString() +
                                     "\": " + out.errorString().toStdString());
        SetNote(tab, QStringLiteral("結果を書き出しました: ") + path);
    });
}

// Shared by printing and PDF, so both show the same content. It throws when no file is open, so
// callers need a RunHandler around it.
Printout MainWindow::MonthReportNow() {
    ClaimTab& tab = Tab();
    if (!tab.HasFile())
        throw std::runtime_error("レセプトファイルが開かれていません。");
    // Read afresh as the view reads it, as the export is; the list is left as it stands.
    return MonthReportOf(tab.file, CurrentLookups(),
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString());
}

void MainWindow::PrintMonthReport() {
    RunHandler(errors_, [&] {
        // Made before the printer dialog, so that a missing file is reported before the user has
        // chosen a printer.
        const Printout report = MonthReportNow();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(FromSjis(report.title));
        if (dialogs_.ChoosePrinter(this, printer))
            PaintPrintouts(printer, {report});
    });
}

void MainWindow::SaveMonthReportPdf() {
    RunHandler(errors_, [&] {
        const QFileInfo claim(Tab().path);
        QString path =
            dialogs_.ChoosePdfFile(this, claim.dir().filePath(claim.completeBaseName() +
                                                              QStringLiteral("_病名もれ一覧.pdf")));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        // Made only once a path is chosen, so cancelling costs no work. The painting is the same
        // as for the printer, only on another device.
        const Printout report = MonthReportNow();
        WritePdf(path, FromSjis(report.title),
                 [&](QPagedPaintDevice& device) { PaintPrintouts(device, {report}); });
        SetNote(Tab(), QStringLiteral("病名もれ一覧を保存しました: ") + path);
    });
}
