#pragma once

#include <QPointer>

#include <chrono>

#include "db/ServerWait.h"

class QDialog;

// The windows while the program waits for the learned data's server: they keep painting (what
// the clerk types or clicks meanwhile waits), and after a second a small window says what is
// waited for and offers 「中止」, which gives the wait up at once. Installed by ProgramWindows
// for as long as it lives, unless another is installed already.
class ServerWaitWindow final : public ServerWaitHook {
public:
    ServerWaitWindow();
    ~ServerWaitWindow() override;
    ServerWaitWindow(const ServerWaitWindow&) = delete;
    ServerWaitWindow& operator=(const ServerWaitWindow&) = delete;

    bool Waiting(std::chrono::milliseconds waited) override;
    void Ended() override;

    // How long a wait lasts before the window shows.
    static constexpr std::chrono::milliseconds kShownAfter{1000};

private:
    void Show();

    QPointer<QDialog> dialog_;
    bool givenUp_ = false;
    bool installed_ = false;
};
