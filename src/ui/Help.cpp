/*
 * Shows the program's version and the data folder, and opens the download or home page through
 * WebPages. The constructor builds the window and fills in the version; failures there and in the
 * two button handlers go to the given ErrorSink.
 */
#include "Help.h"

#include <QLabel>
#include <QPushButton>

#include "common/WebAddress.h"
#include "ui/WebLinks.h"

// web and errors are kept as references, so both must outlive the window. dataDir is read only
// here, for the label.
TForm4::TForm4(const WebPages& web, const ErrorSink& errors, const std::filesystem::path& dataDir,
               QWidget* parent)
    : QDialog(parent), web_(web), errors_(errors) {
    setObjectName("Form4");
    setWindowTitle(QStringLiteral("ヘルプ"));
    setFont(TahomaFont(11));
    resize(337, 311);

    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName("LabelVersion");
    LabelVersion->setFont(JapaneseProportionalFont(29));
    LabelVersion->move(48, 8);
    auto* notice = new QLabel(QStringLiteral("病名もれチェック"), this);
    notice->setObjectName("Label2");
    notice->setFont(TahomaFont(24));
    notice->setGeometry(48, 56, 229, 29);
    Button1 = MakeButton(this, "Button1", QStringLiteral("解析エンジンの更新"), {16, 112, 289, 41});
    Button1->setFont(JapaneseProportionalFont(24));
    Button2 = MakeButton(this, "Button2", QStringLiteral("ホームページ"), {16, 168, 289, 41});
    Button2->setFont(JapaneseProportionalFont(24));
    setTabOrder(Button1, Button2);
    auto* where = new QLabel(
        QStringLiteral("データの場所:\n") + QString::fromStdString(dataDir.string()), this);
    where->setObjectName("DataDirLabel");
    where->setFont(JapaneseProportionalFont(13));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setGeometry(16, 224, 305, 72);

    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    // FormCreate needs LabelVersion, so it runs after the widgets exist.
    RunHandler(errors_, [&] { FormCreate(); });
}

void TForm4::FormCreate() {
    LabelVersion->setText(ApplicationCaption());
    // The label was only moved, not sized, so it must be fitted once its text is set.
    LabelVersion->adjustSize();
}

void TForm4::Button1Click() {
    RunHandler(errors_, [&] { web_.Open(kDownloadPage); });
}

void TForm4::Button2Click() {
    RunHandler(errors_, [&] { web_.Open(kHomePage); });
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at each showing, so a window the user has moved is centred again.
    CentreOnScreen(this);
}
