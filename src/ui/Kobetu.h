#pragma once

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

#include "check/ClaimLines.h"
#include "learning/Teaching.h"
#include "ui/UiSupport.h"

class QListWidget;
class QPushButton;
class QLabel;
class QMenuBar;
class TForm3;
class TBrain;
class TForm4;

// What the individual view and the windows opened from it ask of the main window: which
// patient line is selected, to select another, to read, check and show the selected one
// (PrintF2), the current claim as PrintF2 left it, where the data files are, and how a window
// is shown modally.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // The selected line of the main list, -1 for none.
    virtual int SelectedPatient() const = 0;
    virtual int PatientLineCount() const = 0;
    virtual void SelectPatient(int index) = 0;
    virtual void PrintF2() = 0;
    virtual const CurrentClaim& Claim() const = 0;
    virtual const std::filesystem::path& DataDir() const = 0;
    virtual void ShowModal(QDialog& window) = 0;
    virtual const ErrorSink& Errors() const = 0;
};

// The individual view: one patient's claim in five lists, the unbacked items marked and the
// first of each item list selected. Shown modally by the main window.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(ViewHost& host, QWidget* parent = nullptr);
    // The windows the view opens: the learning dialog, the review and the about window.
    void SetWindows(TForm3* form3, TBrain* brain, TForm4* form4);

    // Fills the five lists (PrintBasic, PrintSY, PrintSI, PrintIY, PrintTO).
    void ShowClaim(const std::vector<std::string>& basic, const std::vector<std::string>& sy,
                   const ItemLines& si, const ItemLines& iy, const ItemLines& to);

    // Handlers.
    void NextPt();
    void BeforePt();
    void CloseF2();
    void StudySI();
    void StudyIY();
    void StudyTO();
    void N3Click();
    void N5Click();

private:
    // Hands line k of an item list to the learning dialog.
    void Study(QListWidget* list, ItemKind kind);

    ViewHost& host_;
    TForm3* form3_ = nullptr;
    TBrain* brain_ = nullptr;
    TForm4* form4_ = nullptr;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* ListBox3;
    QListWidget* ListBox4;
    QListWidget* ListBox5;
    QPushButton* CloseF2b;
    QPushButton* befor;
    QPushButton* next;
};
