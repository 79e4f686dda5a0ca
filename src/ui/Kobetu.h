#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "check/ClaimLines.h"
#include "ui/UiSupport.h"

class QListWidget;
class QPushButton;
class QLabel;
class QMenuBar;
class QPrinter;
struct PrintSection;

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
    // The nearest "病名もれ" patient line after `from` (step 1) or before it (step -1), or -1.
    virtual int NextUnbackedPatient(int from, int step) const = 0;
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

    // The claim on paper and as PDF, and the jumps between "病名もれ" patients.
    // Seams: the print dialog (answers whether to print, having set up the printer) and the
    // PDF file chosen ("" to cancel).
    std::function<bool(QPrinter&)> choosePrinter;
    std::function<QString()> choosePdfFile;
    void PrintClick();
    void PdfClick();
    void NextMissingPt() { JumpToMissing(1); }
    void PriorMissingPt() { JumpToMissing(-1); }
    // The five lists as shown, under their captions, in reading order.
    std::vector<PrintSection> Sections() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AddWorkingTools(QMenu* fileMenu, QWidget* client);
    void LayoutClient();
    void JumpToMissing(int step);

    ViewHost& host_;
    QWidget* client_ = nullptr;
    QPushButton* PriorMissing = nullptr;
    QPushButton* NextMissing = nullptr;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* ListBox3;
    QListWidget* ListBox4;
    QListWidget* ListBox5;
    QPushButton* CloseF2b;
    QPushButton* befor;
    QPushButton* next;
};
