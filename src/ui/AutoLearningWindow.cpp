/*
 * Runs the learning dialog: a pass over a claim file yields a proposal, which the clerk registers,
 * skips or resets. These steps get their AutoLearning object from OpenLearning, which creates it
 * on first need, and end in Show, which rebuilds the label and the list from the returned
 * proposal. They run inside RunHandler with the host's error sink. ShowLearning is the entry: it
 * clears learnedChanged_, restores the chosen kinds, refreshes, blocks until the dialog closes and
 * then tells the host if links may have changed.
 */
#include "AutoLearningWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include <stdexcept>

#include "check/Lookups.h"
#include "data/DataFiles.h"
#include "data/Session.h"
#include "paper/Fonts.h"
#include "ui/Dialogs.h"
#include "ui/Widgets.h"

namespace {

// In the state file: the kinds as `sorinel-cli learn --kinds` takes them.
const QString kKindsKey = QStringLiteral("autoLearning/kinds");

const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"stateLabel", {24, 8, 0, 0}},
        {"proposalList", {16, 38, 321, 411}},
        {"registerButton", {352, 38, 150, 41}},
        {"nextItemButton", {352, 96, 150, 41}},
        {"kindsLabel", {352, 232, 0, 0}},
        {"procedureBox", {360, 254, 142, 20}},
        {"drugBox", {360, 276, 142, 20}},
        {"materialBox", {360, 298, 142, 20}},
        {"readClaimsButton", {352, 336, 150, 41}},
        {"resetButton", {352, 408, 150, 41}},
    };
    return places;
}

// The busy cursor for as long as a pass runs, also when it fails.
class BusyCursor {
public:
    // Qt stacks override cursors, so on_ lets repeated calls push one cursor, which a single Off
    // takes away again.
    void On() {
        if (!on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        on_ = true;
    }
    void Off() {
        if (on_)
            QApplication::restoreOverrideCursor();
        on_ = false;
    }
    ~BusyCursor() { Off(); }

private:
    bool on_ = false;
};

} // namespace

AutoLearningWindow::AutoLearningWindow(WindowHost& host, const DataPlace& place, QWidget* parent)
    : PlacedWindow(parent), host_(host), place_(place) {
    setObjectName("autoLearningWindow");
    setWindowTitle(QStringLiteral("自動学習"));
    setFont(TahomaFont(11));
    resize(516, 470);

    stateLabel_ = MakeLabel(this, "stateLabel", QStringLiteral("自動学習"), 16);
    stateLabel_->adjustSize();
    proposalList_ = MakeListBox(this, "proposalList", 16);
    // Several lines can be selected; each click toggles one.
    proposalList_->setSelectionMode(QAbstractItemView::MultiSelection);
    QPushButton* registerButton = MakeButton(this, "registerButton", QStringLiteral("登録"));
    QPushButton* nextItem = MakeButton(this, "nextItemButton", QStringLiteral("次項目"));
    QPushButton* readClaims =
        MakeButton(this, "readClaimsButton", QStringLiteral("レセプト読み込み"));
    readClaims_ = readClaims;
    QPushButton* reset = MakeButton(this, "resetButton", QStringLiteral("データリセット"));
    for (QPushButton* b : {registerButton, nextItem, readClaims, reset})
        b->setFont(JapaneseFixedFont(16));
    QLabel* kindsLabel = MakeLabel(this, "kindsLabel", QStringLiteral("学習する項目"), 16);
    kindsLabel->adjustSize();
    const struct {
        ItemKind kind;
        const char* name;
        QString text;
    } boxes[] = {{ItemKind::Procedure, "procedureBox", QStringLiteral("診療行為")},
                 {ItemKind::Drug, "drugBox", QStringLiteral("医薬品")},
                 {ItemKind::Material, "materialBox", QStringLiteral("特定機材")}};
    for (const auto& b : boxes) {
        QCheckBox* box = new QCheckBox(b.text, this);
        box->setObjectName(b.name);
        box->setFont(JapaneseFixedFont(16));
        // Holds only until ShowLearning calls RecallKinds, which sets the boxes from the state
        // file.
        box->setChecked(b.kind == ItemKind::Drug);
        // The kind's number is the index into the three-element array, so the values of ItemKind
        // used here must stay within 0 to 2.
        kindBoxes_[static_cast<int>(b.kind)] = box;
        // clicked, unlike toggled, is not sent by setChecked, so restoring the boxes in
        // RecallKinds does not write the choice back.
        connect(box, &QCheckBox::clicked, this, &AutoLearningWindow::KindsChanged);
    }
    PlaceControls(this, Places());
    // The tab order runs from the boxes to the reading button, the list, 登録, データリセット and last 次項目,
    // which differs from the order of creation.
    setTabOrder(kindBoxes_[static_cast<int>(ItemKind::Procedure)],
                kindBoxes_[static_cast<int>(ItemKind::Drug)]);
    setTabOrder(kindBoxes_[static_cast<int>(ItemKind::Drug)],
                kindBoxes_[static_cast<int>(ItemKind::Material)]);
    setTabOrder(kindBoxes_[static_cast<int>(ItemKind::Material)], readClaims);
    setTabOrder(readClaims, proposalList_);
    setTabOrder(proposalList_, registerButton);
    setTabOrder(registerButton, reset);
    setTabOrder(reset, nextItem);

    connect(readClaims, &QPushButton::clicked, this, &AutoLearningWindow::ReadClaims);
    connect(registerButton, &QPushButton::clicked, this, &AutoLearningWindow::RegisterChosen);
    connect(nextItem, &QPushButton::clicked, this, &AutoLearningWindow::NextItem);
    connect(reset, &QPushButton::clicked, this, &AutoLearningWindow::ResetData);
    Manage(host_.WindowPlacement(), WindowPlaces::Origin::Centred);
    RunHandler(host_.Errors(), [&] {
        // A missing statistics file is not made empty here: the data folder's set-up makes it
        // whole, and the window opens it when first asked after that.
        // A server is asked when the window is first used, not at the program's start.
        if (!place_.OnServer() && std::filesystem::exists(place_.dir / kAutoStudyFileName))
            learning_ = std::make_unique<AutoLearning>(place_);
    });
}

AutoLearningWindow::~AutoLearningWindow() = default;

LearnKinds AutoLearningWindow::ChosenKinds() const {
    LearnKinds kinds = LearnKinds::None();
    for (const ItemKind kind : kItemKinds)
        if (kindBoxes_[static_cast<int>(kind)]->isChecked())
            kinds = kinds.With(kind);
    return kinds;
}

void AutoLearningWindow::RecallKinds() {
    // A choice this version cannot read is drugs alone.
    LearnKinds kinds;
    try {
        const QString text = host_.WindowPlacement().State()->value(kKindsKey).toString();
        if (!text.isEmpty())
            kinds = ParseLearnKinds(text.toStdString());
    } catch (const std::invalid_argument&) {
    }
    for (const ItemKind kind : kItemKinds)
        kindBoxes_[static_cast<int>(kind)]->setChecked(kinds.Has(kind));
    // An empty choice is not saved by KindsChanged, so the button that clearing the last box
    // disabled can be offered again here.
    readClaims_->setEnabled(true);
}

// With no box ticked the reading button is disabled and the stored choice stays. Clearing 医薬品 as
// the last box, for example, leaves 医薬品 as the remembered choice, and the next ShowLearning ticks
// it again.
void AutoLearningWindow::KindsChanged() {
    const LearnKinds kinds = ChosenKinds();
    readClaims_->setEnabled(!kinds.Empty());
    if (!kinds.Empty())
        host_.WindowPlacement().State()->setValue(kKindsKey, QString::fromStdString(kinds.Text()));
}

// Creates the object once and hands out the same one afterwards. A local data folder must already
// hold the statistics file, or DataFileUnusable is thrown; for a server no file is looked for. If
// construction throws, learning_ stays null and the next call tries again.
AutoLearning& AutoLearningWindow::OpenLearning() {
    if (!learning_) {
        if (!place_.OnServer() && !std::filesystem::exists(place_.dir / kAutoStudyFileName))
            throw DataFileUnusable((place_.dir / kAutoStudyFileName).string());
        learning_ = std::make_unique<AutoLearning>(place_);
    }
    return *learning_;
}

// lines, support and selected run in parallel, so support and selected need an entry for each
// line. A line with support is shown with it in full-width brackets; one without is shown bare.
void AutoLearningWindow::Show(const Proposal& proposal) {
    stateLabel_->setText(FromSjis(proposal.label));
    stateLabel_->adjustSize();
    proposalList_->clear();
    for (std::size_t i = 0; i < proposal.lines.size(); ++i) {
        QString line = FromSjis(proposal.lines[i]);
        if (!proposal.support[i].empty())
            line += QStringLiteral("　（") + FromSjis(proposal.support[i]) + QStringLiteral("）");
        proposalList_->addItem(line);
        proposalList_->item(static_cast<int>(i))->setSelected(proposal.selected[i]);
    }
}

// The flag is cleared before the dialog opens and read after it closes, so the host is told once
// per showing however many passes or registrations took place.
void AutoLearningWindow::ShowLearning() {
    learnedChanged_ = false;
    RecallKinds();
    Refresh();
    host_.UserDialogs().ShowModal(*this);
    if (learnedChanged_)
        host_.LearnedDataChanged();
}

void AutoLearningWindow::Refresh() {
    RunHandler(host_.Errors(), [&] { Show(OpenLearning().CurrentProposal()); });
}

void AutoLearningWindow::ReadClaims() {
    BusyCursor busy;
    RunHandler(host_.Errors(), [&] {
        AutoLearning& learning = OpenLearning();
        learning.SetKinds(ChosenKinds());
        const auto started = [&] {
            // The pass blocks the window: the label is painted before the work begins.
            stateLabel_->setText(QStringLiteral("学習中　しばらくお待ちください "));
            stateLabel_->adjustSize();
            stateLabel_->repaint();
            proposalList_->clear();
            busy.On();
            // The pass may store links that it derives from indications.
            learnedChanged_ = true;
        };
        // A month counted twice doubles its scores: only when the clerk says so.
        const auto countAgain = [&](const CountedMonth& before) {
            // The cursor goes back to normal while the question waits for an answer, and returns
            // only if the pass goes on.
            busy.Off();
            const bool again = host_.UserDialogs().AskToCountAgain(
                this,
                QStringLiteral("このレセプトファイルは %1 に「%2」として読み込み済みです。"
                               "もう一度読み込むと、同じ月が二重に数えられます。"
                               "もう一度読み込みますか？")
                    .arg(QString::fromStdString(before.when), QString::fromStdString(before.name)));
            if (again)
                busy.On();
            return again;
        };
        Show(learning.Collect(
            host_.DataLookups(),
            [&] { return host_.UserDialogs().ChooseClaimFile(this).toStdString(); }, started,
            countAgain));
    });
}

// The notice is given only when there are rows and none is selected; an empty list goes on to
// Register with an empty vector.
void AutoLearningWindow::RegisterChosen() {
    // Nothing is stored and the proposal stays: the clerk chooses, or goes on with 次項目.
    if (proposalList_->count() > 0 && proposalList_->selectedItems().isEmpty()) {
        host_.UserDialogs().ShowNotice(
            this, windowTitle(),
            QStringLiteral("登録する病名が選ばれていません。病名を選んでから登録してください"
                           "（次の項目へ進むには「次項目」）。"));
        return;
    }
    RunHandler(host_.Errors(), [&] {
        // One flag per row in row order: with the second of three rows selected this is false,
        // true, false. It is filled before Show, which clears the list.
        std::vector<bool> selected;
        for (int i = 0; i < proposalList_->count(); ++i)
            selected.push_back(proposalList_->item(i)->isSelected());
        AutoLearning& learning = OpenLearning();
        // Set before Register runs, so the host is told even if storing fails part of the way. An
        // earlier true is kept.
        learnedChanged_ = learnedChanged_ || !proposalList_->selectedItems().isEmpty();
        Show(learning.Register(selected, host_.DataLookups().Session().Learned()));
    });
}

void AutoLearningWindow::NextItem() {
    RunHandler(host_.Errors(), [&] { Show(OpenLearning().NextItem()); });
}

// Leaves learnedChanged_ alone, so a reset by itself does not make ShowLearning notify the host.
void AutoLearningWindow::ResetData() {
    RunHandler(host_.Errors(), [&] { Show(OpenLearning().Reset()); });
}
