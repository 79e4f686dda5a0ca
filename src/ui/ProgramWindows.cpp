/*
 * Builds the program's windows, links them and takes them down in a fixed order. The main window
 * comes first, since the others take it as host or use its error sink, window places and storage.
 * Once all exist, the main window and the view get plain pointers to the windows they work with,
 * while the ownership stays here.
 */
#include "ProgramWindows.h"

#include "ui/AboutWindow.h"
#include "ui/AutoLearningWindow.h"
#include "ui/ClaimView.h"
#include "ui/Dialogs.h"
#include "ui/LearningDialog.h"
#include "ui/MainWindow.h"
#include "ui/MonthItemsWindow.h"
#include "ui/ReviewWindow.h"
#include "ui/ServerWaitWindow.h"

ProgramWindows::ProgramWindows(DataPlace place, QString siteBase, ErrorSink errors,
                               Dialogs* dialogs)
    : qtDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>()),
      serverWait_(std::make_unique<ServerWaitWindow>()), web_(std::move(siteBase)) {
    // `errors` is moved away here, so the code below asks main_->Errors() for it.
    main_ = std::make_unique<MainWindow>(std::move(place), dialogs ? *dialogs : *qtDialogs_,
                                         std::move(errors));
    web_.opener = WebPages::BrowserOpener(
        QStringLiteral("xdg-open"),
        [errors = main_->Errors()](const QString& text) { errors(ApplicationTitle(), text); });
    view_ = std::make_unique<ClaimView>(*main_, main_.get());
    learning_ = std::make_unique<LearningDialog>(*main_, web_, view_.get());
    review_ = std::make_unique<ReviewWindow>(*main_, main_.get());
    about_ = std::make_unique<AboutWindow>(web_, main_->Errors(), main_->WindowPlacement(),
                                           main_->Storage().dir, main_.get());
    autoLearning_ = std::make_unique<AutoLearningWindow>(*main_, main_->Storage(), main_.get());
    monthItems_ = std::make_unique<MonthItemsWindow>(*main_, main_.get());
    main_->SetWindows(view_.get(), review_.get(), about_.get(), autoLearning_.get(),
                      monthItems_.get());
    view_->SetWindows(learning_.get(), review_.get(), about_.get());
}

ProgramWindows::~ProgramWindows() {
    // Windows half taken down are never painted: a wait while they go waits without them.
    serverWait_.reset();
    // A Qt parent deletes its remaining children, so each window goes before its parent, the
    // learning dialog before the view and the view before the main window; otherwise its
    // unique_ptr would delete it a second time.
    monthItems_.reset();
    autoLearning_.reset();
    about_.reset();
    review_.reset();
    learning_.reset();
    view_.reset();
    main_.reset();
}
