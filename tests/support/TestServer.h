#pragma once

#include <string>

// A PostgreSQL server of the tests' own (tests/support/test_server.sh): a fresh cluster on a free
// port of 127.0.0.1, superuser "sorinel" without a password, stopped and removed when the object
// goes away. Each test takes a database of its own on it.
class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The server this test process shares between its tests, started when first asked.
    static TestServer& Shared();

    int Port() const { return port_; }
    // postgresql://sorinel@127.0.0.1:<port>/<database>
    std::string Address(const std::string& database) const;
    // A new empty database; answers its address.
    std::string NewDatabase();

    // Stops the server at once (as a crash or a pulled cable would), keeping its files; Resume
    // starts it again on the same port.
    void Halt();
    void Resume();
    // Stops every process of the server where it stands (SIGSTOP), as a server that hangs: it
    // still takes connections and what is sent, and answers nothing. Thaw lets it go on.
    void Freeze();
    void Thaw();

private:
    void Script(const std::string& action) const;

    std::string dir_;
    int port_ = 0;
    int databases_ = 0;
};
