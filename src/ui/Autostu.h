#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "learning/AutoLearning.h"
#include "ui/UiSupport.h"

class QLabel;
class QListWidget;
class QPushButton;
class ReceCore;

// What the automatic-learning window needs of the main window: its core (the loading, the
// interpretation, the lookups and the check's connections) and its patient list, which a pass
// empties.
class LearningHost {
public:
    virtual ~LearningHost() = default;
    virtual ReceCore& Core() = 0;
    virtual void EmptyPatientList() = 0;
    virtual const ErrorSink& Errors() const = 0;
};

// The automatic learning: "レセプト読み込み" gathers statistics from a claim file; the drug met
// unbacked most often is proposed with its diseases, the notable ones selected; "登録" stores
// the selected ones as learned links, "次項目" drops the drug, "データリセット" erases it all.
class Tu5 : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate: opens the statistics file of dataDir.
    Tu5(LearningHost& host, const std::filesystem::path& dataDir, QWidget* parent = nullptr);
    ~Tu5() override; // FormDestroy: closes the statistics file

    // Seam: the open dialog's answer ("" when cancelled).
    std::function<QString()> chooseFile;

    // Handlers.
    void FormCreate();
    void FormActivate(); // PrintList, each time the main window shows the window
    void Button1Click(); // レセプト読み込み
    void Button4Click(); // 登録
    void Button2Click(); // 次項目
    void Button5Click(); // データリセット

    AutoLearning* Learning() { return learning_.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AutoLearning& OpenLearning();
    void Show(const Proposal& proposal);

    LearningHost& host_;
    std::filesystem::path dataDir_;
    std::unique_ptr<AutoLearning> learning_;
    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton* Button4;
    QPushButton* Button2;
    QPushButton* Button1;
    QPushButton* Button5;
};
