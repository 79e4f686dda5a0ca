#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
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
class QPrinter;
struct PrintSection;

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
    // The nearest "病名もれ" patient line after `from` (step 1) or before it (step -1), or -1.
    virtual int NextUnbackedPatient(int from, int step) const = 0;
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
    // Hands line k of an item list to the learning dialog.
    void Study(QListWidget* list, ItemKind kind);
    void AddWorkingTools(QMenu* fileMenu, QWidget* client);
    void LayoutClient();
    void JumpToMissing(int step);

    ViewHost& host_;
    TForm3* form3_ = nullptr;
    TBrain* brain_ = nullptr;
    TForm4* form4_ = nullptr;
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
