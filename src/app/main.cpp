// sorinel: the desktop program.
//
//   sorinel [--data-dir DIR] [FILE]
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <iostream>
#include <memory>

#include "app/Rece.h"
#include "db/DataFiles.h"
#include "ui/Kobetu.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle());

    std::filesystem::path dataDir = ProgramDirectory();
    QString file;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            dataDir = args[++i].toStdString();
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << "usage: sorinel [--data-dir DIR] [FILE]\n"
                         "  --data-dir DIR  where analyzE3.dll, data.dll and analyzE4.dll are\n"
                         "                  (default: the program's own directory)\n"
                         "  FILE            a claim file to open at start\n";
            return 0;
        } else if (file.isEmpty() && !args[i].startsWith("--")) {
            file = args[i];
        } else {
            std::cerr << "sorinel: unexpected argument " << args[i].toStdString()
                      << "\nusage: sorinel [--data-dir DIR] [FILE]\n";
            return 2;
        }
    }

    // The windows in their order of creation; destroyed in reverse, the main window last, whose
    // destroy handler runs the maintenance.
    auto form1 = std::make_unique<TForm1>(dataDir);
    auto form2 = std::make_unique<TForm2>(*form1, form1.get());
    form1->SetView(form2.get());
    form1->show();
    if (!file.isEmpty())
        QTimer::singleShot(0, form1.get(), [&] { form1->OpenFile(file); });
    const int status = QApplication::exec();
    form2.reset();
    form1.reset();
    return status;
}
