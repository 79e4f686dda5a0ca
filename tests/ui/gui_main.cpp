#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

#include "support/TestMain.h"

// Widgets are tested without a screen; the variable must be set before the application is built.
int main(int argc, char** argv) {
    SetUpTestProcess();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A window given no settings file of its own keeps its state in Qt's test folder (~/.qttest
    // in the process's own home), where a test tells it from the settings file the program reads.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
