/*
 * Drives a private PostgreSQL server through a shell script, which is given an action and the
 * server's directory. The constructor makes the directory, starts the server and reads the port it
 * was given; addresses are built from that port. The other actions only run the script again on
 * the same directory.
 */
#include "TestServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "db/PgDatabase.h"

TestServer::TestServer() {
    // Under /tmp itself, open to the server's own user: a test's private folder is not.
    std::string pattern = "/tmp/sorinel-pg-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    // mkdtemp creates the directory with mode 0700, which would keep a server running as another
    // user out.
    chmod(pattern.c_str(), 0755);
    dir_ = pattern;
    Script("start");
    // The script leaves the port in this file. If it is missing or unreadable, port_ stays or
    // becomes 0 and the check below throws.
    std::ifstream in(dir_ + "/port");
    in >> port_;
    if (port_ <= 0)
        throw std::runtime_error("the test server in " + dir_ + " gave no port");
}

TestServer::~TestServer() {
    try {
        Script("stop");
    } catch (const std::exception&) {
        // Stopping is the end of the test run; a failure leaves a folder in /tmp.
    }
}

TestServer& TestServer::Shared() {
    // Built on the first call and destroyed at normal process exit, which stops the server.
    static TestServer server;
    return server;
}

void TestServer::Script(const std::string& action) const {
    const std::string cmd = std::string(SORINEL_TEST_SERVER_SCRIPT) + " " + action + " " + dir_;
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("the test server could not " + action + ": " + cmd);
}

std::string TestServer::Address(const std::string& database) const {
    return "postgresql://sorinel@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string TestServer::NewDatabase() {
    // In process 4321 the first name is "t4321_1", the next "t4321_2". The names hold only
    // lower-case letters, digits and an underscore, so the SQL below needs no quoting.
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    PgDatabase admin(Address("postgres"), {});
    admin.ExecServerSQL("CREATE DATABASE " + name);
    admin.Close();
    return Address(name);
}

void TestServer::Halt() { Script("halt"); }

void TestServer::Resume() { Script("resume"); }

void TestServer::Freeze() { Script("freeze"); }

void TestServer::Thaw() { Script("thaw"); }
