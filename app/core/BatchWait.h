#pragma once

#include <functional>
#include <string>

namespace perennia {

class Interaction;
class Workspace;

// Waits for the running batch the way the system waits everywhere: while BatchRunning is set it shows the
// status text (which may carry ItemsRemaining) and serves the user interface, never blocking it.
// aServe, when given, also runs on every pass (the batch engine's pump for its hand-backs).
void WaitWhileBatchRuns(Workspace &aWorkspace, Interaction &aInteraction,
                        const std::function<std::string()> &aStatusText,
                        const std::function<void()> &aServe = {});

// The close request while a batch runs: asks "Are you sure you want to exit in the middle of processing?";
// No keeps the window open (false). Yes requests the batch to stop and waits for it with
// "Shutting down...(n)" in the progress window.
bool ConfirmCloseDuringBatch(Workspace &aWorkspace, Interaction &aInteraction);

} // namespace perennia
