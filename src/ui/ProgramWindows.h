#pragma once

#include <QString>

#include <filesystem>
#include <memory>

#include "data/DataPlace.h"
#include "ui/ErrorBoxes.h"
#include "ui/WebLinks.h"

class Dialogs;
class MainWindow;
class ClaimView;
class LearningDialog;
class ReviewWindow;
class AboutWindow;
class AutoLearningWindow;
class MonthItemsWindow;
class ServerWaitWindow;

// The program's windows, created in their order (main window, view, learning dialog, review,
// about window, automatic learning, まとめて学習) and destroyed in the reverse order, so the main
// window's end (the data files' upkeep and close) comes last.
class ProgramWindows {
public:
    // `errors` replaces the error boxes and `dialogs`, when given, Qt's dialogs (tests, the
    // screenshot tool); it outlives the windows.
    ProgramWindows(DataPlace place, QString siteBase, ErrorSink errors = {},
                   Dialogs* dialogs = nullptr);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    MainWindow& Main() { return *main_; }
    ClaimView& View() { return *view_; }
    LearningDialog& Learning() { return *learning_; }
    ReviewWindow& Review() { return *review_; }
    AboutWindow& About() { return *about_; }
    AutoLearningWindow& AutoLearning() { return *autoLearning_; }
    MonthItemsWindow& MonthItems() { return *monthItems_; }
    WebPages& Web() { return web_; }

private:
    std::unique_ptr<Dialogs> qtDialogs_; // when none was given
    // First made, last gone: every window may wait for the server.
    std::unique_ptr<ServerWaitWindow> serverWait_;
    WebPages web_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<ClaimView> view_;
    std::unique_ptr<LearningDialog> learning_;
    std::unique_ptr<ReviewWindow> review_;
    std::unique_ptr<AboutWindow> about_;
    std::unique_ptr<AutoLearningWindow> autoLearning_;
    std::unique_ptr<MonthItemsWindow> monthItems_;
};
