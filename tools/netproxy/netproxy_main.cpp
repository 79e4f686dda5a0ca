// sorinel-netproxy: a TCP relay between the program and a PostgreSQL server that can behave as a
// clinic's network does on a bad day, for the tests and the benchmarks.
//
//   sorinel-netproxy --to HOST:PORT [--listen PORT] [--delay-ms MS]
//
// Listens on 127.0.0.1 (PORT, or a free port), says "port N" on standard output, and forwards
// every connection to HOST:PORT. Commands come on standard input, one a line, each answered
// "ok" once in force:
//   pass       forward as it comes (the start)
//   silent     answer nothing and forward nothing, either way, and keep every connection open:
//              what is sent is read and thrown away, as a frozen server or a network gone
//              silent would; a connection made meanwhile is taken and kept silent too
//   cut        close every connection at once
//   delay MS   hold what the program sends for MS milliseconds before it goes on: one delay
//              per round trip
// The end of standard input ends the commands, not the relay; SIGTERM or SIGINT ends it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

[[noreturn]] void Die(const std::string& what) {
    std::cerr << "sorinel-netproxy: " << what << ": " << std::strerror(errno) << '\n';
    std::exit(2);
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Bytes the program sent, held until they may go on.
struct Held {
    Clock::time_point due;
    std::string bytes;
};

struct Link {
    int client = -1, server = -1;
    std::deque<Held> toServerHeld; // from the client, not yet due
    std::string toServer, toClient;
    bool silent = false;
};

int Listen(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        Die("socket");
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        Die("bind");
    if (listen(fd, 64) != 0)
        Die("listen");
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    std::cout << "port " << ntohs(a.sin_port) << std::endl;
    NonBlocking(fd);
    return fd;
}

int ConnectTo(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        NonBlocking(fd);
    }
    return fd;
}

void CloseLink(Link& l) {
    if (l.client >= 0)
        close(l.client);
    if (l.server >= 0)
        close(l.server);
    l.client = l.server = -1;
}

// Reads what is there; false at the end of the stream or on a failure.
bool ReadInto(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool WriteFrom(int fd, std::string& from) {
    while (!from.empty()) {
        const ssize_t n = send(fd, from.data(), from.size(), MSG_NOSIGNAL);
        if (n > 0) {
            from.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string host, port;
    int listenPort = 0;
    long delayMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--to" && i + 1 < argc) {
            const std::string to = argv[++i];
            const std::size_t colon = to.rfind(':');
            if (colon == std::string::npos)
                break;
            host = to.substr(0, colon);
            port = to.substr(colon + 1);
        } else if (arg == "--listen" && i + 1 < argc) {
            listenPort = std::atoi(argv[++i]);
        } else if (arg == "--delay-ms" && i + 1 < argc) {
            delayMs = std::atol(argv[++i]);
        } else {
            host.clear();
            break;
        }
    }
    if (host.empty() || port.empty()) {
        std::cerr << "usage: sorinel-netproxy --to HOST:PORT [--listen PORT] [--delay-ms MS]\n"
                     "  then, on standard input: pass | silent | cut | delay MS\n";
        return 2;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::signal(SIGPIPE, SIG_IGN);
    const int listener = Listen(listenPort);
    bool silent = false, commands = true;
    std::string commandText;
    std::list<Link> links;

    while (!g_stop) {
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        fds.push_back({commands ? 0 : -1, POLLIN, 0});
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        for (Link& l : links) {
            // Due bytes join what goes on now.
            while (!l.toServerHeld.empty() && l.toServerHeld.front().due <= now) {
                l.toServer += l.toServerHeld.front().bytes;
                l.toServerHeld.pop_front();
            }
            if (!l.toServerHeld.empty()) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      l.toServerHeld.front().due - now)
                                      .count() +
                                  1;
                timeout = timeout < 0 ? static_cast<int>(wait)
                                      : std::min(timeout, static_cast<int>(wait));
            }
            if (!l.silent) {
                if (!l.toServer.empty() && !WriteFrom(l.server, l.toServer))
                    CloseLink(l);
                if (!l.toClient.empty() && l.client >= 0 && !WriteFrom(l.client, l.toClient))
                    CloseLink(l);
            }
        }
        links.remove_if([](const Link& l) { return l.client < 0; });
        for (Link& l : links) {
            fds.push_back(
                {l.client,
                 static_cast<short>(POLLIN | (!l.silent && !l.toClient.empty() ? POLLOUT : 0)), 0});
            fds.push_back(
                {l.server,
                 static_cast<short>(POLLIN | (!l.silent && !l.toServer.empty() ? POLLOUT : 0)), 0});
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            Die("poll");
        }
        if (fds[1].revents) {
            char buffer[256];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0) {
                commands = false;
            } else {
                commandText.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = commandText.find('\n')) != std::string::npos;) {
                    const std::string command = commandText.substr(0, end);
                    commandText.erase(0, end + 1);
                    if (command == "pass") {
                        silent = false;
                        delayMs = 0;
                    } else if (command == "silent") {
                        silent = true;
                        for (Link& l : links)
                            l.silent = true;
                    } else if (command == "cut") {
                        for (Link& l : links)
                            CloseLink(l);
                    } else if (command.rfind("delay ", 0) == 0) {
                        delayMs = std::atol(command.c_str() + 6);
                    } else {
                        std::cout << "unknown command: " << command << std::endl;
                        continue;
                    }
                    std::cout << "ok" << std::endl;
                }
            }
        }
        std::size_t at = 2;
        for (Link& l : links) {
            const short fromClient = fds[at].revents, fromServer = fds[at + 1].revents;
            at += 2;
            if (l.client < 0)
                continue;
            std::string got;
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const bool open = ReadInto(l.client, got);
                if (!l.silent && !got.empty()) {
                    if (delayMs > 0)
                        l.toServerHeld.push_back(
                            {Clock::now() + std::chrono::milliseconds(delayMs), got});
                    else if (l.toServerHeld.empty())
                        l.toServer += got;
                    else
                        l.toServerHeld.push_back({Clock::now(), got});
                }
                if (!open) {
                    CloseLink(l);
                    continue;
                }
            }
            got.clear();
            if (l.server >= 0 && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const bool open = ReadInto(l.server, got);
                if (!l.silent)
                    l.toClient += got;
                if (!open && !l.silent) {
                    // What the server said last still goes to the program.
                    WriteFrom(l.client, l.toClient);
                    CloseLink(l);
                    continue;
                }
                if (!open) {
                    close(l.server);
                    l.server = -1;
                }
            }
        }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int client = accept(listener, nullptr, nullptr);
                if (client < 0)
                    break;
                NonBlocking(client);
                Link l;
                l.client = client;
                l.silent = silent;
                if (!silent && (l.server = ConnectTo(host, port)) < 0) {
                    close(client);
                    continue;
                }
                links.push_back(std::move(l));
            }
        }
    }
    for (Link& l : links)
        CloseLink(l);
    close(listener);
    return 0;
}
