/*
 * Builds the six windows from the main one outwards, because a constructor can only be given
 * windows that already exist, and then hands over the links that point forward.
 */
#include "ProgramWindows.h"

#include "app/Rece.h"
#include "ui/Autostu.h"
#include "ui/Gakusyuu.h"
#include "ui/Help.h"
#include "ui/Kobetu.h"
#include "ui/Naiyou.h"

ProgramWindows::ProgramWindows(std::filesystem::path dataDir, QString siteBase, ErrorSink errors)
    : web_(std::move(siteBase)) {
    form1_ = std::make_unique<TForm1>(std::move(dataDir), std::move(errors));
    form2_ = std::make_unique<TForm2>(*form1_, form1_.get());
    form3_ = std::make_unique<TForm3>(*form1_, web_, form2_.get());
    brain_ = std::make_unique<TBrain>(*form1_, form1_.get());
    form4_ = std::make_unique<TForm4>(web_, form1_->Errors(), form1_->DataDir(), form1_.get());
    u5_ = std::make_unique<Tu5>(*form1_, form1_->DataDir(), form1_.get());
    // These four did not exist when the main window was built. It gets plain pointers; the
    // unique_ptr members stay the owners.
    form1_->SetWindows(form2_.get(), brain_.get(), form4_.get(), u5_.get());
    form2_->SetWindows(form3_.get(), brain_.get(), form4_.get());
}

ProgramWindows::~ProgramWindows() {
    u5_.reset();
    form4_.reset();
    brain_.reset();
    form3_.reset();
    form2_.reset();
    form1_.reset();
}
