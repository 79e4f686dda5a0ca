#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>

#include "learning/AutoLearning.h"
#include "ui/WindowHost.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// The automatic learning: "レセプト読み込み" gathers statistics from a claim file of its own
// (the main window keeps its file, its list and its export as they are); the drug met unbacked
// most often is proposed with its diseases not yet learned, the notable ones selected, each with
// the patients and months its score rests on; "登録" stores the selected ones as learned links
// (with none selected it says so and keeps the proposal), "次項目" drops the drug,
// "データリセット" erases it all.
// What a pass gathers (医薬品, 診療行為, 特定機材) is chosen beside its button and remembered in
// the program's state file; drugs alone until the clerk chooses otherwise.
class AutoLearningWindow : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    // Opens the statistics of `place` (its file when it is there, or its server).
    AutoLearningWindow(WindowHost& host, const DataPlace& place, QWidget* parent = nullptr);
    ~AutoLearningWindow() override;

    // Shown from the main window's menu: the kinds as last chosen, the proposal as the
    // statistics stand, shown modally,
    // and afterwards, when a pass or a registration stored links, the host told.
    void ShowLearning();

    // Handlers. The pass reads the claim file the user chooses, and counts a month read before
    // again only when the user says so ("いいえ" by default).
    void Refresh();        // the proposal as the statistics stand
    void ReadClaims();     // レセプト読み込み
    void RegisterChosen(); // 登録
    void NextItem();       // 次項目
    void ResetData();      // データリセット

    AutoLearning* Learning() { return learning_.get(); }
    // What the boxes choose: the kinds the next pass gathers.
    LearnKinds ChosenKinds() const;

private:
    AutoLearning& OpenLearning();
    void Show(const Proposal& proposal);
    // The boxes as the state file remembers them (drugs alone when it says nothing).
    void RecallKinds();
    // A box was clicked: remembered, and the pass is offered only with a kind chosen.
    void KindsChanged();

    WindowHost& host_;
    DataPlace place_;
    std::unique_ptr<AutoLearning> learning_;
    bool learnedChanged_ = false; // since the window was shown
    QLabel* stateLabel_;
    QListWidget* proposalList_;
    QPushButton* readClaims_;
    QCheckBox* kindBoxes_[3]; // by ItemKind: 診療行為, 医薬品, 特定機材
};
