#pragma once

#include "db/FileDatabase.h"

// The tests hold locks on purpose; every connection they open waits a moment for one, not the
// product's seconds. Each test program calls this before its tests run.
inline constexpr int kTestBusyTimeoutMs = 250;
inline void UseTestBusyTimeout() { SetDefaultBusyTimeoutMs(kTestBusyTimeoutMs); }
