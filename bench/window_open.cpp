// Times the main window's open pass: from the chosen file to a list filled with every patient's
// verdict and painted, beside the command line's check of the same file in the same process
// (its session opened and closed each time, its output thrown away). Meant for a real display
// (Xvfb); prints the medians in seconds.
//
//   sorinel-bench-window DATADIR FILE RUNS
//       prints: check-s window-s lines
//   sorinel-bench-window DATADIR FILE RUNS SERVER
//       the window alone, on the server's learned data ("" for the folder's): its first open
//       in this process, the
//       median of RUNS opens after it, and the median of a patient shown (the pass behind a
//       double-click and each 前/次 step) over 20 patients spread through the file;
//       prints: first-s later-s step-ms lines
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
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: sorinel-bench-window DATADIR FILE RUNS [SERVER]\n";
        return 2;
    }
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int runs = std::max(1, std::atoi(argv[3]));
    const DataPlace place(argv[1], argc == 5 ? argv[4] : "");
    const bool alone = argc == 5;

    bool failed = false;
    ProgramWindows windows(place, QString(), [&](const QString& title, const QString& text) {
        std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
        failed = true;
    });
    MainWindow& main = windows.Main();
    main.show();
    QApplication::processEvents();
    const auto open = [&] {
        main.OpenFile(file);
        QApplication::processEvents();
    };

    std::vector<double> check, window, step;
    double first = 0;
    if (alone) {
        first = Seconds(open);
        for (int i = 0; i < runs && !failed; ++i)
            window.push_back(Seconds(open));
        const int patients = main.PatientLineCount();
        for (int i = 0; i < 20 && !failed && patients > 0; ++i) {
            main.SelectPatient(i * patients / 20);
            step.push_back(1000 * Seconds([&] { main.ShowSelectedPatient(); }));
        }
    }
    for (int i = 0; i < runs && !failed && !alone; ++i) {
        check.push_back(Seconds([&] {
            CheckRequest request;
            request.place = place;
            request.claimFiles = {argv[2]};
            std::ostringstream out, err;
            if (RunCheck(request, out, err) > 1) {
                std::cerr << err.str();
                failed = true;
            }
        }));
        window.push_back(Seconds(open));
    }
    const auto* list = main.findChild<QListWidget*>(QStringLiteral("patientList"));
    if (failed || !list || list->count() == 0 || (alone && step.empty())) {
        std::cerr << "sorinel-bench-window: the window did not show the file\n";
        return 1;
    }
    if (alone)
        std::cout << first << ' ' << Median(window) << ' ' << Median(step) << ' ' << list->count()
                  << '\n';
    else
        std::cout << Median(check) << ' ' << Median(window) << ' ' << list->count() << '\n';
    return 0;
}
