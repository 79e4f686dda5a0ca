// The main window's tools for working through a month: the verdict counts, the jumps between
// "病名もれ" patients, the remembered folder, dropped files, the result as CSV and the month
// report.
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>

#include <stdexcept>

#include "check/MonthReport.h"
#include "check/ResultCsv.h"
#include "ui/ClaimPrint.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace {

const char* const kLastFolderKey = "LastFolder";

} // namespace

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

    chooseSaveFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString(), suggested,
                                            QStringLiteral("CSV (*.csv)"));
    };
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    choosePdfFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString(), suggested,
                                            QStringLiteral("PDF (*.pdf)"));
    };
}

void MainWindow::ShowVerdictCounts() {
    countLabel_->setText(patientList_->count() == 0 ? QString()
                                                    : FromSjis(VerdictCountsText(verdicts_)));
    countLabel_->adjustSize();
    // Verdicts that changed change what the filter shows.
    if (unbackedOnly_->isChecked())
        ApplyFilter();
}

void MainWindow::JumpToUnbacked(int step) {
    const int k = NextUnbackedPatient(SelectedPatient(), step);
    if (k < 0) {
        QApplication::beep();
        return;
    }
    SelectPatient(k);
    patientList_->scrollToItem(patientList_->item(k));
}

std::unique_ptr<QSettings> MainWindow::Settings() const {
    if (!settingsFile_.isEmpty())
        return std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("sorinel"), QStringLiteral("sorinel"));
}

QString MainWindow::StartFolder() const {
    const QString folder = Settings()->value(kLastFolderKey).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void MainWindow::RememberFolder(const QString& path) {
    if (path.isEmpty())
        return;
    Settings()->setValue(kLastFolderKey, QFileInfo(path).absolutePath());
}

QString MainWindow::DroppedClaimFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && path.endsWith(QStringLiteral(".uke"), Qt::CaseInsensitive))
            return path;
    }
    return {};
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedClaimFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedClaimFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened after the drop has finished, as a chosen file is after its dialog closed.
    QMetaObject::invokeMethod(
        this, [this, path] { OpenFile(path); }, Qt::QueuedConnection);
}

void MainWindow::ExportResult() {
    RunHandler(errors_, [&] {
        const QFileInfo claim(shownPath_);
        const QString suggested = claim.dir().filePath(claim.completeBaseName() + ".csv");
        const QString path = chooseSaveFile(suggested);
        if (path.isEmpty())
            return;
        // The file on show, read afresh as the view reads it: the list follows what it says.
        std::string csv;
        {
            const auto counts = qScopeGuard([this] { ShowVerdictCounts(); });
            csv = ResultCsv(file_, lookups_,
                            [this](int index, const Claim& c) { ShowVerdict(index, c); });
        }
        // Written whole or not at all: QSaveFile replaces the file only on commit.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(csv.data(), static_cast<qint64>(csv.size())) !=
                static_cast<qint64>(csv.size()) ||
            !out.commit())
            throw std::runtime_error("Cannot write \"" + path.toStdString() +
                                     "\": " + out.errorString().toStdString());
        noteLabel_->setText(QStringLiteral("結果を書き出しました: ") + path);
        noteLabel_->adjustSize();
    });
}

Printout MainWindow::MonthReportNow() {
    if (shownPath_.isEmpty())
        throw std::runtime_error("レセプトファイルが開かれていません。");
    // Read afresh as the view reads it, as the export is: the list follows what it says.
    const auto counts = qScopeGuard([this] { ShowVerdictCounts(); });
    return MonthReportOf(file_, lookups_,
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString(),
                         [this](int index, const Claim& c) { ShowVerdict(index, c); });
}

void MainWindow::PrintMonthReport() {
    RunHandler(errors_, [&] {
        const Printout report = MonthReportNow();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(FromSjis(report.title));
        if (choosePrinter(printer))
            PaintPrintouts(printer, {report});
    });
}

void MainWindow::SaveMonthReportPdf() {
    RunHandler(errors_, [&] {
        const QFileInfo claim(shownPath_);
        QString path = choosePdfFile(
            claim.dir().filePath(claim.completeBaseName() + QStringLiteral("_病名もれ一覧.pdf")));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        const Printout report = MonthReportNow();
        WritePdf(path, FromSjis(report.title),
                 [&](QPagedPaintDevice& device) { PaintPrintouts(device, {report}); });
        noteLabel_->setText(QStringLiteral("病名もれ一覧を保存しました: ") + path);
        noteLabel_->adjustSize();
    });
}
