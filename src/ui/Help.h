#pragma once

#include <QDialog>

#include <filesystem>

#include "ui/UiSupport.h"

class QLabel;
class QPushButton;
class WebPages;

// The about window: the version, and the maker's download and home pages.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    // `dataDir`: the data folder in use, which the window shows.
    TForm4(const WebPages& web, const ErrorSink& errors, const std::filesystem::path& dataDir,
           QWidget* parent = nullptr);

    // Handlers.
    void FormCreate();
    void Button1Click(); // 解析エンジンの更新: the download page
    void Button2Click(); // ホームページ: the home page

protected:
    void showEvent(QShowEvent* event) override;

private:
    const WebPages& web_;
    const ErrorSink& errors_;
    QLabel* LabelVersion;
    QPushButton* Button1;
    QPushButton* Button2;
};
