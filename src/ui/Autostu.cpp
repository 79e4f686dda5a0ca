/*
 * Runs the learning dialog over a statistics file in the data folder and the host's core.
 * Button1Click reads a claim file, Button4Click registers the selected rows, Button2Click moves on
 * and Button5Click resets; each gets its AutoLearning from OpenLearning and passes the proposal
 * that comes back to Show. FormCreate opens the file early when it exists, and otherwise
 * OpenLearning does so at first use. FormActivate has to be called to fill the window, since
 * showEvent only centres it.
 */
#include "Autostu.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <stdexcept>

#include "check/ReceCore.h"
#include "db/DataFiles.h"

namespace {

const QString kFilter = QStringLiteral("レセプトファイル (*.UKE);;すべてのファイル (*.*)");

// The busy cursor for as long as a pass runs, also when it fails.
class BusyCursor {
public:
    // Override cursors are stacked by Qt, so a second call must not push another: the destructor
    // pops just one.
    void On() {
        if (!on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        on_ = true;
    }
    ~BusyCursor() {
        if (on_)
            QApplication::restoreOverrideCursor();
    }

private:
    bool on_ = false;
};

} // namespace

Tu5::Tu5(LearningHost& host, const std::filesystem::path& dataDir, QWidget* parent)
    : QDialog(parent), host_(host), dataDir_(dataDir) {
    setObjectName("u5");
    setWindowTitle(QStringLiteral("自動学習"));
    setFont(TahomaFont(11));
    resize(516, 470);

    Label1 = new QLabel(QStringLiteral("自動学習"), this);
    Label1->setObjectName("Label1");
    Label1->setFont(JapaneseFixedFont(16));
    Label1->setGeometry(24, 8, 64, 16);
    Label1->adjustSize();
    ListBox1 = MakeListBox(this, "ListBox1", {16, 38, 321, 411}, 16);
    // Several lines can be selected; each click toggles one.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    Button4 = MakeButton(this, "Button4", QStringLiteral("登録"), {352, 38, 150, 41});
    Button2 = MakeButton(this, "Button2", QStringLiteral("次項目"), {352, 96, 150, 41});
    Button1 = MakeButton(this, "Button1", QStringLiteral("レセプト読み込み"), {352, 336, 150, 41});
    Button5 = MakeButton(this, "Button5", QStringLiteral("データリセット"), {352, 408, 150, 41});
    for (QPushButton* b : {Button4, Button2, Button1, Button5})
        b->setFont(JapaneseFixedFont(16));
    setTabOrder(Button1, ListBox1);
    setTabOrder(ListBox1, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button2);

    // Button1Click calls this at the moment a file is needed, so it can be replaced after
    // construction. A cancelled dialog gives an empty string.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), kFilter);
    };
    connect(Button1, &QPushButton::clicked, this, &Tu5::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &Tu5::Button4Click);
    connect(Button2, &QPushButton::clicked, this, &Tu5::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &Tu5::Button5Click);
    RunHandler(host_.Errors(), [&] { FormCreate(); });
}

Tu5::~Tu5() = default;

void Tu5::FormCreate() {
    ListBox1->clear();
    // A missing statistics file is not made empty here: the data folder's set-up makes it
    // whole, and the window opens it when first asked after that.
    if (std::filesystem::exists(dataDir_ / kAutoStudyFileName))
        learning_ = std::make_unique<AutoLearning>(dataDir_);
}

// Throws DataFileUnusable while the file is missing, rather than creating it; learning_ then stays
// null, so a later call looks again.
AutoLearning& Tu5::OpenLearning() {
    if (!learning_) {
        if (!std::filesystem::exists(dataDir_ / kAutoStudyFileName))
            throw DataFileUnusable((dataDir_ / kAutoStudyFileName).string());
        learning_ = std::make_unique<AutoLearning>(dataDir_);
    }
    return *learning_;
}

// selected must have an entry for each of the lines. Each row is added before it is selected, and
// i is its row since the list starts empty.
void Tu5::Show(const Proposal& proposal) {
    Label1->setText(FromSjis(proposal.label));
    Label1->adjustSize();
    ListBox1->clear();
    for (std::size_t i = 0; i < proposal.lines.size(); ++i) {
        ListBox1->addItem(FromSjis(proposal.lines[i]));
        ListBox1->item(static_cast<int>(i))->setSelected(proposal.selected[i]);
    }
}

void Tu5::FormActivate() {
    RunHandler(host_.Errors(), [&] { Show(OpenLearning().PrintList()); });
}

void Tu5::Button1Click() {
    BusyCursor busy;
    RunHandler(host_.Errors(), [&] {
        AutoLearning& learning = OpenLearning();
        const auto started = [&] {
            // The pass blocks the window: the label is painted before the work begins.
            Label1->setText(QStringLiteral("学習中　しばらくお待ちください "));
            Label1->adjustSize();
            Label1->repaint();
            busy.On();
        };
        // Passed to Collect as a callback: it empties the main window's patient list along with
        // this window's own rows.
        const auto loaded = [&] {
            host_.EmptyPatientList();
            ListBox1->clear();
        };
        Show(learning.Collect(
            host_.Core(), [&] { return chooseFile().toStdString(); }, started, loaded));
    });
}

// Builds one flag per row, in row order, before Show clears the list. With the first of two rows
// selected, Register gets true, false.
void Tu5::Button4Click() {
    RunHandler(host_.Errors(), [&] {
        std::vector<bool> selected;
        for (int i = 0; i < ListBox1->count(); ++i)
            selected.push_back(ListBox1->item(i)->isSelected());
        AutoLearning& learning = OpenLearning();
        Show(learning.Register(selected, host_.Core().LearnDb()));
    });
}

void Tu5::Button2Click() {
    RunHandler(host_.Errors(), [&] { Show(OpenLearning().NextItem()); });
}

void Tu5::Button5Click() {
    RunHandler(host_.Errors(), [&] { Show(OpenLearning().Reset()); });
}

// Runs whenever the window is shown, so it is centred again even if it was moved before.
void Tu5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}
