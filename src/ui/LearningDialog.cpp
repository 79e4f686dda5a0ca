#include "LearningDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "check/Check.h"
#include "check/Lookups.h"
#include "check/MonthItems.h"
#include "common/Sjis.h"
#include "common/WebAddress.h"
#include "learning/Teaching.h"
#include "paper/Fonts.h"
#include "ui/Dialogs.h"
#include "ui/TeachingQuestions.h"
#include "ui/WebLinks.h"
#include "ui/Widgets.h"

namespace {

const QString kSuspectedOnlyTip =
    QStringLiteral("疑い病名は検査・病理・画像診断の項目だけを裏付けます（この項目に結び付けても"
                   "病名もれのままです）");

const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"itemCaption", {8, 16, 48, 16}},    {"diseaseList", {8, 47, 457, 346}},
        {"closeButton", {374, 409, 91, 41}}, {"webSearchButton", {248, 409, 97, 40}},
        {"noteLabel", {8, 398, 232, 60}},
    };
    return places;
}

} // namespace

LearningDialog::LearningDialog(WindowHost& host, const WebPages& web, QWidget* parent)
    : PlacedWindow(parent), host_(host), web_(web) {
    setObjectName("learningDialog");
    setWindowTitle(QStringLiteral("学習"));
    setFont(TahomaFont(11));
    resize(481, 467);

    itemCaption_ = MakeLabel(this, "itemCaption", QString(), 16);
    diseaseList_ = MakeListBox(this, "diseaseList", 16);
    noteLabel_ = MakeLabel(this, "noteLabel", QString(), 12);
    noteLabel_->setWordWrap(true);
    noteLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPushButton* closeButton = MakeButton(this, "closeButton", QStringLiteral("閉じる"));
    QPushButton* webSearch = MakeButton(this, "webSearchButton", QStringLiteral("WEB検索"));
    for (QPushButton* b : {closeButton, webSearch})
        b->setFont(JapaneseFixedFont(16));
    PlaceControls(this, Places());
    setTabOrder(diseaseList_, closeButton);
    setTabOrder(closeButton, webSearch);
    web_.Guard(*webSearch);

    OnListActivated(
        diseaseList_, [this] { ChooseLine(); }, EnterKeys());
    connect(closeButton, &QPushButton::clicked, this, &LearningDialog::CloseAndShow);
    connect(webSearch, &QPushButton::clicked, this, &LearningDialog::SearchWeb);
    Manage(host_.WindowPlacement(), WindowPlaces::Origin::TopLeft);
}

void LearningDialog::SetCaption(const std::string& sjisCaption) {
    // A long item name gives way in its middle, so the words after it stay readable; the whole
    // caption is the tooltip.
    const QString caption = FromSjis(sjisCaption);
    const int room = width() - 2 * itemCaption_->x();
    itemCaption_->setText(itemCaption_->fontMetrics().elidedText(caption, Qt::ElideMiddle, room));
    itemCaption_->setToolTip(caption);
    itemCaption_->adjustSize();
}

void LearningDialog::Study(const StudyItem& item, const Claim& claim, int chosenLine) {
    studyKey_ = item.key;
    studyItemName_ = item.name;
    studyKind_ = item.kind;
    studyCode_ = item.code;
    studyLine_.section = item.section;
    claim_ = claim;
    SetCaption(item.caption);
    diseaseList_->clear();
    for (const std::string& line : LearningDialogLines(claim_))
        diseaseList_->addItem(FromSjis(line));
    // A suspected disease that may not back the item stays in sight, greyed: a link to it would
    // leave the item unbacked on this claim.
    const CheckRules& rules = host_.DataLookups().Rules();
    for (int line = 0; line < static_cast<int>(claim_.diseases.size()); ++line)
        if (!MayBack(*LearningDialogDisease(claim_, line), studyLine_, rules)) {
            QListWidgetItem* shown = diseaseList_->item(line);
            shown->setFlags(shown->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            shown->setToolTip(kSuspectedOnlyTip);
        }
    // The list's focus would make its first line current, the uncoded disease when the claim
    // has no other: none is chosen in advance then, nor a line that cannot be chosen.
    const Disease* first = LearningDialogDisease(claim_, 0);
    if (chosenLine >= 0)
        diseaseList_->setCurrentRow(chosenLine);
    else if (first && (first->code == kUncodedDisease ||
                       !(diseaseList_->item(0)->flags() & Qt::ItemIsEnabled)))
        diseaseList_->setCurrentIndex(QModelIndex());
    // A disease the master lacks shows as its bare code: said, so that a number is not taken
    // for a name.
    QStringList missing;
    for (int line = 0; line < static_cast<int>(claim_.diseases.size()); ++line)
        if (const Disease* d = LearningDialogDisease(claim_, line); NotInMaster(*d)) {
            const QString code = QString::fromStdString(d->code);
            if (!missing.contains(code))
                missing << code;
            diseaseList_->item(line)->setToolTip(
                QStringLiteral("傷病名マスターにないコードです: ") + code);
        }
    noteLabel_->setText(missing.isEmpty()
                            ? QString()
                            : QStringLiteral("「%1」は傷病名マスターにないコードです"
                                             "（名前の代わりにコードを表示しています）。")
                                  .arg(missing.join(QStringLiteral("」「"))));
    host_.UserDialogs().ShowModal(*this);
}

void LearningDialog::ChooseLine() {
    RunHandler(host_.Errors(), [&] {
        const int i = diseaseList_->currentRow();
        if (i < 0)
            return; // nothing chosen: nothing to store
        const QString name = FromSjis(studyItemName_);
        const QString noDisease = QStringLiteral("このレセプトには傷病名がありません。");
        if (const Disease* disease = LearningDialogDisease(claim_, i)) {
            if (!MayBack(*disease, studyLine_, host_.DataLookups().Rules())) {
                noteLabel_->setText(kSuspectedOnlyTip);
                return;
            }
            if (disease->code == kUncodedDisease &&
                !host_.UserDialogs().ConfirmUncodedLink(this, UncodedLinkQuestion(name)))
                return;
        } else if (studyKind_ != ItemKind::Procedure) {
            // A drug or a material is given for some disease.
            const int patients = PatientsWithItem(host_.LoadedFiles(), studyKind_, studyCode_);
            if (!host_.UserDialogs().ConfirmExemption(
                    this, WideExemptionQuestion(claim_.diseases.empty() ? noDisease : QString(),
                                                studyKind_, name, patients)))
                return;
        } else if (claim_.diseases.empty() &&
                   !host_.UserDialogs().ConfirmExemption(
                       this,
                       noDisease + QStringLiteral("\n\n「%1」を「学習不要」（病名のいらない項目）"
                                                  "として登録すると、これからはどの患者でも"
                                                  "病名もれになりません。登録しますか？")
                                       .arg(name))) {
            return;
        }
        TeachChoice(host_.Storage(), studyKey_, studyItemName_, claim_, i);
        // What was taught backs this item on every claim of every open file, not only here.
        host_.LearnedDataChanged();
        close();
    });
}

void LearningDialog::CloseAndShow() {
    RunHandler(host_.Errors(), [&] {
        host_.ShowSelectedPatient();
        close();
    });
}

void LearningDialog::SearchWeb() {
    RunHandler(host_.Errors(), [&] {
        // The caption keeps the name with its full-width space until the next search.
        setWindowTitle(FromSjis(studyItemName_ + SJIS("　")));
        web_.Open(SearchPageFor(studyItemName_));
    });
}
