/*
 * Holds the process-wide settings for waiting on the server: the time limit, the hook and the
 * session name. The limit and the hook are atomics, so threads can read them while another sets
 * them.
 */
#include "ServerWait.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace {

std::atomic<long long> g_timeoutMs{kServerTimeout.count()};
std::atomic<ServerWaitHook*> g_hook{nullptr};

// An unreadable file leaves the name empty, which selects the fallback.
std::string ProgramName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "sorinel" : name;
}

std::string ComputerName() {
    // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts it
    // short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "unknown";
    return name;
}

} // namespace

std::chrono::milliseconds ServerTimeout() { return std::chrono::milliseconds(g_timeoutMs.load()); }

void SetServerTimeout(std::chrono::milliseconds timeout) { g_timeoutMs = timeout.count(); }

std::string ServerTimeoutText() {
    const long long ms = g_timeoutMs.load();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps leading zeros: 2050 ms leaves 50, "1050" becomes "050", then "05",
        // giving "2.05 s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

std::string ServerSessionName() {
    static const std::string name = ProgramName() + "@" + ComputerName();
    return name;
}

void SetServerWaitHook(ServerWaitHook* hook) { g_hook = hook; }

ServerWaitHook* InstalledServerWaitHook() { return g_hook.load(); }
