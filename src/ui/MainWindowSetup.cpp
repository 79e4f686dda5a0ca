// The main window's data set-up: the start-up's checks of the data folder, the imports of the
// masters and indications with their progress, and the basic fees.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>

#include "data/DataFiles.h"
#include "data/DataSetup.h"
#include "data/IndicationImport.h"
#include "data/LocalLearnedData.h"
#include "data/MasterImport.h"
#include "data/ServerSetting.h"
#include "db/PgDatabase.h"
#include "learning/ExemptionGroups.h"
#include "learning/Review.h"
#include "paper/Fonts.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace {

// An import's progress in a dialog that moves while the import works: the events are let
// through between rows, a few times a second, so that it paints; the user's input is not, so
// nothing else starts meanwhile.
class ImportProgressDialog : public ImportProgress {
public:
    // The range 0 to 0 shows a busy bar until Rows knows a total, and the null button text leaves
    // out the cancel button, so an import runs to its end or to an exception.
    explicit ImportProgressDialog(QWidget* parent)
        : dialog_(QStringLiteral("取り込んでいます…"), QString(), 0, 0, parent) {
        dialog_.setObjectName("importProgress");
        dialog_.setWindowTitle(QStringLiteral("取り込み"));
        dialog_.setWindowModality(Qt::WindowModal);
        // By default QProgressDialog waits four seconds before it appears, and a short import
        // would show nothing.
        dialog_.setMinimumDuration(0);
        dialog_.setValue(0);
        // Has to come before the first Pump, which restarts the timer: restarting a QElapsedTimer
        // that was never started is undefined.
        shown_.start();
        Pump();
    }

    void Reading(const std::filesystem::path& file, int index, int files) override {
        // index counts from 0, so the first of four files reads 1/4. The name is filled in last
        // because arg() replaces the lowest marker left: a "%1" inside a name put in earlier would
        // be taken for a marker.
        Say(QStringLiteral("ファイルを読んでいます（%1/%2）: %3")
                .arg(index + 1)
                .arg(files)
                .arg(Name(file)));
    }
    void Writing(const std::filesystem::path& file, int index, int files) override {
        Say(QStringLiteral("取り込んでいます（%1/%2）: %3")
                .arg(index + 1)
                .arg(files)
                .arg(Name(file)));
    }
    void Rows(std::size_t done, std::size_t total) override {
        // The total can differ from one file to the next, so the range follows it; setting it only
        // on a change spares the bar needless work on the many calls in between.
        if (dialog_.maximum() != static_cast<int>(total))
            dialog_.setMaximum(static_cast<int>(total));
        // The last row passes even inside the interval, so the bar reaches its end. With 10000
        // rows, a call 20 ms after the last paint returns at once for row 9000 but is shown for
        // row 10000.
        if (shown_.elapsed() < kPaintEveryMs && done < total)
            return;
        dialog_.setValue(static_cast<int>(done));
        Pump();
    }

private:
    // Row updates are at least 50 ms apart, apart from the last one: at most about 20 a second,
    // however fast the rows come.
    static constexpr qint64 kPaintEveryMs = 50;
    static QString Name(const std::filesystem::path& file) {
        return QString::fromStdString(file.filename().string());
    }
    void Say(const QString& text) {
        dialog_.setLabelText(text);
        Pump();
    }
    // Runs the event loop from inside the import. Keys and clicks stay queued until later, but
    // timers and queued calls do run here, so their handlers can meet a half-done import. The
    // timer restarts after the events, so the time spent painting does not count towards the next
    // interval.
    void Pump() {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        shown_.restart();
    }

    QProgressDialog dialog_;
    // Time since the last Pump. A new label restarts it too, so Rows calls just after one may be
    // skipped.
    QElapsedTimer shown_;
};

} // namespace

void MainWindow::AddSetupTools(QMenu* dataMenu) {
    dataMenu->addSeparator();
    QAction* masters =
        AddItem(dataMenu, "importMastersAction", QStringLiteral("マスターの取り込み…"));
    QAction* indications =
        AddItem(dataMenu, "importIndicationsAction", QStringLiteral("効能効果の取り込み…"));
    QAction* basics =
        AddItem(dataMenu, "exemptBasicFeesAction", QStringLiteral("基本診療料を学習不要にする…"));
    connect(masters, &QAction::triggered, this, &MainWindow::ImportMasterFiles);
    connect(indications, &QAction::triggered, this, &MainWindow::ImportIndicationFile);
    QAction* commons = AddItem(dataMenu, "exemptCommonFeesAction",
                               QStringLiteral("病名不要の算定料を学習不要にする…"));
    QAction* injections = AddItem(dataMenu, "exemptInjectionFeesAction",
                                  QStringLiteral("注射の手技料を学習不要にする…"));
    QAction* imaging = AddItem(dataMenu, "exemptImagingFeesAction",
                               QStringLiteral("画像の診断・管理料を学習不要にする…"));
    QAction* inclusive = AddItem(dataMenu, "exemptInclusiveFeesAction",
                                 QStringLiteral("包括診療料を学習不要にする…"));
    QAction* all = AddItem(dataMenu, "exemptAllGroupsAction",
                           QStringLiteral("すべての学習不要グループを登録する…"));
    QAction* takeBack =
        AddItem(dataMenu, "takeBackGroupAction", QStringLiteral("学習不要グループの取り消し…"));
    QAction* takeBackAll = AddItem(dataMenu, "takeBackAllGroupsAction",
                                   QStringLiteral("すべての学習不要グループの取り消し…"));
    connect(takeBackAll, &QAction::triggered, this, &MainWindow::TakeBackAllExemptionGroups);
    connect(basics, &QAction::triggered, this, &MainWindow::ExemptBasicFeesOfTheMaster);
    connect(commons, &QAction::triggered, this, &MainWindow::ExemptCommonFeesOfTheMaster);
    // The ids have to match those GroupContent tests for, as ApplyGroup builds its question from
    // that text.
    connect(injections, &QAction::triggered, this, [this] { ApplyGroup("injection-fees"); });
    connect(imaging, &QAction::triggered, this, [this] { ApplyGroup("imaging-fees"); });
    connect(inclusive, &QAction::triggered, this, [this] { ApplyGroup("inclusive-fees"); });
    connect(all, &QAction::triggered, this, &MainWindow::ExemptAllGroups);
    connect(takeBack, &QAction::triggered, this, &MainWindow::TakeBackExemptionGroup);
    // Put together once from place_, which therefore has to be set before this runs. The learning
    // data is named only when it lies on a server, apart from the data folder.
    QString whereText =
        QStringLiteral("データの場所: ") + QString::fromStdString(place_.dir.string());
    if (place_.OnServer())
        whereText += QStringLiteral("　学習データ: ") + ServerShownName();
    auto* where = new QLabel(whereText, statusBar());
    where->setObjectName("dataDirLabel");
    // A widget added this way can be covered by a temporary status message and comes back after
    // it.
    statusBar()->addWidget(where);
}

QString MainWindow::ServerShownName() const {
    // An address that cannot be read is said by the start-up's error box; the status line only
    // says that the server is not known.
    try {
        // Called only for its exception: a bad address ends in the catch, and ServerDisplayName is
        // reached only with one that passed. Other exceptions go on to the caller.
        RequireServerAddress(place_.server, "the settings");
    } catch (const ServerSettingError&) {
        return QStringLiteral("（サーバーの設定が正しくありません）");
    }
    return QString::fromStdString(ServerDisplayName(place_.server));
}

// Inspects first and opens only when nothing stands in the way. Missing files are told before
// unusable ones, so with both the user hears of the missing ones first. It can run more than once:
// AfterImport calls it again as long as the session has not started.
void MainWindow::StartDataFiles() {
    FolderProblems problems =
        InspectDataFolder(place_.dir, FolderFiles(place_, DataSession::AllFiles()));
    // The statistics of the automatic learning are made below when they are all that is missing.
    std::erase(problems.missing, std::string(kAutoStudyFileName));
    const QString where = QString::fromStdString(place_.dir.string());
    QString notice;
    if (!problems.missing.empty()) {
        notice = QStringLiteral(
                     "データファイルがまだありません（データの場所: %1）。\n\n"
                     "メニュー「データ」の「マスターの取り込み…」で、公式のマスターファイル"
                     "（医薬品 y_….csv、診療行為 s_….csv、傷病名 b_….txt、特定器材 t_….csv）を"
                     "取り込んでください。学習データなどのファイルもそのとき作られます。"
                     "続けて「効能効果の取り込み…」で医薬品の効能効果を取り込めます。\n\n"
                     "初診料や処方箋料など病名のいらない算定料は、「学習不要」にするまで"
                     "「病名もれ」になります。診療行為マスターを取り込むと、グループでまとめて"
                     "学習不要にするかをお尋ねします（あとからでも「すべての学習不要グループを"
                     "登録する…」でできます）。")
                     .arg(where);
    } else if (!problems.unusable.empty()) {
        // One file with inUse false is enough for the heading about foreign files, even if others
        // are merely in use; the lines below give the problem of each file.
        const bool foreign = std::any_of(problems.unusable.begin(), problems.unusable.end(),
                                         [](const DataFileProblem& p) { return !p.inUse; });
        notice = foreign
                     ? QStringLiteral("データの場所（%1）に、このプログラムのデータファイルで"
                                      "ないものがあります。そのままでは使えません:")
                           .arg(where)
                     : QStringLiteral("データの場所（%1）のファイルを開けませんでした:").arg(where);
        for (const DataFileProblem& p : problems.unusable)
            notice += "\n" + DataFileProblemText(place_.dir, p);
    }
    if (notice.isEmpty()) {
        // Reached only with no unusable file and nothing missing but perhaps the statistics. On
        // the other paths session_ stays unstarted, which is what the session_.Started() tests in
        // the methods below look at.
        InitDataDir(place_.dir);
        session_.Start();
        // The files can all be there and still hold no masters, which the check for missing files
        // does not tell; the session has to be started before it can be asked.
        if (session_.MastersEmpty())
            notice = QStringLiteral(
                         "コードマスターにデータがありません（データの場所: %1）。\n\n"
                         "このままでは、項目の名前が「診療行為エラー」などとコードで表示されます。"
                         "メニュー「データ」の「マスターの取り込み…」で、公式のマスターファイル"
                         "（医薬品 y_….csv、診療行為 s_….csv、傷病名 b_….txt、特定器材 t_….csv）を"
                         "取り込んでください。")
                         .arg(where);
        // What this terminal taught before the clinic moved to the server stays in its folder,
        // unused: said once, so that it is moved rather than thought lost.
        if (const auto local = UntoldLocalLearnedData(place_)) {
            // Both messages can apply at one start; a blank line joins them into a single box.
            if (!notice.isEmpty())
                notice += QStringLiteral("\n\n");
            notice += QStringLiteral("この端末のデータの場所（%1）の data.dll には、学習済み項目 "
                                     "%2 件と学習不要項目 %3 件がありますが、学習データのサーバー"
                                     "「%4」を使っている間は使われません。サーバーに移すには、"
                                     "システムの担当者に「sorinel-cli server upload」を頼んで"
                                     "ください。（この案内は一度だけ表示します）")
                          .arg(where)
                          .arg(local->links)
                          .arg(local->exemptions)
                          .arg(ServerShownName());
            // Without this mark the message would return at the next start.
            RememberLocalDataTold(place_);
        }
    }
    // Said once the window is up. Before a problem nothing is opened, so nothing is created
    // empty or written into a foreign file.
    if (!notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice] { ShowNotice(notice); });
}

// The return type is deduced, so this definition has to stand above its callers. The dialog lives
// just as long as the import: it closes on return and also when the import throws, so it is gone
// before a result or an error is shown.
template <class Import> auto MainWindow::WithProgress(Import import) {
    ImportProgressDialog progress(this);
    return import(progress);
}

// The common end of both imports, with one line of counts per entry. The data is brought up to
// date before the notice, so the window behind it already shows the new state.
void MainWindow::AfterImport(const QString& heading, const std::vector<ImportCounts>& counts) {
    QString text = heading;
    for (const ImportCounts& n : counts)
        text += "\n" + JapaneseCounts(n);
    // A folder set up just now: the start-up's steps run again. Otherwise the names and the
    // indications changed, and so may the verdicts of the file on show; the candidates read
    // them anew.
    DropCandidates();
    // Not started means that the checks of the data folder had stopped the start-up.
    // StartDataFiles checks again; if something is still missing it posts its own notice and the
    // session stays unstarted.
    if (!session_.Started())
        StartDataFiles();
    else
        LearnedDataChanged();
    ShowNotice(text);
}

void MainWindow::ImportMasterFiles() {
    RunHandler(errors_, [&] {
        const QStringList chosen = dialogs_.ChooseMasterFiles(this);
        // An empty choice is a cancelled dialog, and nothing has been touched yet.
        if (chosen.isEmpty())
            return;
        std::vector<std::filesystem::path> files;
        for (const QString& f : chosen)
            files.emplace_back(f.toStdString());
        const auto counts = WithProgress([&](ImportProgress& progress) {
            return ImportMasters(place_.dir, files, MasterFileMode::Detect, progress);
        });
        AfterImport(QStringLiteral("マスターを取り込みました。"), counts);
        // The groups pick their items from the table sinryoukoui, so importing only medicines, for
        // example, asks nothing. It follows AfterImport, so the session has had its chance to
        // start before groups are applied.
        if (std::any_of(counts.begin(), counts.end(),
                        [](const ImportCounts& n) { return n.table == "sinryoukoui"; }))
            OfferExemptionGroups();
    });
}

void MainWindow::ImportIndicationFile() {
    RunHandler(errors_, [&] {
        const QString chosen = dialogs_.ChooseIndicationFile(this);
        if (chosen.isEmpty())
            return;
        const ImportCounts counts = WithProgress([&](ImportProgress& progress) {
            return ImportIndications(place_.dir, chosen.toStdString(), progress);
        });
        // The single result is wrapped in a list so that both imports share AfterImport. No groups
        // are offered here, as this import does not bring in the table they draw on.
        AfterImport(QStringLiteral("効能効果を取り込みました。"), {counts});
    });
}

namespace {

// What a group holds, in words the clerk knows.
QString GroupContent(const std::string& id) {
    if (id == "basic-fees")
        return QStringLiteral("基本診療料（区分 A: 初診料、再診料など）");
    if (id == "common-fees")
        return QStringLiteral("病名不要の算定料（検体検査判断料、血液採取、処方料、処方箋料、"
                              "調剤料、調剤技術基本料、薬剤情報提供料）");
    if (id == "injection-fees")
        return QStringLiteral("注射の手技料（皮内・皮下・筋肉内注射、静脈内注射、点滴注射、"
                              "中心静脈注射など。注射した薬剤は引き続き確認します）");
    if (id == "imaging-fees")
        return QStringLiteral("画像の診断・管理料（写真診断、コンピューター断層診断、核医学診断、"
                              "電子画像管理加算、画像診断管理加算など。撮影は引き続き確認します）");
    // Reached with "inclusive-fees", but also with an id that no test above knows: a new group
    // needs its own test, or the user would be asked about the wrong fees.
    return QStringLiteral("包括診療料（小児科外来診療料、小児かかりつけ診療料）");
}

} // namespace

// A clinic that sets up from nothing would find nearly every patient "病名もれ" for 初診料 and
// the like, and not know that the groups are there.
void MainWindow::OfferExemptionGroups() {
    // Has no RunHandler of its own; an exception goes to the one in ImportMasterFiles. With no
    // group left to offer, the user is not asked at all.
    const std::vector<ExemptionGroup> groups = ExemptionGroupsToOffer(place_);
    if (groups.empty())
        return;
    QString list;
    for (const ExemptionGroup& g : groups)
        list += QStringLiteral("\n・") + GroupContent(g.id);
    if (!dialogs_.AskToApplyGroups(
            this,
            QStringLiteral("病名不要の算定料をグループで学習不要にしますか？\n\n"
                           "初診料や処方箋料など病名のいらない算定料は、「学習不要」にするまで"
                           "「病名もれ」になります。「はい」で、診療行為マスターの次の項目を"
                           "「学習不要」として登録します（登録済みのものはそのままです）。") +
                list))
        return;
    std::vector<GroupCount> counts;
    // Applies just the groups offered and listed in the question, whereas ExemptAllGroups goes
    // through the whole set.
    for (const ExemptionGroup& g : groups)
        counts.push_back({g.id, ApplyExemptionGroup(place_, g.id)});
    ShowGroupsApplied(counts);
}

// Tells the result for several groups: 12 and 30 items give a total of 42 and one line for each
// group.
void MainWindow::ShowGroupsApplied(const std::vector<GroupCount>& counts) {
    QString done;
    int total = 0;
    for (const GroupCount& c : counts) {
        done += QStringLiteral("\n%1 %2 件")
                    .arg(QString::fromStdString(ExemptionGroupName(c.id)))
                    .arg(c.exemptions);
        total += c.exemptions;
    }
    // Without a started session there are no verdicts to bring up to date, and the change is
    // already stored.
    if (session_.Started())
        LearnedDataChanged();
    ShowNotice(
        QStringLiteral("合わせて %1 件を「学習不要」として登録しました。まとめて取り消すには、"
                       "「学習不要グループの取り消し…」を選んでください。")
            .arg(total) +
        done);
}

void MainWindow::ExemptAllGroups() {
    RunHandler(errors_, [&] {
        QString list;
        // Lists every group, including those applied before, unlike the offer after an import.
        for (const ExemptionGroup& g : ExemptionGroups())
            list += QStringLiteral("\n・") + GroupContent(g.id);
        if (!dialogs_.AskYesNo(
                this,
                QStringLiteral("診療行為マスターの次の項目をすべて「学習不要」として登録します。"
                               "登録済みのものはそのままです。よろしいですか？") +
                    list))
            return;
        ShowGroupsApplied(ApplyAllExemptionGroups(place_));
    });
}

// Asks, stores, refreshes and then reports, for one group. Answering no leaves the data as it was,
// and an exception from storing skips both the refresh and the notice.
void MainWindow::ApplyGroup(const std::string& id) {
    RunHandler(errors_, [&] {
        const QString name = QString::fromStdString(ExemptionGroupName(id));
        const QString what = QStringLiteral("診療行為マスターの") + GroupContent(id);
        if (!dialogs_.AskYesNo(
                this, what + QStringLiteral("をすべて「学習不要」として登録します。登録済みのものは"
                                            "そのままです。よろしいですか？")))
            return;
        const int added = ApplyExemptionGroup(place_, id);
        if (session_.Started())
            LearnedDataChanged();
        ShowNotice(QStringLiteral("%1 %2 件を「学習不要」として登録しました。まとめて取り消すには、"
                                  "「学習不要グループの取り消し…」を選んでください。")
                       .arg(name)
                       .arg(added));
    });
}

void MainWindow::TakeBackAllExemptionGroups() {
    RunHandler(errors_, [&] {
        // Tested before the question, so nobody has to confirm a removal that would remove
        // nothing.
        if (AppliedExemptionGroups(place_).empty()) {
            ShowNotice(QStringLiteral("まとめて登録した学習不要項目はありません。"));
            return;
        }
        if (!dialogs_.AskYesNo(
                this,
                QStringLiteral("まとめて登録した「学習不要」をすべてのグループについて削除します。"
                               "ご自分で登録した学習不要項目はそのままです。よろしいですか？")))
            return;
        int removed = 0;
        for (const GroupCount& c : RemoveAllExemptionGroups(place_))
            removed += c.exemptions;
        // Comes before LearnedDataChanged, so that the new check does not meet keys kept from
        // before the removal. It is done even when the session has not started.
        lookups_.ForgetKeptKeys();
        if (session_.Started())
            LearnedDataChanged();
        ShowNotice(QStringLiteral("%1 件の「学習不要」を削除しました。").arg(removed));
    });
}

void MainWindow::TakeBackExemptionGroup() {
    RunHandler(errors_, [&] {
        // headings and ids are filled side by side, so a position in one is valid in the other.
        // The dialog gives back only the heading: choosing the second one gives chosen = 1 and so
        // ids[1].
        QStringList headings;
        std::vector<std::string> ids;
        for (const AppliedGroup& g : AppliedExemptionGroups(place_)) {
            headings << FromSjis(
                ExemptionPartHeading(g.id, static_cast<std::size_t>(g.exemptions)));
            ids.push_back(g.id);
        }
        if (ids.empty()) {
            ShowNotice(QStringLiteral("まとめて登録した学習不要項目はありません。"));
            return;
        }
        // indexOf gives -1 for a text that is not in the list, such as the empty one, and that
        // counts as cancelled. It finds the first match, so the headings have to differ from each
        // other.
        const qsizetype chosen = headings.indexOf(dialogs_.ChooseGroup(this, headings));
        if (chosen < 0)
            return;
        if (!dialogs_.AskYesNo(
                this, headings[chosen] +
                          QStringLiteral("の「学習不要」をまとめて削除します。ご自分で登録した"
                                         "学習不要項目はそのままです。よろしいですか？")))
            return;
        // The cast cannot wrap, since a negative position has returned above.
        const int removed = RemoveExemptionGroup(place_, ids[static_cast<std::size_t>(chosen)]);
        lookups_.ForgetKeptKeys();
        if (session_.Started())
            LearnedDataChanged();
        ShowNotice(QStringLiteral("%1 件の「学習不要」を削除しました。").arg(removed));
    });
}
