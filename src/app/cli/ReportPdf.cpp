#include "ReportPdf.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QScopeGuard>

#include <memory>

#include "check/MonthReport.h"
#include "paper/ClaimPrint.h"

void WriteReportPdf(const std::string& path, const std::vector<Printout>& printouts) {
    // Qt's chatter (fonts, runtime folders) is not the command's to say.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // Fonts need an application of Qt Gui; the command line has none of its own.
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        static int argc = 3;
        static char name[] = "sorinel-cli", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    WritePdf(QString::fromStdString(path), QStringLiteral("病名もれ一覧"),
             [&](QPagedPaintDevice& device) { PaintPrintouts(device, printouts); });
}
