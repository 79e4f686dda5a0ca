#pragma once

#include <chrono>
#include <string>

// How long this process waits for the PostgreSQL server, and who may look on while it waits. A
// server that is frozen, or a network that went silent, must never hold a terminal for longer
// than the bound: every wait for the server (connecting, each statement's answer, a commit) gives
// up once nothing came from it for that long.

inline constexpr std::chrono::milliseconds kServerTimeout{30000};

// The bound of this process's waits (kServerTimeout unless the program's setting says otherwise);
// set before the first connection, since each connection takes it when it is made.
std::chrono::milliseconds ServerTimeout();
void SetServerTimeout(std::chrono::milliseconds timeout);

// The bound as messages say it: "30 s", "2.5 s".
std::string ServerTimeoutText();

// How this process's sessions are listed on the server (application_name), so that the
// administrator and a terminal left waiting for a lock can tell which computer holds it: the
// program as the system names the process, "@", the computer's name; "sorinel-cli@reception-2".
std::string ServerSessionName();

// What the desktop program does while it waits for the server: the window keeps painting and,
// after a while, offers to give up. Called on the waiting thread, about every 100 ms of a wait
// that has not ended; a statement started from within it waits without it.
class ServerWaitHook {
public:
    virtual ~ServerWaitHook() = default;
    // `waited` since this wait began; false gives the wait up at once: it fails as cancelled
    // and its connection is dropped.
    virtual bool Waiting(std::chrono::milliseconds waited) = 0;
    // The wait reported to Waiting is over, however it ended.
    virtual void Ended() = 0;
};

// Process-wide; nullptr removes it. The hook must outlive every wait while it is set.
void SetServerWaitHook(ServerWaitHook* hook);
ServerWaitHook* InstalledServerWaitHook();
