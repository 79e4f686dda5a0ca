#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

#include "learning/AutoLearning.h"
#include "ui/WindowHost.h"

class QLabel;
class QListWidget;

// The automatic learning: "レセプト読み込み" gathers statistics from a claim file of its own
// (the main window keeps its file, its list and its export as they are); the drug met unbacked
// most often is proposed with its diseases, the notable ones selected; "登録" stores the
// selected ones as learned links, "次項目" drops the drug, "データリセット" erases it all.
class AutoLearningWindow : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    // Opens the statistics file of dataDir when it is there.
    AutoLearningWindow(WindowHost& host, const DataPlace& place, QWidget* parent = nullptr);
    ~AutoLearningWindow() override;

    // Seams: the open dialog's answer ("" when cancelled), and the answer to whether a month
    // read before is to be counted once more (a question whose default is "いいえ").
    std::function<QString()> chooseFile;
    std::function<bool(const QString& question)> askYesNo;

    // Shown from the main window's menu: the proposal as the statistics stand, shown modally,
    // and afterwards, when a pass or a registration stored links, the host told.
    void ShowLearning();

    // Handlers.
    void Refresh();        // the proposal as the statistics stand
    void ReadClaims();     // レセプト読み込み
    void RegisterChosen(); // 登録
    void NextItem();       // 次項目
    void ResetData();      // データリセット

    AutoLearning* Learning() { return learning_.get(); }

private:
    AutoLearning& OpenLearning();
    void Show(const Proposal& proposal);

    WindowHost& host_;
    DataPlace place_;
    std::unique_ptr<AutoLearning> learning_;
    bool learnedChanged_ = false; // since the window was shown
    QLabel* stateLabel_;
    QListWidget* proposalList_;
};
