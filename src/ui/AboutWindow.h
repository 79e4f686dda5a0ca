#pragma once

#include <QDialog>

#include <filesystem>

#include "ui/ErrorBoxes.h"
#include "ui/WindowPlaces.h"

class QLabel;
class WebPages;

// The about window: the version, the data folder in use, and the supplier's download and home
// pages.
class AboutWindow : public PlacedWindow<QDialog> {
    Q_OBJECT
public:
    AboutWindow(const WebPages& web, const ErrorSink& errors, const WindowPlaces& places,
                const std::filesystem::path& dataDir, QWidget* parent = nullptr);

    // Handlers.
    void OpenDownloadPage(); // 解析エンジンの更新
    void OpenHomePage();     // ホームページ

private:
    const WebPages& web_;
    const ErrorSink& errors_;
};
