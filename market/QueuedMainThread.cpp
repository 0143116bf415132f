/*
 * Runs work from other threads on the owning thread. RunAndWait queues a pointer to a Call on its
 * own stack and blocks until Drain, called on the owner, runs that Call and marks it done.
 */
#include "QueuedMainThread.h"

namespace perennia {

QueuedMainThread::QueuedMainThread()
    : owner_(std::this_thread::get_id())
{}

void QueuedMainThread::RunAndWait(const std::function<void()> &aWork)
{
    // On the owner the work runs directly; queueing it there would wait for a drain that never
    // comes.
    if (std::this_thread::get_id() == owner_) {
        aWork();
        return;
    }
    Call call{&aWork, false, {}};
    std::unique_lock lock(mutex_);
    calls_.push_back(&call);
    queued_.notify_all();
    finished_.wait(lock, [&call] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

int QueuedMainThread::Drain()
{
    int ran = 0;
    for (;;) {
        Call *call = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (calls_.empty())
                return ran;
            call = calls_.front();
            calls_.pop_front();
        }
        std::exception_ptr error;
        // The work runs outside the lock, so other threads can keep queueing meanwhile.
        try {
            (*call->work)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            call->error = error;
            call->done = true;
        }
        // All waiters share finished_, and each one checks only its own done flag.
        finished_.notify_all();
        ++ran;
    }
}

void QueuedMainThread::DrainUntil(const std::function<bool()> &aDone, std::chrono::milliseconds aPoll)
{
    for (;;) {
        Drain();
        if (aDone())
            return;
        std::unique_lock lock(mutex_);
        queued_.wait_for(lock, aPoll, [this] { return !calls_.empty(); });
    }
}

} // namespace perennia
