#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace perennia {

// A web server on 127.0.0.1 for the screenshot run, so that its downloads never leave the machine: it
// answers every request "404 Not Found", after a delay that can be set while it runs, which keeps a batch
// busy long enough to be drawn. Each connection is served on a thread of its own, never on the main
// thread, which the program's own start-up requests may keep busy.
class LocalWebServer
{
public:
    // Listens on a free port; throws std::runtime_error when no socket can be had.
    LocalWebServer();
    LocalWebServer(const LocalWebServer &) = delete;
    LocalWebServer &operator=(const LocalWebServer &) = delete;
    // Answers the requests waiting at once and ends every thread.
    ~LocalWebServer();

    // "http://127.0.0.1:<port>"
    std::string Address() const;
    void SetDelay(std::chrono::milliseconds aDelay) { delay_ = aDelay; }
    int Requests() const { return requests_; }

private:
    void Listen();
    void Serve(int aConnection);

    int listener_ = -1;
    int wake_ = -1;
    int port_ = 0;
    std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::mutex connectionsLock_;
    std::vector<std::thread> connections_;
    std::thread listening_;
};

} // namespace perennia
