/*
 * Builds a small dialog with a caption, the data folder and two buttons that lead to web pages.
 * The constructor creates and names the controls, places them from one table and connects the
 * buttons. Each handler then opens its page through the WebPages object handed in, inside
 * RunHandler with the window's error sink.
 */
#include "AboutWindow.h"

#include <QLabel>
#include <QPushButton>

#include "common/WebAddress.h"
#include "paper/Fonts.h"
#include "ui/WebLinks.h"
#include "ui/Widgets.h"

namespace {

// Rows are keyed by the object names the constructor sets, so the two must change together. The
// version label has no size here because it takes its own from its text.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"versionLabel", {48, 8, 0, 0}},        {"noticeLabel", {48, 56, 229, 29}},
        {"downloadButton", {16, 112, 289, 41}}, {"homeButton", {16, 168, 289, 41}},
        {"dataDirLabel", {16, 224, 305, 72}},
    };
    return places;
}

} // namespace

// web and errors are kept as references and used on later clicks, so both must outlive the window.
AboutWindow::AboutWindow(const WebPages& web, const ErrorSink& errors, const WindowPlaces& places,
                         const std::filesystem::path& dataDir, QWidget* parent)
    : PlacedWindow(parent), web_(web), errors_(errors) {
    setObjectName("aboutWindow");
    setWindowTitle(QStringLiteral("ヘルプ"));
    setFont(TahomaFont(11));
    resize(337, 311);

    auto* version = new QLabel(ApplicationCaption(), this);
    version->setObjectName("versionLabel");
    version->setFont(JapaneseProportionalFont(29));
    version->adjustSize();
    auto* notice = new QLabel(QStringLiteral("病名もれチェック"), this);
    notice->setObjectName("noticeLabel");
    notice->setFont(TahomaFont(24));
    QPushButton* download =
        MakeButton(this, "downloadButton", QStringLiteral("解析エンジンの更新"));
    QPushButton* home = MakeButton(this, "homeButton", QStringLiteral("ホームページ"));
    for (QPushButton* b : {download, home}) {
        b->setFont(JapaneseProportionalFont(24));
        web_.Guard(*b);
    }
    auto* where = new QLabel(
        QStringLiteral("データの場所:\n") + QString::fromStdString(dataDir.string()), this);
    where->setObjectName("dataDirLabel");
    where->setFont(JapaneseProportionalFont(13));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PlaceControls(this, Places());
    setTabOrder(download, home);

    connect(download, &QPushButton::clicked, this, &AboutWindow::OpenDownloadPage);
    connect(home, &QPushButton::clicked, this, &AboutWindow::OpenHomePage);
    Manage(places, WindowPlaces::Origin::Centred);
}

void AboutWindow::OpenDownloadPage() {
    RunHandler(errors_, [&] { web_.Open(kDownloadPage); });
}

void AboutWindow::OpenHomePage() {
    RunHandler(errors_, [&] { web_.Open(kHomePage); });
}
