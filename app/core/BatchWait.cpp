/*
 * Waits for a batch to end without freezing the interface. WaitWhileBatchRuns polls the
 * workspace's BatchRunning flag. ConfirmCloseDuringBatch asks first, sets CancelRequested and then
 * waits in that same loop until the batch clears the flag.
 */
#include "BatchWait.h"

#include <Ports.h>
#include <Workspace.h>

#include <chrono>
#include <thread>

namespace perennia {

void WaitWhileBatchRuns(Workspace &aWorkspace, Interaction &aInteraction,
                        const std::function<std::string()> &aStatusText, const std::function<void()> &aServe)
{
    // Each pass refreshes the status text, handles interface events, runs aServe if given and
    // sleeps 20 ms.
    while (aWorkspace.BatchRunning) {
        aInteraction.SetProgressText(aStatusText());
        aInteraction.ProcessEvents();
        if (aServe)
            aServe();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ConfirmCloseDuringBatch(Workspace &aWorkspace, Interaction &aInteraction)
{
    if (!aInteraction.AskYesNo("Are you sure you want to exit in the middle of processing?"))
        return false;
    aInteraction.SetBusy(true);
    // Cancelling before the wait is what lets the batch end; the loop below only returns once the
    // batch lowers BatchRunning itself.
    aWorkspace.CancelRequested = true;
    aInteraction.ShowProgress("Shutting down...(" + std::to_string(aWorkspace.ItemsRemaining.load()) + ")");
    // BatchRunning is left to the batch: raising it here after the coordinator has already ended would wait
    // for ever.
    WaitWhileBatchRuns(aWorkspace, aInteraction, [&aWorkspace] {
        return "Shutting down...(" + std::to_string(aWorkspace.ItemsRemaining.load()) + ")";
    });
    aInteraction.SetBusy(false);
    return true;
}

} // namespace perennia
