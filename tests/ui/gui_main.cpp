#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

#include "support/TestMain.h"

// Widgets are tested without a screen; the variable must be set before the application is built.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A window given no settings file of its own still keeps away from the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    UseTestBusyTimeout();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
