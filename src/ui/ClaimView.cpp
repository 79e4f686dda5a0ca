/*
 * Shows one patient's claim in five lists, with the candidate diseases of one unbacked item and
 * buttons to other patients. The constructor makes and wires the controls, SetWindows supplies the
 * windows they open, and ShowClaim fills the lists from the view's own claim. Row changes and
 * focus on an item list lead to ShowCandidates, which leaves its result in candidates_ and
 * candidatesOf_ for ChooseCandidate to read. Moving to another patient goes through the host,
 * which holds the selection. The printed sections are read back from the lists, so paper and PDF
 * carry the lines on show.
 */
#include "ClaimView.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "check/ClaimLines.h"
#include "check/Lookups.h"
#include "check/MonthReport.h"
#include "learning/Teaching.h"
#include "paper/ClaimPrint.h"
#include "paper/Fonts.h"
#include "ui/AboutWindow.h"
#include "ui/Dialogs.h"
#include "ui/LearningDialog.h"
#include "ui/ReviewWindow.h"
#include "ui/Widgets.h"

namespace {

// The designed client area; the lists take what the window has more or less than this.
constexpr int kClientWidth = 1033;
// Together with the width, the zero point of LayoutClient: the places below hold exactly at this
// size, and the stretch is the client's difference from it. A change here without one in Places()
// shifts the controls.
constexpr int kClientHeight = 686;

// Left, top, width and height of each control inside the client, below the menu bar. The names
// must equal the object names given in the constructor. The right edges meet at 1009 (512 + 497,
// 16 + 993, 888 + 121, 576 + 433), which leaves a margin of 24 in the width of 1033.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"basicInfoCaption", {16, 8, 64, 16}},
        {"diseasesCaption", {512, 8, 48, 16}},
        {"proceduresCaption", {16, 176, 64, 16}},
        {"drugsCaption", {512, 176, 32, 16}},
        {"materialsCaption", {16, 529, 64, 16}},
        {"basicInfo", {8, 30, 473, 131}},
        {"diseases", {512, 30, 497, 131}},
        {"procedures", {16, 198, 465, 217}},
        {"drugs", {512, 198, 497, 217}},
        {"candidatesCaption", {16, 421, 993, 16}},
        {"candidates", {16, 441, 993, 72}},
        {"materials", {8, 551, 552, 115}},
        {"closeButton", {576, 529, 113, 57}},
        {"priorButton", {728, 528, 113, 57}},
        {"nextButton", {888, 528, 121, 57}},
        {"priorUnbackedButton", {728, 593, 113, 36}},
        {"nextUnbackedButton", {888, 593, 121, 36}},
        {"noteLabel", {576, 637, 433, 44}},
    };
    return places;
}

// How a control takes what the client has beyond its designed size: the left and right
// columns share the width, the item lists take the height (the top lists a third of any
// growth), the candidates keep their five lines under them, and the buttons keep their
// distance from the bottom right corner.
const std::vector<Stretch>& Stretches() {
    using enum Share;
    // Each row gives the shares added to left, top, width and height, in that order. With 90 more
    // in height, 30 goes to the top lists and 60 to the item lists: procedures moves from 198 to
    // 228 and grows from 217 to 277, so its foot is at 505, still 6 above the candidates' caption,
    // which moves from 421 to 511.
    static const std::vector<Stretch> stretches = {
        {"diseasesCaption", Left, None, None, None},
        {"basicInfo", None, None, Left, Top},
        {"diseases", Left, None, Right, Top},
        {"proceduresCaption", None, Top, None, None},
        {"drugsCaption", Left, Top, None, None},
        {"procedures", None, Top, Left, Bottom},
        {"drugs", Left, Top, Right, Bottom},
        {"candidatesCaption", None, AllY, AllX, None},
        {"candidates", None, AllY, AllX, None},
        {"materialsCaption", None, AllY, None, None},
        {"materials", None, AllY, Left, None},
        {"closeButton", AllX, AllY, None, None},
        {"priorButton", AllX, AllY, None, None},
        {"nextButton", AllX, AllY, None, None},
        {"priorUnbackedButton", AllX, AllY, None, None},
        {"nextUnbackedButton", AllX, AllY, None, None},
        {"noteLabel", AllX, AllY, None, None},
    };
    return stretches;
}

// What is said of a candidate the claim has in no form that may back the item: a link to it
// would leave the item unbacked here.
QString NotOnTheClaim(const QString& disease, bool suspectedOnly) {
    // The parentheses make arg() fill the name into whichever sentence was chosen; the request to
    // the doctor is appended afterwards and is the same for both.
    return (suspectedOnly ? QStringLiteral("このレセプトの「%1」は疑い病名のため、この項目を"
                                           "裏付けません。")
                          : QStringLiteral("「%1」はこのレセプトにない病名です。"))
               .arg(disease) +
           QStringLiteral("病名の追加は医師に依頼してください");
}

// Replaces the lines and then sets the row, since clear() drops the old one. Both steps can emit
// currentRowChanged, so a caller that doesn't want its handlers run must block the list's signals
// first.
void Fill(QListWidget* list, const std::vector<std::string>& lines, int selected) {
    list->clear();
    for (const auto& line : lines)
        list->addItem(FromSjis(line));
    list->setCurrentRow(selected); // -1 leaves no line selected
}

} // namespace

// The host is kept as a reference and must outlive the view. The order below matters: the controls
// exist before they are chained, connected and placed, and the window gets its size before its
// placement is managed.
ClaimView::ClaimView(WindowHost& host, QWidget* parent) : PlacedWindow(parent), host_(host) {
    setObjectName("claimView");
    setWindowTitle(QStringLiteral("個別表示"));
    setFont(TahomaFont(11));

    auto* menu = new QMenuBar(this);
    QMenu* fileMenu = AddMenu(menu, "fileMenu", QStringLiteral("ファイル(&F)"));
    QAction* print = AddItem(fileMenu, "printAction", QStringLiteral("印刷(&P)…"));
    print->setShortcuts(QKeySequence::Print);
    QAction* pdf = AddItem(fileMenu, "pdfAction", QStringLiteral("PDF に保存(&D)…"));
    fileMenu->addSeparator();
    QAction* closeItem = AddItem(fileMenu, "closeAction", QStringLiteral("閉じる(&W)"));
    closeItem->setShortcuts(QKeySequence::Close);
    fileMenu->addSeparator();
    QAction* exitItem = AddItem(fileMenu, "exitAction", QStringLiteral("終了(&X)"));
    exitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* dataMenu = AddMenu(menu, "dataMenu", QStringLiteral("データ(&D)"));
    QAction* review = AddItem(dataMenu, "reviewAction", QStringLiteral("学習データの確認"));
    QMenu* helpMenu = AddMenu(menu, "helpMenu", QStringLiteral("ヘルプ(&H)"));
    QAction* about = AddItem(helpMenu, "aboutAction", QStringLiteral("ソリネルについて"));

    // The controls sit on a widget of their own, so that their coordinates start below the menu
    // bar whatever its height.
    client_ = new QWidget(this);
    client_->setObjectName("client");
    client_->resize(kClientWidth, kClientHeight);
    client_->setMinimumSize(720, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menu);
    layout->addWidget(client_);

    MakeLabel(client_, "basicInfoCaption", QStringLiteral("基本情報"), 16);
    MakeLabel(client_, "diseasesCaption", QStringLiteral("傷病名"), 16);
    MakeLabel(client_, "proceduresCaption", QStringLiteral("診療行為"), 16);
    MakeLabel(client_, "drugsCaption", QStringLiteral("薬剤"), 16);
    MakeLabel(client_, "materialsCaption", QStringLiteral("特定機材"), 16);
    noteLabel_ = MakeLabel(client_, "noteLabel", QString(), 13);
    basicInfo_ = MakeListBox(client_, "basicInfo", 13);
    diseases_ = MakeListBox(client_, "diseases", 13);
    procedures_ = MakeListBox(client_, "procedures", 13);
    drugs_ = MakeListBox(client_, "drugs", 13);
    materials_ = MakeListBox(client_, "materials", 13);
    candidatesCaption_ = MakeLabel(client_, "candidatesCaption", QString(), 16);
    candidateList_ = MakeListBox(client_, "candidates", 13);
    // Alt+K from any list: the keyboard's way to the candidates of the item it was on.
    candidatesCaption_->setBuddy(candidateList_);
    noteLabel_->setWordWrap(true);
    noteLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPushButton* closeButton = MakeButton(client_, "closeButton", QStringLiteral("閉じる"));
    QPushButton* prior = MakeButton(client_, "priorButton", QStringLiteral("前"));
    QPushButton* next = MakeButton(client_, "nextButton", QStringLiteral("次"));
    QPushButton* priorUnbacked =
        MakeButton(client_, "priorUnbackedButton", QStringLiteral("前の病名もれ"));
    QPushButton* nextUnbacked =
        MakeButton(client_, "nextUnbackedButton", QStringLiteral("次の病名もれ"));
    for (QPushButton* b : {prior, next})
        b->setFont(JapaneseFixedFont(16));
    for (QPushButton* b : {priorUnbacked, nextUnbacked})
        b->setFont(JapaneseFixedFont(13));
    // F3 goes forward and Shift+F3 back; the tooltips repeat the keys because the button captions
    // don't show them.
    priorUnbacked->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    priorUnbacked->setToolTip(QStringLiteral("Shift+F3"));
    nextUnbacked->setShortcut(QKeySequence(Qt::Key_F3));
    nextUnbacked->setToolTip(QStringLiteral("F3"));

    // Each call puts the second control right after the first, so the calls form one chain and
    // must stay in this order. The candidates come straight after the drugs, ahead of the
    // materials.
    setTabOrder(procedures_, diseases_);
    setTabOrder(diseases_, basicInfo_);
    setTabOrder(basicInfo_, drugs_);
    setTabOrder(drugs_, candidateList_);
    setTabOrder(candidateList_, materials_);
    setTabOrder(materials_, next);
    setTabOrder(next, prior);
    setTabOrder(prior, closeButton);
    setTabOrder(closeButton, priorUnbacked);
    setTabOrder(priorUnbacked, nextUnbacked);

    connect(next, &QPushButton::clicked, this, &ClaimView::ShowNextPatient);
    connect(prior, &QPushButton::clicked, this, &ClaimView::ShowPriorPatient);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(priorUnbacked, &QPushButton::clicked, this, &ClaimView::ShowPriorUnbacked);
    connect(nextUnbacked, &QPushButton::clicked, this, &ClaimView::ShowNextUnbacked);
    connect(print, &QAction::triggered, this, &ClaimView::PrintClaim);
    connect(pdf, &QAction::triggered, this, &ClaimView::SavePdf);
    connect(closeItem, &QAction::triggered, this, &QDialog::close);
    // The view closes before its parent: it is shown modally over the main window, so its own loop
    // has to end first. Without a parent only the view closes.
    connect(exitItem, &QAction::triggered, this, [this] {
        close();
        if (QWidget* main = parentWidget())
            main->close();
    });
    connect(review, &QAction::triggered, this, &ClaimView::ShowReview);
    connect(about, &QAction::triggered, this, &ClaimView::ShowAbout);
    OnListActivated(
        procedures_, [this] { StudyProcedure(); }, EnterKeys());
    OnListActivated(
        drugs_, [this] { StudyDrug(); }, EnterKeys());
    OnListActivated(
        materials_, [this] { StudyMaterial(); }, EnterKeys());
    OnListActivated(
        candidateList_, [this] { ChooseCandidate(); }, EnterKeys());
    // Only these three hold items that can lack a disease. The basic information and the diseases
    // have no candidates and are left out.
    for (QListWidget* list : {procedures_, drugs_, materials_}) {
        connect(list, &QListWidget::currentRowChanged, this,
                [this, list] { ShowCandidates(list); });
        list->installEventFilter(this); // the focus: the candidates of its row
    }

    client_->installEventFilter(this);
    // The menu bar's height is added on top, so that the client, not the whole window, comes out
    // at the designed size.
    resize(kClientWidth, kClientHeight + menu->sizeHint().height());
    // Called directly because the client already has its designed size from the start: a resize to
    // the same size sends no event, and the controls would stay unplaced.
    LayoutClient();
    Manage(host_.WindowPlacement(), WindowPlaces::Origin::TopLeft);
}

// The pointers are borrowed: the view never deletes them. Each stays null until this call, and the
// handlers that use them check for that and do nothing.
void ClaimView::SetWindows(LearningDialog* learning, ReviewWindow* review, AboutWindow* about) {
    learning_ = learning;
    review_ = review;
    about_ = about;
}

// Replaces the claim on display and everything derived from it. Pointers from ItemOn point into
// claim_, so none may be kept across this call.
void ClaimView::ShowClaim(Claim claim) {
    claim_ = std::move(claim);
    noteLabel_->clear(); // a saved PDF was another patient's
    candidateNote_ = false;
    Fill(basicInfo_, BasicInfoLines(claim_), -1);
    Fill(diseases_, DiseaseLines(claim_), -1);
    const std::pair<QListWidget*, ItemKind> lists[] = {{procedures_, ItemKind::Procedure},
                                                       {drugs_, ItemKind::Drug},
                                                       {materials_, ItemKind::Material}};
    QListWidget* firstFlagged = nullptr;
    for (const auto& [list, kind] : lists) {
        const ItemLines lines = ItemListLines(claim_, kind);
        // Without the blocker each list would fetch candidates while it is being filled, up to
        // three times for one patient. It ends with each turn of the loop, so later row changes by
        // the user are signalled again.
        const QSignalBlocker quiet(list); // the candidates follow once, below
        Fill(list, lines.lines, lines.selected);
        // The first list with an unbacked item wins, in the order procedures, drugs, materials. If
        // only drugs and materials have one, the drugs get the focus.
        if (!firstFlagged && lines.selected >= 0)
            firstFlagged = list;
    }
    // Before the focus is set, so that candidatesOf_ already names the list and eventFilter
    // doesn't look the candidates up a second time. With nothing flagged this passes nullptr,
    // which empties the candidates and leaves the bare caption.
    ShowCandidates(firstFlagged);
    // Enter hands the first unbacked item to the learning dialog at once.
    if (firstFlagged)
        firstFlagged->setFocus(Qt::OtherFocusReason);
}

// Whatever is neither drugs_ nor materials_ counts as a procedure, nullptr included, so callers
// must make sure first that they have an item list.
ItemKind ClaimView::KindOf(const QListWidget* itemList) const {
    return itemList == drugs_       ? ItemKind::Drug
           : itemList == materials_ ? ItemKind::Material
                                    : ItemKind::Procedure;
}

// Relies on the list having one line per item, in the claim's order, so that the row is the index
// into Items(). Row -1 (nothing selected) and a row past the items give nullptr.
const ClaimItem* ClaimView::ItemOn(const QListWidget* itemList) const {
    if (!itemList)
        return nullptr;
    const std::vector<ClaimItem>& items = claim_.Items(KindOf(itemList));
    const int row = itemList->currentRow();
    return row >= 0 && static_cast<std::size_t>(row) < items.size()
               ? &items[static_cast<std::size_t>(row)]
               : nullptr;
}

// Clears the old state first, so each early return below leaves a consistent view: no candidates,
// or the placeholder line, but never those of another item. nullptr is allowed and means no item.
void ClaimView::ShowCandidates(QListWidget* itemList) {
    candidatesOf_ = itemList;
    candidates_.clear();
    candidateList_->clear();
    // Only a note about candidates goes. The confirmation of a saved PDF stays while the user
    // moves between rows.
    if (candidateNote_)
        SetCandidateNote(QString());
    const QString caption = QStringLiteral("候補病名(&K)");
    const ClaimItem* item = ItemOn(itemList);
    // A backed item needs none.
    if (!item || !item->unbacked) {
        candidatesCaption_->setText(caption);
        return;
    }
    // The label has a buddy, so a single & would mark a shortcut key. In the item's name it is
    // doubled to be shown as written: "A&B" is set as "A&&B". The & before K stays single, as it
    // is the shortcut.
    candidatesCaption_->setText(caption + QStringLiteral("　") +
                                FromSjis(item->name).replace('&', QStringLiteral("&&")));
    CheckRules rules;
    try {
        // Ordered for this claim: the disease more of its unbacked items lack first.
        candidates_ = host_.Candidates().Of(claim_).For(
            KindOf(itemList), static_cast<std::size_t>(itemList->currentRow()));
        rules = host_.DataLookups().Rules();
    } catch (const std::exception& e) {
        // The claim stays on show without them.
        candidates_.clear();
        // The message is also given as the tooltip, where it can be read in full if the note line
        // is too small for it.
        const QString failure = FailureBoxText(e);
        SetCandidateNote(QStringLiteral("候補病名を読めませんでした: ") + failure, failure);
        return;
    }
    if (candidates_.empty()) {
        // The line is disabled, and candidates_ stays empty: even if row 0 were current,
        // ChooseCandidate would find 0 >= 0 and return.
        candidateList_->addItem(QStringLiteral("候補なし"));
        candidateList_->item(0)->setFlags(Qt::NoItemFlags);
        return;
    }
    // One line per candidate in the same order, since ChooseCandidate uses the row as the index
    // into candidates_. A candidate without a line in the learning dialog is still listed, with
    // the reason as its tooltip.
    for (const Candidate& c : candidates_) {
        candidateList_->addItem(FromSjis(CandidateWithSource(c)));
        const DialogLineOfDisease at = LearningDialogLineOf(claim_, *item, c.code, rules);
        if (at.line < 0)
            candidateList_->item(candidateList_->count() - 1)
                ->setToolTip(NotOnTheClaim(FromSjis(c.name), at.onClaim));
    }
}

// An empty text clears the note and also the flag, so there is nothing left for ShowCandidates to
// remove.
void ClaimView::SetCandidateNote(const QString& text, const QString& tip) {
    noteLabel_->setText(text);
    noteLabel_->setToolTip(tip);
    candidateNote_ = !text.isEmpty();
}

void ClaimView::ChooseCandidate() {
    RunHandler(host_.Errors(), [&] {
        const int chosen = candidateList_->currentRow();
        const ClaimItem* item = ItemOn(candidatesOf_);
        if (chosen < 0 || static_cast<std::size_t>(chosen) >= candidates_.size() || !item ||
            !learning_)
            return; // "候補なし", or no item
        const Candidate candidate = candidates_[static_cast<std::size_t>(chosen)];
        // Worked out anew with the rules as they are now, not taken from the listing: the rules
        // may have been read some time before the choice.
        const DialogLineOfDisease at =
            LearningDialogLineOf(claim_, *item, candidate.code, host_.DataLookups().Rules());
        if (at.line < 0) {
            SetCandidateNote(NotOnTheClaim(FromSjis(candidate.name), at.onClaim));
            return;
        }
        // Removes an earlier refusal before the dialog opens. Unlike ShowCandidates it doesn't ask
        // whose note it is, so a PDF confirmation goes too.
        SetCandidateNote(QString());
        // The row is valid here because ItemOn has just found an item on it. at.line tells the
        // dialog which disease to start on.
        learning_->Study(StudyItemOf(claim_, KindOf(candidatesOf_), candidatesOf_->currentRow()),
                         claim_, at.line);
    });
}

void ClaimView::ShowNextPatient() {
    RunHandler(host_.Errors(), [&] {
        // The selection is set first, because ShowSelectedPatient takes no argument and works from
        // it.
        host_.SelectPatient(host_.NextShownPatient(host_.SelectedPatient(), 1));
        host_.ShowSelectedPatient();
    });
}

void ClaimView::ShowPriorPatient() {
    RunHandler(host_.Errors(), [&] {
        host_.SelectPatient(host_.NextShownPatient(host_.SelectedPatient(), -1));
        host_.ShowSelectedPatient();
    });
}

// Hands over the item without a disease line, unlike ChooseCandidate, which passes the line of the
// chosen candidate.
void ClaimView::Study(QListWidget* list, ItemKind kind) {
    RunHandler(host_.Errors(), [&] {
        const int k = list->currentRow();
        if (k < 0 || !learning_)
            return; // an empty list: no item to hand over
        learning_->Study(StudyItemOf(claim_, kind, k), claim_);
    });
}

void ClaimView::StudyProcedure() { Study(procedures_, ItemKind::Procedure); }

void ClaimView::StudyDrug() { Study(drugs_, ItemKind::Drug); }

void ClaimView::StudyMaterial() { Study(materials_, ItemKind::Material); }

void ClaimView::ShowReview() {
    RunHandler(host_.Errors(), [&] {
        if (review_)
            review_->ShowReviewed();
    });
}

void ClaimView::ShowAbout() {
    RunHandler(host_.Errors(), [&] {
        if (about_)
            host_.UserDialogs().ShowModal(*about_);
    });
}

void ClaimView::LayoutClient() {
    // Both are negative in a window smaller than designed. With a client of 1133 x 776, dx is 100
    // and dy is 90: 50 for each column, 30 for the top lists, 60 below. With a height of 480, dy
    // is -206 and dyTop 0, so the item lists give up the whole loss and the top lists keep their
    // height. The second share is taken as a remainder, so an odd number loses no pixel.
    const int dx = client_->width() - kClientWidth;
    const int dy = client_->height() - kClientHeight;
    const int dyTop = dy > 0 ? dy / 3 : 0;
    const std::vector<Place> places =
        Stretched(Places(), Stretches(), {dx / 2, dx - dx / 2, dyTop, dy - dyTop});
    PlaceControls(client_, places);
    // The materials never run under the buttons beside them.
    QRect materials = materials_->geometry();
    // 8 is the list's own left edge and 16 the gap before the button. At the designed size that
    // gives 576 - 24 = 552, just the width in Places(). In a narrow client the button moves left
    // by the whole loss but the list shrinks by only half, so this limit takes over.
    materials.setWidth(std::min(materials.width(), PlaceOf(places, "closeButton").x() - 16 - 8));
    materials_->setGeometry(materials);
}

bool ClaimView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        LayoutClient();
    // An item list the keyboard comes to shows its row's candidates; one without a row leaves
    // those on show, so that the keys pass through it on their way to them.
    if (event->type() == QEvent::FocusIn && watched != candidatesOf_)
        for (QListWidget* list : {procedures_, drugs_, materials_})
            if (watched == list && list->currentRow() >= 0)
                ShowCandidates(list);
    // The events are only observed: whether one is consumed is left to the base class, so the
    // lists still get their focus and the client its resize.
    return PlacedWindow::eventFilter(watched, event);
}

void ClaimView::JumpToUnbacked(int step) {
    RunHandler(host_.Errors(), [&] {
        const int k = host_.NextUnbackedPatient(host_.SelectedPatient(), step);
        // A negative index means there is no such patient: the beep answers the key, and the
        // patient on show stays.
        if (k < 0) {
            QApplication::beep();
            return;
        }
        host_.SelectPatient(k);
        host_.ShowSelectedPatient();
    });
}

// Looks the captions up by object name, so these strings must match the names given in the
// constructor; the result of findChild is used unchecked. The candidates are not among the
// sections.
std::vector<PrintSection> ClaimView::Sections() const {
    std::vector<PrintSection> sections;
    const std::pair<const char*, QListWidget*> lists[] = {{"basicInfoCaption", basicInfo_},
                                                          {"diseasesCaption", diseases_},
                                                          {"proceduresCaption", procedures_},
                                                          {"drugsCaption", drugs_},
                                                          {"materialsCaption", materials_}};
    for (const auto& [caption, list] : lists) {
        PrintSection section{client_->findChild<QLabel*>(caption)->text(), {}};
        for (int i = 0; i < list->count(); ++i)
            section.lines << list->item(i)->text();
        sections.push_back(section);
    }
    return sections;
}

QStringList ClaimView::PrintHeader() const {
    QStringList lines;
    for (const std::string& line : PatientPrintHeader(
             host_.ClaimFilePath(), claim_,
             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString()))
        lines << FromSjis(line);
    return lines;
}

void ClaimView::PrintClaim() {
    RunHandler(host_.Errors(), [&] {
        // The dialog sets up this same printer, and nothing is painted unless it is accepted.
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(windowTitle());
        if (host_.UserDialogs().ChoosePrinter(this, printer))
            PaintClaim(printer, windowTitle(), Sections(), PrintHeader());
    });
}

void ClaimView::SavePdf() {
    RunHandler(host_.Errors(), [&] {
        const QString folder = QFileInfo(QString::fromStdString(host_.ClaimFilePath())).path();
        QString path = host_.UserDialogs().ChoosePdfFile(
            this, QDir(folder).filePath(FromSjis(PatientPdfName(claim_))));
        if (path.isEmpty())
            return;
        // "a.PDF" stays as it is, "a" becomes "a.pdf" and "a.txt" becomes "a.txt.pdf".
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        WritePdf(path, windowTitle(), [&](QPagedPaintDevice& device) {
            PaintClaim(device, windowTitle(), Sections(), PrintHeader());
        });
        // Reached only after WritePdf has returned. The note shows just the file name to fit its
        // place, the tooltip the whole path.
        noteLabel_->setText(QStringLiteral("PDF に保存しました: ") + QFileInfo(path).fileName());
        noteLabel_->setToolTip(path);
        // Marks the note as not about candidates, so that ShowCandidates leaves it; the next
        // ShowClaim clears it.
        candidateNote_ = false;
    });
}
