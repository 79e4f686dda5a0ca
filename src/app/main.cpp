// sorinel: the desktop program.
//
//   sorinel [--data-dir DIR] [--site-base URL] [FILE]
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <iostream>

#include "app/ProgramWindows.h"
#include "app/Rece.h"
#include "db/DataFiles.h"

namespace {

const char* const kUsage =
    "usage: sorinel [--data-dir DIR] [--site-base URL] [FILE]\n"
    "  --data-dir DIR   where analyzE3.dll, data.dll, analyzE4.dll and AutoStudy.SQ3 are\n"
    "                   (default: the program's own directory)\n"
    "  --site-base URL  the base address of the supplier's web pages (default: SiteBase in\n"
    "                   ~/.config/sorinel/sorinel.conf, else a placeholder)\n"
    "  FILE             a claim file to open at start\n";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle());

    std::filesystem::path dataDir = ProgramDirectory();
    QString siteBase = WebPages::FromSettings();
    QString file;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            dataDir = args[++i].toStdString();
        } else if (args[i] == "--site-base" && i + 1 < args.size()) {
            siteBase = args[++i];
            if (!WebPages::IsWebBase(siteBase)) {
                std::cerr << "sorinel: --site-base needs an absolute http or https address, not \""
                          << siteBase.toStdString() << "\"\n";
                return 2;
            }
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (file.isEmpty() && !args[i].startsWith("--")) {
            file = args[i];
        } else {
            std::cerr << "sorinel: unexpected argument " << args[i].toStdString() << "\n" << kUsage;
            return 2;
        }
    }

    ProgramWindows windows(dataDir, siteBase);
    TForm1& form1 = windows.Form1();
    form1.show();
    if (!file.isEmpty())
        QTimer::singleShot(0, &form1, [&] { form1.OpenFile(file); });
    return QApplication::exec();
}
