#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/TempDir.h"

// A named pipe in dir, for readers that must refuse it rather than wait for a writer.
inline std::string MakeFifo(const TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name);
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path);
    return path;
}

// Runs f on a thread and answers whether it returned within a few seconds. If it did not, it is
// waiting on the pipe: the pipe's other end is opened and closed so that f returns after all
// and the test fails instead of hanging.
inline bool ReturnsWithoutWaiting(const std::string& fifo, const std::function<void()>& f) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
    }
    done.get();
    return false;
}
