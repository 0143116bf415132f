#pragma once

#include "BatchWork.h"

#include <Value.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace perennia {

class Dataset;
class GridView;
class Interaction;
class MainThread;
class Workspace;

// At most this many workers are in flight, which also bounds the connections a batch opens at once.
inline constexpr int kMaxWorkersInFlight = 15;

inline constexpr std::string_view kProcessingCaption = "Processing...";
inline constexpr std::string_view kWaitForCurrentProcess = "Wait for the current process to end";

// "Processing (N)...": the caption of the batch entry while workers run.
std::string ProcessingCaption(int aItemsRemaining);

// What a worker does for its symbol, one function per step. The wiring fills them; an empty step does
// nothing. A step fetches without holding a lock and writes into the working set under its locks.
struct WorkerSteps
{
    using Step = std::function<void(const WorkerTask &, BatchWorkingSet &)>;
    Step price;          // modes 1 and 3
    Step latestDividend; // modes 2 and 3
    Step history;        // mode 4
    Step financialInfo;  // mode 5
    // Runs on the main thread when a batch starts, before its first worker: where readers take what they
    // need of the stored data (workers must not read the datasets the main thread keeps changing).
    std::function<void()> prepare;
};

// Runs the steps of aTask's mode in order: price, then latest dividend; or the history; or the financial
// info. A step that throws ends the task for this symbol (what it wrote before stays); returns false then.
bool RunWorkerSteps(const WorkerSteps &aSteps, const WorkerTask &aTask, BatchWorkingSet &aWorkingSet);

// The portfolio symbol list: "," followed by every ticker of aPortfolio in its order, each followed by a
// comma (",KO,PG,T,"). The cursor and the display are left as they were.
std::string GetPortfolioSymbols(Dataset &aPortfolio);

// What the merge must know of the working rows besides their values: which of them were copied from the
// target when the batch was prepared (a symbol that is then missing from the target was deleted meanwhile,
// not added by the batch) and which fields the workers set in each (the only ones the merge may write
// back, so that an edit made meanwhile to a field the worker left alone stays).
class WorkingRowLog
{
public:
    void NotePrepared(std::string_view aTicker);
    bool Prepared(std::string_view aTicker) const;
    void NoteSet(std::string_view aTicker, const std::vector<std::string> &aFields);
    bool WasSet(std::string_view aTicker, std::string_view aField) const;
    // Forgets the fields noted so far: those of the rows the batch was prepared with.
    void ForgetSets() { set_.clear(); }
    void Clear();

private:
    std::set<std::string, std::less<>> prepared_;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> set_;
};

// What a finished batch hands to the merge on the main thread.
struct BatchJob
{
    BatchMode mode = BatchMode::Prices;
    Date purchaseDate{};
    Dataset *target = nullptr; // cds or cdsScreener
    std::string portfolioSymbols;
    // The engine's log of the working rows; none means no row came from the target and no worker set a field.
    const WorkingRowLog *rows = nullptr;
};

// How each symbol of the last batch went: updated when its worker wrote its row or found a dividend;
// failed when a step threw or the sources gave nothing.
struct BatchReport
{
    struct Symbol
    {
        std::string ticker;
        bool updated = false;
    };
    std::vector<Symbol> symbols; // in list order
    int dividendsAdded = 0;      // rows the merge added to the dividend history
    bool cancelled = false;
    bool merged = false;

    int Updated() const;
    std::vector<std::string> Failed() const;
};

// The batch engine of one workspace: prepares a batch from the rows a list shows, runs a coordinator
// thread that starts one worker per symbol (at most kMaxWorkersInFlight at a time), and hands the working
// copies to the merge on the main thread through aMainThread. Only one batch runs at a time. Everything but
// the threads' own work happens on the main thread.
class BatchEngine
{
public:
    BatchEngine(Workspace &aWorkspace, MainThread &aMainThread, WorkerSteps aSteps);
    BatchEngine(const BatchEngine &) = delete;
    BatchEngine &operator=(const BatchEngine &) = delete;
    // Cancels a running batch and waits for it, serving the main thread's hand-backs with the pump.
    ~BatchEngine();

    // The merge (EndProcess) of a batch that was not cancelled; returns the dividends it added.
    void SetMerge(std::function<int(const BatchJob &)> aMerge) { merge_ = std::move(aMerge); }
    // Runs on the main thread after every change of what the batch entry shows (visible, caption, whether
    // the other portfolios may be chosen) and when a merged batch is over (then with that batch's job).
    void SetDisplayChanged(std::function<void(const BatchJob *aFinished)> aChanged)
    {
        displayChanged_ = std::move(aChanged);
    }
    // An error that escapes the merge on the main thread goes here; without a handler it is dropped after
    // the batch state is cleaned up.
    void SetErrorHandler(std::function<void(const std::string &)> aHandler)
    {
        errorHandler_ = std::move(aHandler);
    }
    // What the destructor runs on the main thread while it waits for a cancelled batch (process events).
    void SetPump(std::function<void()> aPump) { pump_ = std::move(aPump); }
    // Serves the main thread's hand-backs once with the pump: for a wait whose own event processing may not.
    void Pump() const
    {
        if (pump_)
            pump_();
    }
    // Replaces the worker steps; only while no batch runs.
    void SetSteps(WorkerSteps aSteps) { steps_ = std::move(aSteps); }

    // The "Processing..." entry: visible from PrepareProcess to the end of the merge. It is the test of
    // whether a batch is running.
    bool Processing() const { return processing_; }
    const std::string &Caption() const { return caption_; }
    // False while a batch runs: only the current portfolio's entry stays enabled.
    bool PortfolioSwitchingAllowed() const { return !processing_ || !started_; }

    // PrepareProcess: with a batch already running shows kWaitForCurrentProcess and returns null.
    // Otherwise shows the entry, empties both working datasets and copies into cds4Process every row that
    // aShown shows of the target (cdsScreener for the screener, else cds without its "Cash" rows), every
    // field but the first whose name cds4Process has. Returns the target.
    Dataset *PrepareProcess(bool aForScreener, const GridView &aShown, Interaction &aInteraction);
    // The first two steps of PrepareProcess, for the commands that make the working rows themselves (the
    // symbol-list import, the history re-download): with a batch already running shows
    // kWaitForCurrentProcess and returns false; otherwise shows the entry and empties both working datasets.
    bool BeginProcess(Interaction &aInteraction);
    // Hides the entry of a batch that was begun but will not start: its working rows could not be made.
    void AbandonProcess();

    // The coordinator's Create: takes the symbols of cds4Process that are not cash, sets ItemsRemaining
    // and BatchRunning, and starts the coordinator thread at once. Call after PrepareProcess.
    void Start(BatchMode aMode, Date aPurchaseDate, Dataset &aTarget, std::string aPortfolioSymbols);

    // The close path: no further worker is started and the results are discarded; the workers in flight
    // finish their symbol. BatchRunning clears when the coordinator is over.
    void RequestCancel();
    // True from Start until the coordinator thread is over.
    bool CoordinatorRunning() const { return coordinatorAlive_; }

    int WorkersInFlight() const { return workersInFlight_; }
    // The outcome of the last batch that ended; read it on the main thread once BatchRunning is clear.
    const BatchReport &LastReport() const { return report_; }

private:
    struct Worker;
    class Coordinator;

    void Notify(const BatchJob *aFinished);
    void EndProcess(const BatchJob &aJob);
    void JoinCoordinator();

    Workspace &workspace_;
    MainThread &mainThread_;
    WorkerSteps steps_;
    std::function<int(const BatchJob &)> merge_;
    std::function<void(const BatchJob *)> displayChanged_;
    std::function<void(const std::string &)> errorHandler_;
    std::function<void()> pump_;

    bool processing_ = false;
    bool started_ = false;
    std::string caption_;

    std::atomic<int> workersInFlight_{0};
    std::condition_variable workerEnded_;
    std::atomic<bool> coordinatorAlive_{false};
    std::thread coordinator_;
    BatchReport report_;
    std::vector<unsigned char> updated_; // per list entry, written by its worker only
    // Written on the main thread while no worker runs, and by the workers under ProcessLock.
    WorkingRowLog rowLog_;
};

} // namespace perennia
