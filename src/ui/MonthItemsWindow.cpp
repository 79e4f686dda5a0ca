#include "MonthItemsWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

#include "check/Lookups.h"
#include "check/PatientSearch.h"
#include "common/Sjis.h"
#include "paper/Fonts.h"
#include "ui/Dialogs.h"
#include "ui/TeachingQuestions.h"
#include "ui/Widgets.h"

namespace {

constexpr QSize kClientSize(600, 600);
// It opens wider than laid out, so that the candidates after the patients show.
constexpr QSize kOpeningSize(800, 600);

const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"itemsCaption", {16, 8, 320, 18}},   {"searchField", {346, 4, 238, 24}},
        {"itemList", {16, 32, 568, 290}},     {"diseasesCaption", {16, 332, 568, 18}},
        {"diseaseList", {16, 354, 568, 176}}, {"noteLabel", {16, 540, 300, 52}},
        {"undoButton", {328, 544, 121, 44}},  {"closeButton", {463, 544, 121, 44}},
    };
    return places;
}

// The two lists share what the window has more or less than its designed height, the items
// the larger part; both take its width.
const std::vector<Stretch>& Stretches() {
    using enum Share;
    static const std::vector<Stretch> stretches = {
        {"searchField", AllX, None, None, None},    {"itemList", None, None, AllX, Top},
        {"diseasesCaption", None, Top, AllX, None}, {"diseaseList", None, Top, AllX, Bottom},
        {"noteLabel", None, AllY, AllX, None},      {"undoButton", AllX, AllY, None, None},
        {"closeButton", AllX, AllY, None, None},
    };
    return stretches;
}

} // namespace

MonthItemsWindow::MonthItemsWindow(WindowHost& host, QWidget* parent)
    : PlacedWindow(parent), host_(host) {
    setObjectName("monthItemsWindow");
    setWindowTitle(QStringLiteral("まとめて学習"));
    setFont(TahomaFont(11));
    resize(kOpeningSize);
    // Each list still shows some eight lines.
    setMinimumSize(480, 440);

    itemsCaption_ = MakeLabel(this, "itemsCaption", QString(), 16, true);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName("searchField");
    searchField_->setFont(JapaneseFixedFont(13));
    searchField_->setPlaceholderText(QStringLiteral("検索（コード・品名・病名）"));
    searchField_->setClearButtonEnabled(true);
    itemList_ = MakeListBox(this, "itemList", 13);
    CutLinesAtTheEdge(itemList_); // the candidates after the patients may run long
    diseasesCaption_ = MakeLabel(this, "diseasesCaption", QString(), 16);
    diseaseList_ = MakeListBox(this, "diseaseList", 13);
    noteLabel_ = MakeLabel(this, "noteLabel", QString(), 12);
    noteLabel_->setWordWrap(true);
    noteLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    undoButton_ = MakeButton(this, "undoButton", QStringLiteral("元に戻す"));
    undoButton_->setFont(JapaneseFixedFont(16));
    undoButton_->setToolTip(QStringLiteral("最後に登録した学習を取り消します (Ctrl+Z)"));
    undoButton_->setEnabled(false);
    QPushButton* closeButton = MakeButton(this, "closeButton", QStringLiteral("閉じる"));
    closeButton->setFont(JapaneseFixedFont(16));
    PlaceControls(this, Places());
    setTabOrder(searchField_, itemList_);
    setTabOrder(itemList_, diseaseList_);
    setTabOrder(diseaseList_, closeButton);
    setTabOrder(closeButton, undoButton_);

    OnListActivated(
        itemList_, [this] { ChooseItem(); }, EnterKeys());
    OnListActivated(
        diseaseList_, [this] { ChooseDisease(); }, EnterKeys());
    itemList_->installEventFilter(this);    // Delete: 学習不要
    diseaseList_->installEventFilter(this); // Escape: back to the items
    searchField_->installEventFilter(this); // Enter: to the items; Ctrl+Z undoes a store first
    connect(itemList_, &QListWidget::currentRowChanged, this, &MonthItemsWindow::ShowDiseases);
    connect(searchField_, &QLineEdit::textChanged, this, &MonthItemsWindow::Search);
    connect(undoButton_, &QPushButton::clicked, this, &MonthItemsWindow::Undo);
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, &MonthItemsWindow::Undo);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    Manage(host_.WindowPlacement(), WindowPlaces::Origin::Centred);
}

void MonthItemsWindow::ShowTable() {
    // An earlier search would hide rows of a table that has changed since.
    {
        const QSignalBlocker quiet(searchField_);
        searchField_->clear();
    }
    if (undo_.empty())
        noteLabel_->clear();
    Refill();
    itemList_->setFocus(Qt::OtherFocusReason);
    host_.UserDialogs().ShowModal(*this);
}

void MonthItemsWindow::Refill(const std::string& key, int row) {
    const std::vector<const ClaimFile*> files = host_.LoadedFiles();
    std::vector<MonthItem> items;
    if (!files.empty())
        items = GatherMonthItems(files, host_.DataLookups());
    items_ = std::move(items);
    int patients = 0;
    for (const MonthItem& item : items_)
        patients += item.patients;
    itemsCaption_->setText(
        files.empty()
            ? QStringLiteral("レセプトファイルが開かれていません")
            : QStringLiteral("病名のない項目 %1件（のべ %2人）").arg(items_.size()).arg(patients));
    itemsCaption_->adjustSize();
    // The candidates after each line; a failure to read them leaves the table without them.
    std::vector<std::vector<Candidate>> candidates(items_.size());
    QString failure;
    try {
        CandidateFinder& finder = host_.Candidates();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            ClaimItem item;
            item.code = items_[i].code;
            item.name = items_[i].name;
            candidates[i] = finder.For(items_[i].kind, item);
        }
    } catch (const std::exception& e) {
        candidates.assign(items_.size(), {});
        failure = FailureBoxText(e);
    }
    {
        const QSignalBlocker quiet(itemList_);
        itemList_->clear();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            itemList_->addItem(FromSjis(MonthItemLine(items_[i], candidates[i])));
            // The line gives way at the window's edge; the tooltip has them whole.
            QStringList whole;
            for (const Candidate& c : candidates[i])
                whole << FromSjis(CandidateWithSource(c));
            itemList_->item(static_cast<int>(i))->setToolTip(whole.join('\n'));
        }
    }
    ApplySearch();
    int chosen = -1;
    for (std::size_t i = 0; i < items_.size() && !key.empty(); ++i)
        if (items_[i].Key() == key && !itemList_->item(static_cast<int>(i))->isHidden())
            chosen = static_cast<int>(i);
    // Else the row where the taught item stood, which is now the next one; else the first shown.
    for (int r = std::max(row, 0); chosen < 0 && r < itemList_->count(); ++r)
        if (!itemList_->item(r)->isHidden())
            chosen = r;
    for (int r = itemList_->count() - 1; chosen < 0 && r >= 0; --r)
        if (!itemList_->item(r)->isHidden())
            chosen = r;
    itemList_->setCurrentRow(chosen);
    ShowDiseases();
    if (!failure.isEmpty())
        host_.Errors()(ApplicationTitle(), failure);
}

const MonthItem* MonthItemsWindow::ChosenItem() const {
    const int r = itemList_->currentRow();
    return r >= 0 && static_cast<std::size_t>(r) < items_.size() && !itemList_->item(r)->isHidden()
               ? &items_[static_cast<std::size_t>(r)]
               : nullptr;
}

void MonthItemsWindow::ShowDiseases() {
    diseaseList_->clear();
    const MonthItem* item = ChosenItem();
    if (!item) {
        diseasesCaption_->clear();
        diseasesCaption_->setToolTip(QString());
        return;
    }
    diseasesCaption_->setToolTip(FromSjis(StudyCaption(item->kind, item->name)));
    ElideCaption();
    for (const MonthDisease& d : item->diseases) {
        diseaseList_->addItem(FromSjis(MonthDiseaseLine(d)));
        diseaseList_->item(diseaseList_->count() - 1)
            ->setToolTip(QStringLiteral("傷病名コード ") + QString::fromStdString(d.code));
    }
    diseaseList_->addItem(FromSjis(SJIS("学習不要")));
}

void MonthItemsWindow::ChooseItem() {
    if (!ChosenItem())
        return;
    diseaseList_->setFocus(Qt::OtherFocusReason);
    // The most frequent disease is the likeliest; "学習不要" alone is never chosen in advance, and
    // neither is the uncoded disease, which comes last of the diseases.
    const std::vector<MonthDisease>& diseases = ChosenItem()->diseases;
    if (!diseases.empty() && diseases.front().code != kUncodedDisease)
        diseaseList_->setCurrentRow(0);
    else
        diseaseList_->setCurrentIndex(QModelIndex()); // also when the focus comes later
}

void MonthItemsWindow::ChooseDisease() {
    const MonthItem* item = ChosenItem();
    const int line = diseaseList_->currentRow();
    if (item && line >= 0)
        Teach(*item, line);
}

void MonthItemsWindow::ExemptChosenItem() {
    if (const MonthItem* item = ChosenItem())
        Teach(*item, static_cast<int>(item->diseases.size()));
}

void MonthItemsWindow::Teach(const MonthItem& chosen, int line) {
    RunHandler(host_.Errors(), [&] {
        const MonthItem item = chosen; // the table is read again below
        const int row = itemList_->currentRow();
        const QString name = FromSjis(item.name);
        Stored stored;
        stored.key = item.Key();
        if (static_cast<std::size_t>(line) < item.diseases.size()) {
            const MonthDisease& d = item.diseases[static_cast<std::size_t>(line)];
            if (d.code == kUncodedDisease &&
                !host_.UserDialogs().ConfirmUncodedLink(this, UncodedLinkQuestion(name)))
                return;
            Disease disease;
            disease.code = d.code;
            disease.name = d.name;
            stored.choice = TeachLink(host_.Storage(), item.Key(), item.name, disease);
            stored.what =
                QStringLiteral("「%1」を「%2」に結び付けました").arg(name, FromSjis(d.name));
        } else {
            const QString noDisease = QStringLiteral("「%1」のレセプトには傷病名がありません。");
            if (WideExemption(item)) {
                const int patients = PatientsWithItem(host_.LoadedFiles(), item.kind, item.code);
                if (!host_.UserDialogs().ConfirmExemption(
                        this, WideExemptionQuestion(item.diseases.empty() ? noDisease.arg(name)
                                                                          : QString(),
                                                    item.kind, name, patients)))
                    return;
            } else if (item.diseases.empty() &&
                       !host_.UserDialogs().ConfirmExemption(
                           this, noDisease.arg(name) +
                                     QStringLiteral(
                                         "\n\n「学習不要」（病名のいらない項目）として登録すると、"
                                         "これからはどの患者でも病名もれになりません。"
                                         "登録しますか？"))) {
                return;
            }
            stored.choice = TeachExemption(host_.Storage(), item.Key(), item.name);
            stored.what = QStringLiteral("「%1」を学習不要にしました").arg(name);
        }
        undo_.push_back(stored);
        undoButton_->setEnabled(true);
        AfterStore(stored.what + QStringLiteral("（%1人）").arg(item.patients), {}, row);
    });
}

void MonthItemsWindow::AfterStore(const QString& note, const std::string& key, int row) {
    noteLabel_->setText(note);
    // What was stored backs the item on every claim of every open file.
    host_.LearnedDataChanged();
    Refill(key, row);
    itemList_->setFocus(Qt::OtherFocusReason);
}

void MonthItemsWindow::Undo() {
    if (undo_.empty())
        return;
    RunHandler(host_.Errors(), [&] {
        const Stored last = undo_.back();
        const bool takenBack = TakeBack(host_.Storage(), last.choice);
        // A row gone: keys kept from a server must be read afresh.
        if (takenBack)
            host_.DataLookups().ForgetKeptKeys();
        undo_.pop_back();
        undoButton_->setEnabled(!undo_.empty());
        AfterStore(takenBack ? QStringLiteral("取り消しました: ") + last.what
                             : QStringLiteral("取り消すものがありません（学習データの確認で"
                                              "削除済みです）: ") +
                                   last.what,
                   last.key, itemList_->currentRow());
    });
}

void MonthItemsWindow::ApplySearch() {
    const std::string query = SearchForm(Utf8ToSjis(searchField_->text().toStdString()));
    for (int r = 0; r < itemList_->count(); ++r) {
        const MonthItem& item = items_[static_cast<std::size_t>(r)];
        bool shown = HoldsQuery(MonthItemLine(item), query) || HoldsQuery(item.name, query);
        for (std::size_t d = 0; !shown && d < item.diseases.size(); ++d)
            shown = HoldsQuery(item.diseases[d].shown, query);
        itemList_->item(r)->setHidden(!shown);
    }
}

void MonthItemsWindow::Search(const QString&) {
    const MonthItem* before = ChosenItem();
    const std::string key = before ? before->Key() : std::string();
    ApplySearch();
    if (ChosenItem() && ChosenItem()->Key() == key)
        return;
    int first = -1;
    for (int r = 0; first < 0 && r < itemList_->count(); ++r)
        if (!itemList_->item(r)->isHidden())
            first = r;
    itemList_->setCurrentRow(first);
    ShowDiseases();
}

bool MonthItemsWindow::eventFilter(QObject* watched, QEvent* event) {
    // As in the review: the search field would take Ctrl+Z for its own text; a store to undo
    // comes first, so the key does the same wherever the focus is.
    if (watched == searchField_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && !undo_.empty()) {
        if (event->type() == QEvent::KeyPress)
            Undo();
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the search field: on to the items found, as a dialog's Enter must not close it.
        if (watched == searchField_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            itemList_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // 学習不要 is deliberate: the Delete key, never Enter.
        if (watched == itemList_ && key == Qt::Key_Delete) {
            ExemptChosenItem();
            return true;
        }
        // Back from the diseases to the items, the window staying open.
        if (watched == diseaseList_ && key == Qt::Key_Escape) {
            itemList_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return PlacedWindow::eventFilter(watched, event);
}

void MonthItemsWindow::keyPressEvent(QKeyEvent* event) {
    // As in the main window: Escape empties the search before it closes the window.
    if (event->key() == Qt::Key_Escape && !searchField_->text().isEmpty()) {
        searchField_->clear();
        return;
    }
    PlacedWindow::keyPressEvent(event);
}

void MonthItemsWindow::resizeEvent(QResizeEvent* event) {
    PlacedWindow::resizeEvent(event);
    const int dy = height() - kClientSize.height();
    const int items = dy * 3 / 5;
    PlaceControls(this, Stretched(Places(), Stretches(),
                                  {0, width() - kClientSize.width(), items, dy - items}));
    ElideCaption();
}

void MonthItemsWindow::ElideCaption() {
    // A long item name gives way in its middle, so that the words after it stay readable; the
    // whole caption is the tooltip.
    diseasesCaption_->setText(diseasesCaption_->fontMetrics().elidedText(
        diseasesCaption_->toolTip(), Qt::ElideMiddle, diseasesCaption_->width()));
}
