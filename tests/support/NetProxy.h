#pragma once

#include <sys/types.h>

#include <string>

// tools/netproxy between a test and a server of its own (TestServer): the link a terminal has
// to the server, which the test can make go silent, cut or slow down. The relay ends with the
// object, or with the test process.
class NetProxy {
public:
    // Forwards 127.0.0.1:Port() to 127.0.0.1:`serverPort`.
    explicit NetProxy(int serverPort);
    ~NetProxy();
    NetProxy(const NetProxy&) = delete;
    NetProxy& operator=(const NetProxy&) = delete;

    int Port() const { return port_; }
    // `address` (a TestServer's) with the relay's port instead of the server's.
    std::string Through(const std::string& address, int serverPort) const;

    // Nothing goes either way any more, and every connection stays open.
    void Silent() { Command("silent"); }
    // Connections made from now on are forwarded again, without delay; those that went silent
    // stay so.
    void Pass() { Command("pass"); }
    // Every connection closed at once.
    void Cut() { Command("cut"); }
    // What the program sends waits `ms` before it goes on.
    void Delay(int ms) { Command("delay " + std::to_string(ms)); }

private:
    void Command(const std::string& command);
    std::string Line();

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int port_ = 0;
};
