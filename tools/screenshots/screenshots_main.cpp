// Pictures of the real windows with the demo data, for looking at them:
//
//   sorinel-screenshots DATADIR CLAIMFILE OUTDIR [PATIENT]
//
// Builds the main window and the individual view as the program does, opens the claim file,
// shows the view of one patient (default: the first with "病名もれ"), and saves main.png and
// kobetu.png, and screen.png: the whole screen with both windows where the program puts them.
// Run it under a display (xvfb-run) to see what a user sees.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <iostream>

#include "app/Rece.h"
#include "ui/Kobetu.h"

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
    TForm1 form1(argv[1], errors);
    // The user's remembered folder stays as it is.
    form1.SetSettingsFile(QDir(out).filePath(QStringLiteral(".screenshots.ini")));
    form1.showNotice = [&](const QString& text) { errors(QStringLiteral("notice"), text); };
    TForm2 form2(form1, &form1);
    form1.SetView(&form2);
    form1.show();
    form1.OpenFile(QString::fromLocal8Bit(argv[2]));

    auto* patients = form1.findChild<QListWidget*>("ListBox1");
    int patient = argc > 4 ? std::atoi(argv[4]) : -1;
    for (int i = 0; patient < 0 && i < patients->count(); ++i)
        if (patients->item(i)->text().endsWith(QStringLiteral("病名もれ")))
            patient = i;
    patients->setCurrentRow(std::max(patient, 0));
    form1.showModal = [](TForm2& view) { view.show(); };
    form1.ListBox1DblClick();

    QTimer::singleShot(500, [&] {
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const bool saved = form1.grab().save(out + "/main.png") &&
                           form2.grab().save(out + "/kobetu.png") &&
                           screen.save(out + "/screen.png");
        QFile::remove(QDir(out).filePath(QStringLiteral(".screenshots.ini")));
        QApplication::exit(saved && failures == 0 ? 0 : 1);
    });
    return QApplication::exec();
}
