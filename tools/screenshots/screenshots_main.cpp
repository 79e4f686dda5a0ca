// Pictures of the real windows with the demo data, for looking at them:
//
//   sorinel-screenshots DATADIR CLAIMFILE OUTDIR [PATIENT]
//
// Builds the windows as the program does, opens the claim file, shows the view of one patient
// (default: the first with "病名もれ"), the learning dialog for its first unbacked drug (else
// its first item), the review window and the about window, and saves main.png, kobetu.png,
// gakusyuu.png, naiyou.png, help.png and screen.png (the whole screen with the windows where
// the program puts them); then runs the automatic learning over the same claim file and saves
// its window with the proposal as u5.png. Run it under a display (xvfb-run) to see what a user
// sees.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <iostream>

#include "app/ProgramWindows.h"
#include "app/Rece.h"
#include "ui/Autostu.h"
#include "ui/Gakusyuu.h"
#include "ui/Help.h"
#include "ui/Kobetu.h"
#include "ui/Naiyou.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::cerr << "usage: sorinel-screenshots DATADIR CLAIMFILE OUTDIR [PATIENT]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[3]);
    int failures = 0;
    const ErrorSink errors = [&](const QString& title, const QString& text) {
        std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
        ++failures;
    };
    ProgramWindows windows(argv[1], WebPages::DefaultSiteBase(), errors);
    TForm1& form1 = windows.Form1();
    TForm2& form2 = windows.Form2();
    // The user's remembered folder stays as it is.
    const QString settings = QDir(out).filePath(QStringLiteral(".screenshots.ini"));
    form1.SetSettingsFile(settings);
    form1.showNotice = [&](const QString& text) { errors(QStringLiteral("notice"), text); };
    form1.show();
    form1.OpenFile(QString::fromLocal8Bit(argv[2]));

    auto* patients = form1.findChild<QListWidget*>("ListBox1");
    int patient = argc > 4 ? std::atoi(argv[4]) : -1;
    for (int i = 0; patient < 0 && i < patients->count(); ++i)
        if (patients->item(i)->text().endsWith(QStringLiteral("病名もれ")))
            patient = i;
    patients->setCurrentRow(std::max(patient, 0));
    // Shown side by side instead of one over the other, so that each can be taken.
    form1.showModal = [](QDialog& window) { window.show(); };
    form1.ListBox1DblClick();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);

    auto* drugs = form2.findChild<QListWidget*>("ListBox4");
    if (drugs->currentRow() < 0 && drugs->count() > 0)
        drugs->setCurrentRow(0);
    form2.StudyIY();
    form1.N3Click();
    form1.PrintHelp();

    bool saved = true;
    QTimer::singleShot(500, [&] {
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/screen.png");
    });
    QTimer::singleShot(800, [&] {
        const std::pair<QWidget*, const char*> shots[] = {
            {&form1, "main.png"},
            {&form2, "kobetu.png"},
            {&windows.Form3(), "gakusyuu.png"},
            {&windows.Brain(), "naiyou.png"},
            {&windows.Form4(), "help.png"},
        };
        for (const auto& [window, name] : shots)
            saved = window->grab().save(out + "/" + name) && saved;
        Tu5& u5 = windows.U5();
        u5.chooseFile = [&] { return QString::fromLocal8Bit(argv[2]); };
        form1.N6Click();
        u5.Button1Click();
        QTimer::singleShot(500, [&] {
            saved = u5.grab().save(out + "/u5.png") && saved;
            QFile::remove(settings);
            QApplication::exit(saved && failures == 0 ? 0 : 1);
        });
    });
    return QApplication::exec();
}
