#pragma once

#include <QDialog>

#include <string>

#include "claim/Claim.h"
#include "ui/WindowHost.h"

class QLabel;
class QListWidget;
class WebPages;
struct StudyItem;

// The learning dialog: the diseases of the patient on display, the uncoded ones last, and
// "学習不要". Choosing a disease stores the link between the item and that disease; "学習不要"
// stores the item as one that needs no disease. The view is then read again and the dialog
// closes.
class LearningDialog : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    LearningDialog(WindowHost& host, const WebPages& web, QWidget* parent = nullptr);

    // Opens the dialog for an item of the claim on display: its key, name and caption, the
    // claim's diseases in the list; shown modally. `chosenLine` (a line of LearningDialogLines
    // that may be chosen) is current when the dialog opens, so that Enter stores it.
    void Study(const StudyItem& item, const Claim& claim, int chosenLine = -1);

    // Kept between showings: what the last opening set.
    const std::string& StudyKey() const { return studyKey_; }           // code + kind tag
    const std::string& StudyItemName() const { return studyItemName_; } // Shift_JIS

    // Handlers. A line chosen asks first (UserDialogs): before "学習不要" is stored for a drug or
    // a material (with how many patients of the open files it takes out of the check) or for an
    // item of a claim without any disease, where it is the only line and one Enter would exempt
    // the item for every patient to come, one box when both hold (ConfirmExemption); before a
    // link to the uncoded disease, which backs the item beside every one (ConfirmUncodedLink).
    void ChooseLine();   // a double-click or Enter on a line
    void CloseAndShow(); // 閉じる: the view is read again, nothing is written
    void SearchWeb();    // WEB検索

private:
    void SetCaption(const std::string& sjisCaption);

    WindowHost& host_;
    const WebPages& web_;
    std::string studyKey_, studyItemName_, studyCode_;
    ItemKind studyKind_ = ItemKind::Procedure;
    ClaimItem studyLine_; // the item's line, as far as which diseases may back it goes
    Claim claim_;         // the claim whose diseases the list shows
    QLabel* itemCaption_;
    QListWidget* diseaseList_;
    QLabel* noteLabel_; // the diseases the master lacks
};
