#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "check/ClaimLines.h"
#include "ui/UiSupport.h"

class QListWidget;
class QPushButton;
class QLabel;
class QMenuBar;

// What the individual view asks of the main window: which patient line is selected, to
// select another, and to read, check and show the selected one (PrintF2).
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // The selected line of the main list, -1 for none.
    virtual int SelectedPatient() const = 0;
    virtual int PatientLineCount() const = 0;
    virtual void SelectPatient(int index) = 0;
    virtual void PrintF2() = 0;
    virtual const ErrorSink& Errors() const = 0;
};

// The individual view: one patient's claim in five lists, the unbacked items marked and the
// first of each item list selected. Shown modally by the main window.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(ViewHost& host, QWidget* parent = nullptr);

    // Fills the five lists (PrintBasic, PrintSY, PrintSI, PrintIY, PrintTO).
    void ShowClaim(const std::vector<std::string>& basic, const std::vector<std::string>& sy,
                   const ItemLines& si, const ItemLines& iy, const ItemLines& to);

    // Handlers.
    void NextPt();
    void BeforePt();
    void CloseF2();

private:
    ViewHost& host_;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* ListBox3;
    QListWidget* ListBox4;
    QListWidget* ListBox5;
    QPushButton* CloseF2b;
    QPushButton* befor;
    QPushButton* next;
};
