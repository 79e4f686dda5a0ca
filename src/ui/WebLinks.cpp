/*
 * Opens pages of a configured web site in the user's browser. The base address comes from the
 * settings or a default, Open checks it and appends the page, and the opener, a replaceable
 * function, starts an external command with the result. Failures surface in two ways: an unusable
 * base throws at once, while a browser that does not start is reported later through a callback.
 */
#include "WebLinks.h"

#include <QProcess>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

#include "data/ServerSetting.h"

// The empty function means this opener reports nothing when the browser fails.
WebPages::WebPages(QString siteBase)
    : opener(BrowserOpener(QStringLiteral("xdg-open"), {})), siteBase_(std::move(siteBase)) {}

WebPages::Opener WebPages::BrowserOpener(QString command,
                                         std::function<void(const QString& text)> unopened) {
    // Command and callback are captured by value because the opener outlives this call.
    return [command, unopened](const std::string& address) {
        const QString url = QString::fromStdString(address);
        const auto say = [unopened, url] {
            if (unopened)
                unopened(QStringLiteral("ウェブブラウザーを開けませんでした。このコンピューターに"
                                        "ウェブブラウザーがないか、既定のブラウザーが設定されて"
                                        "いないようです。システムの担当者にご相談ください。\n") +
                         url);
        };
        // Not waited for: a browser may keep it running. It goes when it ends; one that is still
        // running when the program ends is left to run.
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        // The process has no parent, so it must delete itself: here after it has ended, or below
        // when it never started.
        QObject::connect(process, &QProcess::finished, process,
                         [process, say](int code, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || code != 0)
                                 say();
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, say](QProcess::ProcessError error) {
                             // Only a failed start is handled here, since finished() is not
                             // emitted for it. A crash raises both signals, and reporting it here
                             // too would show the message twice.
                             if (error != QProcess::FailedToStart)
                                 return;
                             say();
                             process->deleteLater();
                         });
        // The address is passed as one argument with no shell between, so characters such as "&"
        // need no quoting.
        process->start(command, {url});
    };
}

void WebPages::Open(const std::string& page) const {
    if (!IsWebBase(siteBase_))
        throw std::runtime_error(
            "ウェブページのアドレス（SiteBase）が http または https で始まる絶対アドレスではない"
            "ため、開きませんでした: \"" +
            siteBase_.toStdString() + "\"");
    // Joined as plain text, so the base has to end in the slash that separates it from the page.
    opener(siteBase_.toStdString() + page);
}

bool WebPages::IsWebBase(const QString& address) {
    // ASCII only: the address goes to the browser byte for byte.
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    const QUrl url(address, QUrl::StrictMode);
    // The host is tested separately because an address can parse as valid without one.
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
           !url.host().isEmpty();
}

QString WebPages::DefaultSiteBase() { return QStringLiteral("https://www.example.com/sorinel/"); }

QString WebPages::FromSettings() {
    // The settings file has one reader, the one both programs read the server with.
    const std::optional<std::string> base = SettingValue(SettingsFile(), "SiteBase");
    // The default stands in only for a missing entry; a stored value is returned unchecked, and
    // Open tests it later.
    return base ? QString::fromStdString(*base) : DefaultSiteBase();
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
