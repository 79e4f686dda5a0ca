#pragma once

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>

#include "check/ReceCore.h"
#include "check/Verdicts.h"
#include "db/ImportFiles.h"
#include "ui/Autostu.h"
#include "ui/Kobetu.h"
#include "ui/UiSupport.h"

class QListWidget;
class QLabel;
class QMimeData;
class QSettings;
class ClickLabel;
class TBrain;
class TForm4;
class Tu5;

// The main window: every patient of the opened claim file with its verdict. It owns the
// working data and the connections (through ReceCore) from start-up to the end of the program.
class TForm1 : public QMainWindow, public ViewHost, public LearningHost, private OpenPassListener {
    Q_OBJECT
public:
    // Runs the create handler: caption, connections and their indexes in dataDir. A failure is
    // shown and the window still comes up.
    explicit TForm1(std::filesystem::path dataDir, ErrorSink errors = {},
                    QWidget* parent = nullptr);
    // Runs the destroy handler: maintenance and closing of the connections.
    ~TForm1() override;

    // The windows the main window opens: the view, the review, the about window and the
    // automatic learning.
    void SetWindows(TForm2* view, TBrain* brain, TForm4* form4, Tu5* tu5);

    // Seams: what the open dialog answers and how every window is shown modally.
    std::function<QString()> chooseFile;
    std::function<void(QDialog&)> showModal;

    // Handlers.
    void FileOpenClick();
    void FileExitClick();
    void ListBox1DblClick();
    void N3Click();
    void N6Click();
    void PrintHelp();
    // The open command from the point where a file has been chosen (also the FILE argument).
    void OpenFile(const QString& path);

    // The patient selected in the main list, read, checked and shown in the view.
    void PrintF2() override;
    void ResultPrint(int index, int count);

    int SelectedPatient() const override;
    int PatientLineCount() const override;
    void SelectPatient(int index) override;
    const CurrentClaim& Claim() const override { return core_.Claim(); }
    const std::filesystem::path& DataDir() const override { return dataDir_; }
    void ShowModal(QDialog& window) override { showModal(window); }
    const ErrorSink& Errors() const override { return errors_; }
    ReceCore& Core() override { return core_; }
    void EmptyPatientList() override;

    // Working through a month: counts, jumps, the remembered folder, drops, the CSV.
    // Seams: what the save dialog answers (given the suggested path) and how a notice that
    // needs no answer is shown (a message box by default).
    std::function<QString(const QString& suggested)> chooseSaveFile;
    std::function<void(const QString& text)> showNotice;
    // Where the last opened file's folder is remembered between runs: the user's settings by
    // default; tests give a file of their own.
    void SetSettingsFile(const QString& path) { settingsFile_ = path; }
    // The folder the open dialog starts in: the last opened file's, while it exists.
    QString StartFolder() const;
    // Handlers of "結果の書き出し…" and of the jumps to the next and previous "病名もれ" patient.
    void ResultExportClick();
    void NextMissingClick() { JumpToMissing(1); }
    void PriorMissingClick() { JumpToMissing(-1); }
    int NextUnbackedPatient(int from, int step) const override;
    // The claim file among dropped data (the first local file named *.UKE), or "".
    static QString DroppedClaimFile(const QMimeData* data);

    // Setting the data up from the window: the imports and the basic fees. Seams: the file
    // dialogs' answers and the question before the basic fees are exempted.
    std::function<QStringList()> chooseMasterFiles;
    std::function<QString()> chooseIndicationFile;
    std::function<bool(const QString& question)> askYesNo;
    void ImportMastersClick();
    void ImportIndicationsClick();
    void ExemptBasicFeesClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddSetupTools(QMenu* dataMenu);
    // The start-up's database steps, unless files are missing or are no data files: then the
    // user is told what to do, and nothing is opened.
    void OpenDataFiles();
    template <class Import> auto WithProgress(int files, Import import);
    void AfterImport(const QString& heading, const std::vector<ImportCounts>& counts);
    void AddWorkingTools(QWidget* client);
    void LayoutClient();
    void JumpToMissing(int step);
    void ShowVerdictCounts();
    std::unique_ptr<QSettings> Settings() const;
    void RememberFolder(const QString& path);

    void Open(const QString& path);
    // The open pass as the list shows it.
    void FileLoaded() override;
    void PatientStarted(int index) override;
    void PatientChecked(int index, int unbacked) override;

    ReceCore core_;
    std::filesystem::path dataDir_;
    ErrorSink errors_;
    TForm2* view_ = nullptr;
    TBrain* brain_ = nullptr;
    TForm4* form4_ = nullptr;
    Tu5* tu5_ = nullptr;
    bool centred_ = false;
    bool loaded_ = false; // the file of the running open pass is loaded

    QListWidget* ListBox1;
    QLabel* Label2;
    ClickLabel* Label1;

    Verdicts verdicts_;
    QString settingsFile_;
    QString openedPath_;
    QLabel* CountLabel = nullptr; // the verdict counts beside the summary
    QLabel* NoteLabel = nullptr;  // a line under the list: a conversion, an export
    QAction* ResultExport = nullptr;
};
