#pragma once

#include <Ports.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace perennia {

// The hand-back for a program without an event loop (the command-line tool, the tests): calls from other
// threads wait in a queue until the main thread, the one that made this object, drains it while it waits
// for the batch. Called on the main thread itself, the work runs at once.
class QueuedMainThread final : public MainThread
{
public:
    QueuedMainThread();
    QueuedMainThread(const QueuedMainThread &) = delete;
    QueuedMainThread &operator=(const QueuedMainThread &) = delete;

    void RunAndWait(const std::function<void()> &aWork) override;

    // Runs every call queued so far, on the calling thread (the main thread). Returns how many ran. An
    // exception of a call is passed back to the thread that waits for it.
    int Drain();
    // Drains until aDone() is true, sleeping at most aPoll between looks.
    void DrainUntil(const std::function<bool()> &aDone,
                    std::chrono::milliseconds aPoll = std::chrono::milliseconds(10));

private:
    struct Call
    {
        const std::function<void()> *work;
        bool done = false;
        std::exception_ptr error;
    };

    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Call *> calls_;
};

} // namespace perennia
