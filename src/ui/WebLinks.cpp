#include "WebLinks.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

WebPages::WebPages(QString siteBase)
    : opener([](const std::string& address) {
          QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
      }),
      siteBase_(std::move(siteBase)) {}

void WebPages::Open(const std::string& page) const {
    if (!IsWebBase(siteBase_))
        throw std::runtime_error(
            "ウェブページのアドレス（SiteBase）が http または https で始まる絶対アドレスではない"
            "ため、開きませんでした: \"" +
            siteBase_.toStdString() + "\"");
    opener(siteBase_.toStdString() + page);
}

bool WebPages::IsWebBase(const QString& address) {
    // ASCII only: the address goes to the browser byte for byte.
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
           !url.host().isEmpty();
}

QString WebPages::DefaultSiteBase() { return QStringLiteral("https://www.example.com/sorinel/"); }

QString WebPages::FromSettings() {
    // ~/.config/sorinel/sorinel.conf
    QSettings settings(QStringLiteral("sorinel"), QStringLiteral("sorinel"));
    return settings.value(QStringLiteral("SiteBase"), DefaultSiteBase()).toString();
}

QString WebPages::UnsetTip() {
    return QStringLiteral("ウェブページのアドレスが設定されていません。"
                          "~/.config/sorinel/sorinel.conf の [General] に "
                          "SiteBase=https://… と書くか、起動時に --site-base で指定してください。");
}

void WebPages::Guard(QWidget& button) const {
    if (!Unset())
        return;
    button.setEnabled(false);
    button.setToolTip(UnsetTip());
}
