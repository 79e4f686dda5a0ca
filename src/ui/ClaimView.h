#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "check/Candidates.h"
#include "claim/Claim.h"
#include "ui/WindowHost.h"

class QLabel;
class QListWidget;
class QPushButton;
class LearningDialog;
class ReviewWindow;
class AboutWindow;
struct PrintSection;

// The individual view: one patient's claim in five lists, the unbacked items marked and the
// first of each item list selected; under them the candidates of the unbacked item on the row
// of the item list the keyboard was last in. Shown modally by the main window; the claim it
// shows is its own, read for it by the main window.
class ClaimView : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    ClaimView(WindowHost& host, QWidget* parent = nullptr);
    // The windows the view opens: the learning dialog, the review and the about window.
    void SetWindows(LearningDialog* learning, ReviewWindow* review, AboutWindow* about);

    // Shows the claim in the five lists; the view keeps it as the claim on display.
    void ShowClaim(Claim claim);
    const Claim& ShownClaim() const { return claim_; }

    // Handlers.
    void ShowNextPatient();
    void ShowPriorPatient();
    void StudyProcedure(); // a procedure line handed to the learning dialog
    void StudyDrug();
    void StudyMaterial();
    // A double-click or Enter on a candidate: the learning dialog with that disease chosen, when
    // the claim has it in a form that may back the item; else the note says the doctor must add
    // it, and nothing opens.
    void ChooseCandidate();
    void ShowReview();
    void ShowAbout();
    void ShowNextUnbacked() { JumpToUnbacked(1); }
    void ShowPriorUnbacked() { JumpToUnbacked(-1); }

    // The claim on paper and as PDF, under the file, the month and the day of printing. The PDF
    // file suggested is the chart number and month beside the claim file. A saved PDF is
    // confirmed in the note line at the foot of the view.
    void PrintClaim();
    void SavePdf();
    // The five lists as shown, under their captions, in reading order.
    std::vector<PrintSection> Sections() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Study(QListWidget* list, ItemKind kind);
    ItemKind KindOf(const QListWidget* itemList) const;
    // The item on the list's row, nullptr for none.
    const ClaimItem* ItemOn(const QListWidget* itemList) const;
    void ShowCandidates(QListWidget* itemList);
    void SetCandidateNote(const QString& text, const QString& tip = {});
    QStringList PrintHeader() const;
    void LayoutClient();
    void JumpToUnbacked(int step);

    WindowHost& host_;
    LearningDialog* learning_ = nullptr;
    ReviewWindow* review_ = nullptr;
    AboutWindow* about_ = nullptr;
    Claim claim_;
    QWidget* client_ = nullptr;
    QListWidget* basicInfo_;
    QListWidget* diseases_;
    QListWidget* procedures_;
    QListWidget* drugs_;
    QListWidget* materials_;
    QLabel* candidatesCaption_;
    QListWidget* candidateList_;
    QListWidget* candidatesOf_ = nullptr; // the item list whose row the candidates are of
    std::vector<Candidate> candidates_;   // as listed
    QLabel* noteLabel_ = nullptr;         // a saved PDF confirmed, a candidate the claim lacks
    bool candidateNote_ = false; // the note is about the candidates: it goes when they change
};
