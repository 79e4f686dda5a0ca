#pragma once

#include <QMainWindow>

#include <filesystem>
#include <memory>

#include "check/Candidates.h"
#include "check/FilePass.h"
#include "check/Lookups.h"
#include "check/Verdicts.h"
#include "claim/ClaimFile.h"
#include "data/ImportFiles.h"
#include "data/Session.h"
#include "ui/WindowHost.h"

class QLabel;
class QTabWidget;
struct Printout;
class QMimeData;
class QSettings;
class ClickLabel;
class ClaimTab;
class ClaimView;
class ReviewWindow;
class AboutWindow;
class AutoLearningWindow;
class MonthItemsWindow;
struct GroupCount;
class Dialogs;

// The main window: every patient of the claim files it shows, each file in a tab of its own
// (ClaimTab) with its verdicts, list, counts and export. It holds the data files open (one
// session) from start-up to the end of the program; the windows it opens work on the tab on
// show.
class MainWindow : public PlacedWindow<QMainWindow>, public WindowHost {
    Q_OBJECT
public:
    // The start-up: caption, then the data of `place` checked and opened, or the user
    // told in Japanese what to do. A failure is shown and the window still comes up. Every
    // window asks the user through `dialogs`, which outlives them.
    MainWindow(DataPlace place, Dialogs& dialogs, ErrorSink errors = {}, QWidget* parent = nullptr);
    // The end: the data files' upkeep and close.
    ~MainWindow() override;

    // The windows the main window opens.
    void SetWindows(ClaimView* view, ReviewWindow* review, AboutWindow* about,
                    AutoLearningWindow* autoLearning, MonthItemsWindow* monthItems);

    // Handlers.
    void OpenClaimFile(); // 開く, or a click on the path label
    void ShowPatient();   // a double-click or Enter on a patient line: the view
    void ShowReview();
    void ShowMonthItems(); // まとめて学習
    void ShowAutoLearning();
    void ShowAbout();
    // The open command from the point where a file has been chosen (also the FILE argument).
    // A file already in a tab is read again there; another goes into the tab on show while it
    // has no file, else into a new tab, which is then shown. A file that cannot be opened is
    // said, and its new tab goes again.
    void OpenFile(const QString& path);
    // Several files, each as OpenFile does, in turn; one that fails is said and the others
    // open all the same.
    void OpenFiles(const QStringList& paths);
    // Closes the tab at `index`; the last one is emptied instead.
    void CloseTab(int index);
    int TabCount() const;

    // WindowHost.
    int SelectedPatient() const override;
    int PatientLineCount() const override;
    void SelectPatient(int index) override;
    int NextUnbackedPatient(int from, int step) const override;
    int NextShownPatient(int from, int step) const override;
    std::vector<const ClaimFile*> LoadedFiles() const override;
    std::string ClaimFilePath() const override;
    void ShowSelectedPatient() override;
    void LearnedDataChanged() override;
    const DataPlace& Storage() const override { return place_; }
    Lookups& DataLookups() override { return CurrentLookups(); }
    CandidateFinder& Candidates() override;
    Dialogs& UserDialogs() override { return dialogs_; }
    const WindowPlaces& WindowPlacement() const override { return places_; }
    const ErrorSink& Errors() const override { return errors_; }

    // Working through a month: counts, jumps, the remembered folder, drops, the CSV.
    // What the program remembers between runs (the last opened file's folder, where each window
    // was left): its state file beside the user's settings by default, which it never writes;
    // tests give a file of their own.
    void SetSettingsFile(const QString& path) { settingsFile_ = path; }
    // The folder the open dialog starts in: the last opened file's, while it exists.
    QString StartFolder() const;
    // Handlers of "結果の書き出し…" and of the jumps to the next and previous "病名もれ" patient.
    void ExportResult();
    void JumpToNextUnbacked() { JumpToUnbacked(1); }
    void JumpToPriorUnbacked() { JumpToUnbacked(-1); }
    // The claim files among dropped data (the local files named *.UKE), and the first of them
    // or "".
    static QStringList DroppedClaimFiles(const QMimeData* data);
    static QString DroppedClaimFile(const QMimeData* data);

    // Finding a patient in the tab on show: the search field's text typed (the patient found
    // from the selected one on) and Enter in it (the next match, Shift+Enter the previous
    // one); the filter "病名もれのみ", which hides the "○" lines while the counts stay those of
    // the whole file.
    void SearchTyped();
    void SearchAgain(int step);
    // Ctrl+F: the search field of the tab on show, its text chosen for typing over.
    void FocusSearch();
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous tab, round the end.
    void StepTab(int step);
    void SetUnbackedOnly(bool on);

    // The month report ("病名もれ一覧") of the file on show on paper and as PDF.
    void PrintMonthReport();
    void SaveMonthReportPdf();

    // Setting the data up: the imports, and the groups of exemptions, each applied or taken
    // back after a question.
    void ImportMasterFiles();
    void ImportIndicationFile();
    void ExemptBasicFeesOfTheMaster() { ApplyGroup("basic-fees"); }
    void ExemptCommonFeesOfTheMaster() { ApplyGroup("common-fees"); }
    // Every group of ExemptionGroups, after one question.
    void ExemptAllGroups();
    void TakeBackExemptionGroup();
    // Every applied group, after one question; the clerk's own exemptions stay.
    void TakeBackAllExemptionGroups();

protected:
    void ApplyGroup(const std::string& id);
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The tab on show, the tab of a file, a new tab.
    ClaimTab& Tab() const;
    ClaimTab* TabOf(const QString& path) const;
    ClaimTab& AddTab();
    void WireTab(ClaimTab& tab);
    // The open pass as the tab's list shows it.
    void Open(ClaimTab& tab, const QString& path);
    void ShowFile(ClaimTab& tab);
    void ClearFile(ClaimTab& tab);
    // After a file came, changed or went, or the masters changed: the candidates are found anew
    // when next asked for, over the files open then.
    void DropCandidates();
    // What the window says of the tab on show: caption, summary, path, counts, note, menus.
    void ShowTab();
    void SetNote(ClaimTab& tab, const QString& note);
    // A message box under the program's title.
    void ShowNotice(const QString& text);
    // A patient's line as its check left it; its verdict counted. ShowVerdict replaces a line
    // on show; the counts beside the summary follow at the end of a pass (ShowVerdictCounts).
    static QString VerdictText(ClaimTab& tab, int index, const Claim& claim);
    static void ShowVerdict(ClaimTab& tab, int index, const Claim& claim);

    // Set-up (MainWindowSetup.cpp).
    void AddSetupTools(QMenu* dataMenu);
    void StartDataFiles();
    // The server of the learned data as messages name it, never raising.
    QString ServerShownName() const;
    template <class Import> auto WithProgress(Import import);
    void AfterImport(const QString& heading, const std::vector<ImportCounts>& counts);
    void OfferExemptionGroups();
    // Says how many exemptions each group added, and how to take them back.
    void ShowGroupsApplied(const std::vector<GroupCount>& counts);

    // The month's tools (MainWindowMonth.cpp).
    void AddMonthTools(QMenu* fileMenu, QMenu* jumpMenu);
    void JumpToUnbacked(int step);
    void ShowVerdictCounts();
    std::unique_ptr<QSettings> State() const;
    void RememberFolder(const QString& path);
    Printout MonthReportNow();

    void LayoutClient();
    // The lookups, the data opened anew first when the start found the server away: a server
    // that is back is used at the next action, without a restart.
    Lookups& CurrentLookups();

    DataPlace place_;
    Dialogs& dialogs_;
    ErrorSink errors_;
    DataSession session_;
    Lookups lookups_;
    // Over the files of the tabs as they were when it was made; none until asked for.
    std::unique_ptr<CandidateFinder> candidates_;
    bool viewOnDisplay_ = false;

    ClaimView* view_ = nullptr;
    ReviewWindow* review_ = nullptr;
    AboutWindow* about_ = nullptr;
    AutoLearningWindow* autoLearning_ = nullptr;
    MonthItemsWindow* monthItems_ = nullptr;
    QString settingsFile_;
    WindowPlaces places_;

    QWidget* client_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    ClickLabel* pathLabel_ = nullptr;
    QLabel* countLabel_ = nullptr; // the verdict counts beside the summary
    QLabel* noteLabel_ = nullptr;  // a line under the list: a conversion, an export
    QAction* exportAction_ = nullptr;
    QAction* printReportAction_ = nullptr;
    QAction* reportPdfAction_ = nullptr;
};
