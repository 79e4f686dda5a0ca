// sorinel: the desktop program.
//
//   sorinel [--data-dir DIR] [--site-base URL] [FILE...]
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <iostream>
#include <optional>

#include "common/Redact.h"
#include "common/Version.h"
#include "data/DataFolder.h"
#include "data/ServerSetting.h"
#include "db/ServerWait.h"
#include "paper/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/ProgramWindows.h"

namespace {

// Unlike the command-line tool's text, this one holds no mark to fill in; --help prints the
// current data folder as an extra line after it.
const char* const kUsage =
    "usage: sorinel [--data-dir DIR] [--server URL] [--site-base URL] [FILE...]\n"
    "       sorinel --help | --version\n"
    "  --data-dir DIR   the folder of analyzE3.dll, data.dll, analyzE4.dll and AutoStudy.SQ3\n"
    "                   (default: the program's own folder when it holds any of them or can\n"
    "                   be written, an installed program's never; else $XDG_DATA_HOME/sorinel,\n"
    "                   that is ~/.local/share/sorinel)\n"
    "  --server URL     the PostgreSQL server that holds what the clinic teaches, shared by\n"
    "                   every terminal: postgresql://user@host:port/database (default:\n"
    "                   $SORINEL_SERVER, else Server= in ~/.config/sorinel/sorinel.conf, else\n"
    "                   none: data.dll and AutoStudy.SQ3 of the data folder); a server that\n"
    "                   gives no answer for 30 seconds is given up ($SORINEL_SERVER_TIMEOUT,\n"
    "                   else ServerTimeout= in the same file: the seconds, 0.1 to 3600)\n"
    "  --site-base URL  the base address of the supplier's web pages (default: SiteBase in\n"
    "                   ~/.config/sorinel/sorinel.conf, else a placeholder; while it is the\n"
    "                   placeholder, the buttons that open the pages are off)\n"
    "  FILE             claim files to open at start, each in a tab of its own\n";

} // namespace

int main(int argc, char** argv) {
    // The folder of the program's settings is named after this (~/.config/sorinel); the
    // windows' titles and boxes carry the Japanese name.
    QApplication::setApplicationName(QStringLiteral("sorinel"));
    // Answered without a display.
    for (int i = 1; i < argc; ++i) {
        // DataDirFor gets nullopt here, so the folder shown is the default even when --data-dir
        // stands on the same command line.
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage
                      << "The data folder here and now: " << DataDirFor(std::nullopt).string()
                      << '\n';
            return 0;
        }
        if (arg == "--version") {
            std::cout << "sorinel " << kVersion << "\n";
            return 0;
        }
    }
    // Qt takes the options it knows itself, such as -style, out of the arguments here. The loop
    // below reads what is left, and mid(1) drops the program's name.
    QApplication app(argc, argv);
    UseJapaneseForQt();

    std::optional<std::filesystem::path> given;
    std::optional<std::string> serverGiven;
    // The settings are read first and --site-base overwrites them, so the command line wins. Only
    // the value from the command line is put to the IsWebBase test here.
    QString siteBase = WebPages::FromSettings();
    QStringList files;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // An option standing last has no value and fails the i + 1 test. It then falls through to
        // the last branch and is reported as unexpected, as a bare "--data-dir" is.
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            given = args[++i].toStdString();
        } else if (args[i] == "--server" && i + 1 < args.size()) {
            serverGiven = args[++i].toStdString();
        } else if (args[i] == "--site-base" && i + 1 < args.size()) {
            siteBase = args[++i];
            if (!WebPages::IsWebBase(siteBase)) {
                std::cerr << "sorinel: --site-base needs an absolute http or https address, not \""
                          << siteBase.toStdString() << "\"\n";
                return 2;
            }
        } else if (!args[i].startsWith("--")) {
            // Only two dashes mark an option here, so "-x" counts as a claim file.
            files << args[i];
        } else {
            // "--server=URL" ends up here with the whole address in it, which is why the argument
            // passes through WithoutPasswords before it is printed.
            std::cerr << "sorinel: unexpected argument " << WithoutPasswords(args[i].toStdString())
                      << "\n"
                      << kUsage;
            return 2;
        }
    }

    std::string server;
    try {
        // An empty result means that no server is used; the timeout setting is then not read, so a
        // wrong value there does not stop the start. The timeout is set before the windows below
        // are built with the server.
        server = ServerFor(serverGiven);
        if (!server.empty())
            SetServerTimeout(ServerTimeoutFor());
    } catch (const ServerSettingError& e) {
        std::cerr << "sorinel: " << e.what() << "\n";
        // The box needs the QApplication made above, and it reaches someone who started the
        // program without a terminal, where the line on standard error goes unseen.
        QMessageBox::critical(nullptr, QStringLiteral("sorinel"),
                              QStringLiteral("学習データのサーバーの設定が正しくありません。"
                                             "システムの担当者に連絡してください。\n") +
                                  QString::fromStdString(e.what()));
        return 2;
    }
    // Declared after app and so destroyed before it, as Qt requires of widgets.
    ProgramWindows windows(DataPlace(DataDirFor(given), server), siteBase);
    MainWindow& main = windows.Main();
    main.show();
    // The zero timer fires once exec is running, so the window is shown before the files are
    // opened. The lambda holds references to main and files, which stay alive because exec returns
    // before this function ends.
    if (!files.isEmpty())
        QTimer::singleShot(0, &main, [&] { main.OpenFiles(files); });
    return QApplication::exec();
}
