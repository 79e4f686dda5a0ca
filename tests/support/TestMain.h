#pragma once

#include "db/FileDatabase.h"

// The tests hold locks on purpose; every connection they open waits a moment for one, not the
// product's seconds.
inline constexpr int kTestBusyTimeoutMs = 250;
inline void UseTestBusyTimeout() { SetDefaultBusyTimeoutMs(kTestBusyTimeoutMs); }

// Points HOME, the XDG folders and TMPDIR at a fresh folder of this process's own, removed when
// it exits. ctest runs several test programs at once: none may read what another wrote (a
// remembered folder, a settings file) nor the user's own, and the programs a test starts inherit
// the same folders.
void UseFoldersOfItsOwn();

// What every test program's main does first, before its tests run.
inline void SetUpTestProcess() {
    UseFoldersOfItsOwn();
    UseTestBusyTimeout();
}
