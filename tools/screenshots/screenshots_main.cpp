// Pictures of the real windows with the demo data, for looking at them:
//
//   sorinel-screenshots DATADIR CLAIMFILE OUTDIR [PATIENT]
//
// Builds the windows as the program does, opens the claim file, shows the view of one patient
// (default: the first with "病名もれ"), the learning dialog for its first unbacked drug (else
// its first item), the review window (with two groups of exemptions, one opened) and the
// about window, and saves main.png, view.png, learning.png, review.png, review-search.png (the
// review searched), about.png and screen.png (the whole screen with the windows where the
// program puts them); then runs the automatic learning over the same claim file and saves
// its window with the proposal as auto-learning.png. Last, a second copy of the claim file opens
// in a tab of its own and the filter "病名もれのみ" is turned on: month.png; the month report of
// the first file goes to month-report.pdf; まとめて学習 over both files: month-items.png. Run it
// under a display (xvfb-run) to see what a user sees.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <iostream>

#include "data/DataFiles.h"
#include "db/FileDatabase.h"
#include "ui/AboutWindow.h"
#include "ui/AutoLearningWindow.h"
#include "ui/ClaimView.h"
#include "ui/Dialogs.h"
#include "ui/LearningDialog.h"
#include "ui/MainWindow.h"
#include "ui/MonthItemsWindow.h"
#include "ui/ProgramWindows.h"
#include "ui/ReviewWindow.h"

namespace {

// The windows side by side instead of one over the other, so that each can be taken; the claim
// file and the report's PDF given; a notice is a failure of the run.
class ScreenshotDialogs : public QtDialogs {
public:
    ScreenshotDialogs(QString claimFile, QString reportPdf, ErrorSink errors)
        : claimFile_(std::move(claimFile)), reportPdf_(std::move(reportPdf)),
          errors_(std::move(errors)) {}
    void ShowModal(QDialog& window) override { window.show(); }
    void ShowNotice(QWidget*, const QString&, const QString& text) override {
        errors_(QStringLiteral("notice"), text);
    }
    QString ChooseClaimFile(QWidget*) override { return claimFile_; }
    QString ChoosePdfFile(QWidget*, const QString&) override { return reportPdf_; }

private:
    QString claimFile_, reportPdf_;
    ErrorSink errors_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::cerr << "usage: sorinel-screenshots DATADIR CLAIMFILE OUTDIR [PATIENT]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[3]);
    int failures = 0;
    const ErrorSink errors = [&](const QString& title, const QString& text) {
        std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
        ++failures;
    };
    ScreenshotDialogs dialogs(QString::fromLocal8Bit(argv[2]), out + "/month-report.pdf", errors);
    ProgramWindows windows(DataPlace{argv[1]}, WebPages::DefaultSiteBase(), errors, &dialogs);
    MainWindow& main = windows.Main();
    ClaimView& view = windows.View();
    // The user's remembered folder stays as it is.
    const QString settings = QDir(out).filePath(QStringLiteral(".screenshots.ini"));
    main.SetSettingsFile(settings);
    main.show();
    main.OpenFile(QString::fromLocal8Bit(argv[2]));

    auto* patients = main.findChild<QListWidget*>("patientList");
    int patient = argc > 4 ? std::atoi(argv[4]) : -1;
    for (int i = 0; patient < 0 && i < patients->count(); ++i)
        if (patients->item(i)->text().endsWith(QStringLiteral("病名もれ")))
            patient = i;
    patients->setCurrentRow(std::max(patient, 0));
    main.ShowPatient();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);

    auto* drugs = view.findChild<QListWidget*>("drugs");
    if (drugs->currentRow() < 0 && drugs->count() > 0)
        drugs->setCurrentRow(0);
    view.StudyDrug();
    // Two groups of exemptions, as the data menu stores them, the first opened.
    {
        FileDatabase learn((std::filesystem::path(argv[1]) / kLearnFileName).string());
        learn.ExecSQL(learned::kGroupTable.CreateInFile());
        const std::pair<const char*, const char*> stored[] = {
            {"再診料", "basic-fees"},
            {"外来管理加算", "basic-fees"},
            {"明細書発行体制等加算", "basic-fees"},
            {"生化学的検査（１）判断料", "common-fees"},
            {"血液学的検査判断料", "common-fees"},
            {"Ｂ－Ｖ", "common-fees"},
            {"処方箋料（リフィル以外・その他）", "common-fees"},
            {"一般名処方加算２（処方箋料）", "common-fees"},
            {"薬剤情報提供料", "common-fees"},
        };
        int code = 900000001;
        for (const auto& [name, group] : stored) {
            const std::string key = std::to_string(code++) + "SI-";
            learn.ExecSQL(learned::kInsertExemption, {SqlParam::Text(key), SqlParam::Text(name)});
            learn.ExecSQL(learned::kInsertGroupRow,
                          {SqlParam::Text(key), SqlParam::Text(name), SqlParam::Text(group)});
        }
    }
    main.ShowReview();
    {
        auto* exemptions = windows.Review().findChild<QListWidget*>("exemptionList");
        for (int r = 0; r < exemptions->count(); ++r)
            if (exemptions->item(r)->text().startsWith(QStringLiteral("▶ 基本診療料"))) {
                exemptions->setCurrentRow(r);
                windows.Review().DeleteChosenExemption(); // on a heading: opens it
                break;
            }
    }
    main.ShowAbout();

    bool saved = true;
    QTimer::singleShot(500, [&] {
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/screen.png");
    });
    QTimer::singleShot(800, [&] {
        const std::pair<QWidget*, const char*> shots[] = {
            {&main, "main.png"},
            {&view, "view.png"},
            {&windows.Learning(), "learning.png"},
            {&windows.Review(), "review.png"},
            {&windows.About(), "about.png"},
        };
        for (const auto& [window, name] : shots)
            saved = window->grab().save(out + "/" + name) && saved;
        windows.Review().findChild<QLineEdit*>("searchField")->setText(QStringLiteral("判断料"));
        saved = windows.Review().grab().save(out + "/review-search.png") && saved;
        AutoLearningWindow& learning = windows.AutoLearning();
        main.ShowAutoLearning();
        learning.ReadClaims();
        QTimer::singleShot(500, [&] {
            saved = learning.grab().save(out + "/auto-learning.png") && saved;
            learning.close();
            windows.About().close();
            windows.Review().close();
            windows.Learning().close();
            view.close();
            // The month report of the first file, then a second file beside it.
            main.SaveMonthReportPdf();
            QTemporaryDir second;
            const QString kokuho = second.filePath(QStringLiteral("KOKUHO.UKE"));
            {
                // The same claims sent to the other payer, as a month's second file is.
                QFile in(QString::fromLocal8Bit(argv[2]));
                QFile copy(kokuho);
                if (in.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
                    copy.write(in.readAll().replace("IR,1,", "IR,2,"));
            }
            main.OpenFile(kokuho);
            main.SetUnbackedOnly(true);
            auto* tabs = main.findChild<QTabWidget*>("fileTabs");
            tabs->setCurrentIndex(0);
            main.SetUnbackedOnly(true);
            QTimer::singleShot(300, [&] {
                saved = main.grab().save(out + "/month.png") && saved;
                main.ShowMonthItems();
                QTimer::singleShot(300, [&] {
                    saved = windows.MonthItems().grab().save(out + "/month-items.png") && saved;
                    windows.MonthItems().close();
                    QFile::remove(settings);
                    QApplication::exit(saved && failures == 0 ? 0 : 1);
                });
            });
        });
    });
    return QApplication::exec();
}
