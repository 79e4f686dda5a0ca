#pragma once

#include <QString>

class QWidget;

#include <functional>
#include <string>

// The maker's web pages, which hang off the setting SiteBase. The base is a setting, never a
// constant of the code: read from the user's settings file or given with --site-base.
class WebPages {
public:
    // Hands an address (ASCII, already percent-encoded) to the desktop's browser; does not wait.
    // Tests replace it to read the address instead.
    using Opener = std::function<void(const std::string& address)>;

    explicit WebPages(QString siteBase);

    // The default opener: `command` (the desktop's xdg-open) started with the address, without
    // waiting for it. When it cannot be started, or ends saying it found no way to open the
    // address (no web browser installed), `unopened` hears it in Japanese, the address at the end.
    static Opener BrowserOpener(QString command, std::function<void(const QString& text)> unopened);

    // Opens SiteBase + `page`. A base that is not an absolute http or https address opens
    // nothing and raises std::runtime_error saying so.
    void Open(const std::string& page) const;

    const QString& SiteBase() const { return siteBase_; }
    Opener opener;

    // An absolute http or https address with a host.
    static bool IsWebBase(const QString& address);
    // The placeholder a clinic replaces with the address its supplier gives.
    static QString DefaultSiteBase();
    // Whether the base is still the placeholder: the buttons that open pages are then off, and
    // say where to set it.
    bool Unset() const { return siteBase_ == DefaultSiteBase(); }
    static QString UnsetTip();
    // Turns `button` off with UnsetTip while the base is unset.
    void Guard(QWidget& button) const;
    // SiteBase of the user's settings file (~/.config/sorinel/sorinel.conf), or the placeholder.
    static QString FromSettings();

private:
    QString siteBase_;
};
