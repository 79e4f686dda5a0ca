#pragma once

#include <QString>

#include <filesystem>
#include <memory>

#include "ui/UiSupport.h"
#include "ui/WebLinks.h"

class TForm1;
class TForm2;
class TForm3;
class TBrain;
class TForm4;
class Tu5;

// The program's windows, created in their order (main window, view, learning dialog, review,
// about window, automatic learning), each running its create handler as it is made, and destroyed
// in the reverse order, so the main window's destroy handler (maintenance, closing the files) runs
// last.
class ProgramWindows {
public:
    // `errors` replaces the error boxes (tests, the screenshot tool).
    ProgramWindows(std::filesystem::path dataDir, QString siteBase, ErrorSink errors = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1& Form1() { return *form1_; }
    TForm2& Form2() { return *form2_; }
    TForm3& Form3() { return *form3_; }
    TBrain& Brain() { return *brain_; }
    TForm4& Form4() { return *form4_; }
    Tu5& U5() { return *u5_; }
    WebPages& Web() { return web_; }

private:
    WebPages web_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TBrain> brain_;
    std::unique_ptr<TForm4> form4_;
    std::unique_ptr<Tu5> u5_;
};
