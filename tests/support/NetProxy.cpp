/*
 * Runs the relay program as a child process and steers it over two pipes: commands go to its
 * standard input one line at a time, and its answers come back from its standard output. The
 * constructor waits for the line that names the relay's port. After that, each command waits for
 * its own answer line, so the two sides stay in step.
 */
#include "NetProxy.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

NetProxy::NetProxy(int serverPort) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("netproxy: no pipe");
    const std::string to = "127.0.0.1:" + std::to_string(serverPort);
    pid_ = fork();
    if (pid_ == 0) {
        // A test process that dies takes its relay with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execl(SORINEL_NETPROXY, SORINEL_NETPROXY, "--to", to.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end open, a child that died would never give Line() an end
    // of file.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    const std::string first = Line();
    if (first.rfind("port ", 0) != 0)
        throw std::runtime_error("netproxy did not start: " + first);
    port_ = std::stoi(first.substr(5));
}

NetProxy::~NetProxy() {
    close(in_);
    close(out_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string NetProxy::Through(const std::string& address, int serverPort) const {
    std::string out = address;
    const std::string from = ":" + std::to_string(serverPort) + "/";
    // With server port 5432 and relay port 40001, ":5432/" becomes ":40001/". The slash keeps 5432
    // from matching inside 54321; an address without the port makes replace throw
    // std::out_of_range.
    out.replace(out.find(from), from.size(), ":" + std::to_string(port_) + "/");
    return out;
}

void NetProxy::Command(const std::string& command) {
    const std::string line = command + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("netproxy: could not send " + command);
    const std::string answer = Line();
    if (answer != "ok")
        throw std::runtime_error("netproxy: " + command + ": " + answer);
}

std::string NetProxy::Line() {
    std::string line;
    char c = 0;
    // Reading one byte at a time leaves whatever follows the newline in the pipe for the next
    // call. End of file or an error also ends the line, so a dead relay answers "".
    while (read(out_, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}
