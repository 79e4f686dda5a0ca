// Times the main window's open pass: from the chosen file to a list filled with every patient's
// verdict and painted, beside the command line's check of the same file in the same process
// (its session opened and closed each time, its output thrown away). Meant for a real display
// (Xvfb); prints the medians in seconds.
//
//   sorinel-bench-window DATADIR FILE RUNS
#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "Timing.h"
#include "app/cli/CheckCommand.h"
#include "ui/MainWindow.h"
#include "ui/ProgramWindows.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: sorinel-bench-window DATADIR FILE RUNS\n";
        return 2;
    }
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int runs = std::max(1, std::atoi(argv[3]));

    bool failed = false;
    ProgramWindows windows(
        DataPlace{argv[1]}, QString(), [&](const QString& title, const QString& text) {
            std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
            failed = true;
        });
    MainWindow& main = windows.Main();
    main.show();
    QApplication::processEvents();

    std::vector<double> check, window;
    for (int i = 0; i < runs && !failed; ++i) {
        check.push_back(Seconds([&] {
            CheckRequest request;
            request.place = DataPlace{argv[1]};
            request.claimFiles = {argv[2]};
            std::ostringstream out, err;
            if (RunCheck(request, out, err) > 1) {
                std::cerr << err.str();
                failed = true;
            }
        }));
        window.push_back(Seconds([&] {
            main.OpenFile(file);
            QApplication::processEvents();
        }));
    }
    const auto* list = main.findChild<QListWidget*>(QStringLiteral("patientList"));
    if (failed || !list || list->count() == 0) {
        std::cerr << "sorinel-bench-window: the window did not show the file\n";
        return 1;
    }
    std::cout << Median(check) << ' ' << Median(window) << ' ' << list->count() << '\n';
    return 0;
}
