/*
 * Runs a batch over the rows of a working dataset. PrepareProcess or BeginProcess empties the
 * working datasets and fills cds4Process. Start collects the non-cash tickers and launches a
 * coordinator thread, which starts one worker per symbol, at most kMaxWorkersInFlight at once;
 * each worker runs its mode's steps through RunWorkerSteps. Workers learn what they wrote through
 * the datasets' AfterPost hooks. The coordinator hands caption updates and the final EndProcess to
 * the main thread with RunAndWait. CounterLock guards workersInFlight_ and ItemsRemaining, and
 * workerEnded_ wakes the coordinator each time a worker ends.
 */
#include "BatchEngine.h"

#include <Dataset.h>
#include <GridView.h>
#include <Ports.h>
#include <Schema.h>
#include <Workspace.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace perennia {
namespace {

// Rows a worker posted into cds4Process and dividends it appended to cdsDividendHistory4Process. The
// working datasets' after-post events count them on the thread that posts, so each worker learns what it
// wrote without the steps having to say.
thread_local int tWritesOfThisThread = 0;

void CountWrite(Dataset &)
{
    // Only the calling thread's counter moves; Work resets it before the steps, so after
    // RunWorkerSteps it holds exactly that task's posts to either working dataset.
    ++tWritesOfThisThread;
}

std::string WithoutSpaces(std::string aTicker)
{
    // Removes every space, inner ones included, so "A B" becomes "AB".
    std::erase(aTicker, ' ');
    return aTicker;
}

void RunStep(const WorkerSteps::Step &aStep, const WorkerTask &aTask, BatchWorkingSet &aWorkingSet)
{
    // An empty std::function is skipped, so a mode whose step the wiring left unset returns true
    // without writing anything.
    if (aStep)
        aStep(aTask, aWorkingSet);
}

} // namespace

std::string ProcessingCaption(int aItemsRemaining)
{
    // For 12 remaining items the caption reads "Processing (12)...".
    return "Processing (" + std::to_string(aItemsRemaining) + ")...";
}

bool RunWorkerSteps(const WorkerSteps &aSteps, const WorkerTask &aTask, BatchWorkingSet &aWorkingSet)
{
    try {
        const BatchMode mode = aTask.mode;
        // Mode 3 matches both of the first two tests, so price runs before the latest dividend;
        // modes 4 and 5 run only their own step, and a value outside 1..5 runs nothing yet still
        // returns true.
        if (mode == BatchMode::Prices || mode == BatchMode::PricesAndDividends)
            RunStep(aSteps.price, aTask, aWorkingSet);
        if (mode == BatchMode::Dividends || mode == BatchMode::PricesAndDividends)
            RunStep(aSteps.latestDividend, aTask, aWorkingSet);
        if (mode == BatchMode::History)
            RunStep(aSteps.history, aTask, aWorkingSet);
        if (mode == BatchMode::FinancialInfo)
            RunStep(aSteps.financialInfo, aTask, aWorkingSet);
        return true;
    } catch (...) {
        // A page that cannot be read costs this symbol its update and nothing else.
        return false;
    }
}

std::string GetPortfolioSymbols(Dataset &aPortfolio)
{
    // The leading comma plus one after each ticker puts every ticker between commas, so ",T," can
    // be searched without matching inside ",AT,"; an empty portfolio gives just ",".
    std::string symbols = ",";
    const int ticker = aPortfolio.FieldIndex("ticker");
    for (size_t i = 0; i < aPortfolio.RecordCount(); ++i) {
        const auto *text = std::get_if<TextValue>(&aPortfolio.RecordAt(i)[static_cast<size_t>(ticker)]);
        // A ticker cell holding no text still adds an empty entry, which shows up as ",," in the
        // list.
        symbols += (text != nullptr ? text->Str() : std::string()) + ",";
    }
    return symbols;
}

void WorkingRowLog::NotePrepared(std::string_view aTicker)
{
    // A set, so preparing the same ticker twice keeps one entry.
    prepared_.emplace(aTicker);
}

bool WorkingRowLog::Prepared(std::string_view aTicker) const
{
    return prepared_.contains(aTicker);
}

void WorkingRowLog::NoteSet(std::string_view aTicker, const std::vector<std::string> &aFields)
{
    // An empty change adds no entry for the ticker rather than an empty field set.
    if (aFields.empty())
        return;
    auto row = set_.find(aTicker);
    if (row == set_.end())
        row = set_.emplace(std::string(aTicker), std::set<std::string, std::less<>>{}).first;
    // Fields from several posts of the same row accumulate, and a field posted twice is kept once.
    row->second.insert(aFields.begin(), aFields.end());
}

bool WorkingRowLog::WasSet(std::string_view aTicker, std::string_view aField) const
{
    const auto row = set_.find(aTicker);
    // The transparent std::less<> comparator lets both lookups take a string_view without building
    // a std::string.
    return row != set_.end() && row->second.contains(aField);
}

void WorkingRowLog::Clear()
{
    prepared_.clear();
    // Unlike ForgetSets, this also drops the prepared tickers; it is called when a batch begins,
    // is abandoned or has been merged.
    set_.clear();
}

int BatchReport::Updated() const
{
    // Counts the entries whose worker both finished its steps and posted at least one row, as set
    // by EndProcess from updated_.
    return static_cast<int>(
        std::count_if(symbols.begin(), symbols.end(), [](const Symbol &aSymbol) { return aSymbol.updated; }));
}

std::vector<std::string> BatchReport::Failed() const
{
    std::vector<std::string> failed;
    // Keeps list order; a ticker listed twice can appear twice.
    for (const Symbol &symbol : symbols)
        if (!symbol.updated)
            failed.push_back(symbol.ticker);
    return failed;
}

// One worker thread (TWorkThread) and whether it is over, so the coordinator can join it.
struct BatchEngine::Worker
{
    std::thread thread;
    // Set by the worker as its very last action, so a join in Reap waits at most for the thread's
    // return.
    std::atomic<bool> done{false};
};

// The coordinator (TBackgroundThread): the list it was created with and its Execute and Destroy.
class BatchEngine::Coordinator
{
public:
    struct Entry
    {
        std::string ticker;
        SymbolKind kind;
    };

    Coordinator(BatchEngine &aEngine, BatchJob aJob, std::vector<Entry> aTickers)
        : engine_(aEngine)
        , workspace_(aEngine.workspace_)
        , job_(std::move(aJob))
        , tickers_(std::move(aTickers))
    {}

    // Execute must finish before Destroy: Destroy's merge reads results that only the joined
    // workers have finished writing.
    void Run()
    {
        Execute();
        Destroy();
    }

private:
    void Execute()
    {
        for (size_t i = 0; i < tickers_.size(); ++i) {
            // A cancel skips the remaining entries rather than breaking out, so the loop runs to
            // its end without starting another worker and the wait below still collects those in
            // flight.
            if (workspace_.CancelRequested)
                continue;
            {
                std::unique_lock lock(workspace_.CounterLock);
                // With 15 in flight the 16th symbol sleeps here until a worker's decrement and
                // notify drop the count to 14; the test and the increment share one hold of
                // CounterLock, so two starts cannot take the same free slot.
                engine_.workerEnded_.wait(lock,
                                          [this] { return engine_.workersInFlight_ < kMaxWorkersInFlight; });
                // The close may have come while the coordinator waited for a free slot.
                if (workspace_.CancelRequested)
                    continue;
                // The slot is counted before the thread exists, so the wait for zero below cannot
                // pass while a worker is about to start.
                ++engine_.workersInFlight_;
            }
            // Joins workers that are already over, so workers_ holds only live threads plus at
            // most the ones finished since the last pass.
            Reap();
            WorkerTask task{WithoutSpaces(tickers_[i].ticker),
                            tickers_[i].kind,
                            job_.mode,
                            {},
                            job_.purchaseDate,
                            job_.portfolioSymbols};
            if (task.kind == SymbolKind::Israeli)
                task.securityNumber = SecurityNumberOf(tickers_[i].ticker);
            auto worker = std::make_unique<Worker>();
            Worker *slot = worker.get();
            // The Worker lives on the heap in workers_, so slot stays valid when the vector grows;
            // the lambda owns its own copy of the task.
            worker->thread = std::thread([this, slot, i, task = std::move(task)] { Work(*slot, i, task); });
            workers_.push_back(std::move(worker));
            // Only at multiples of ten (for example 40, 30, 20) does the start loop ask the main
            // thread to redraw; other values wait for the loop below.
            if (workspace_.ItemsRemaining % 10 == 0)
                UpdateProcess();
        }
        // Polls every 100 ms until no worker is in flight, refreshing the caption on each timeout
        // so the count keeps moving while the last workers run.
        for (;;) {
            {
                std::unique_lock lock(workspace_.CounterLock);
                if (engine_.workerEnded_.wait_for(lock, std::chrono::milliseconds(100),
                                                  [this] { return engine_.workersInFlight_ == 0; }))
                    break;
            }
            UpdateProcess();
        }
        UpdateProcess();
        // Each remaining worker has already decremented the count, so these joins wait only for
        // threads that are returning.
        for (auto &worker : workers_)
            worker->thread.join();
        workers_.clear();
    }

    void Destroy()
    {
        tickers_.clear();
        // RunAndWait blocks the coordinator until the merge has run on the main thread; a
        // cancelled batch gets no merge and its working rows stay as they are.
        if (!workspace_.CancelRequested)
            engine_.mainThread_.RunAndWait([this] { engine_.EndProcess(job_); });
        // Cleared only after the merge has returned, so a reader that sees BatchRunning false can
        // read LastReport; RequestCancel relies on this line to end a cancelled batch.
        workspace_.BatchRunning = false;
    }

    // TWorkThread: Execute, then Destroy under CounterLock.
    void Work(Worker &aSlot, size_t aEntry, const WorkerTask &aTask)
    {
        tWritesOfThisThread = 0;
        BatchWorkingSet workingSet{workspace_.cds4Process, workspace_.ProcessLock,
                                   workspace_.cdsDividendHistory4Process, workspace_.HistoryLock};
        const bool ran = RunWorkerSteps(engine_.steps_, aTask, workingSet);
        // Updated means no step threw and at least one post happened: a step that returns without
        // posting gives 0, and so does one that posts and then throws.
        engine_.updated_[aEntry] = ran && tWritesOfThisThread > 0 ? 1 : 0;
        {
            const std::lock_guard lock(workspace_.CounterLock);
            // Both counts drop under one hold of CounterLock, and the notify comes after the lock
            // is released so the woken coordinator can take it at once and recheck both the slot
            // test and the zero test.
            --engine_.workersInFlight_;
            --workspace_.ItemsRemaining;
        }
        engine_.workerEnded_.notify_all();
        aSlot.done = true;
    }

    std::string SecurityNumberOf(const std::string &aTicker)
    {
        // Runs on the coordinator thread and holds CounterLock while scanning the map table; the
        // first row whose google_code equals the ticker wins, and no match or a non-text cell
        // gives an empty number.
        const std::lock_guard lock(workspace_.CounterLock);
        Dataset &map = workspace_.cdsIsraelisMapTable;
        const int googleCode = map.FieldIndex("google_code");
        const int stockCode = map.FieldIndex("stock_code");
        for (size_t i = 0; i < map.RecordCount(); ++i) {
            const Dataset::Record &row = map.RecordAt(i);
            const auto *code = std::get_if<TextValue>(&row[static_cast<size_t>(googleCode)]);
            if (code != nullptr && *code == aTicker) {
                const auto *number = std::get_if<TextValue>(&row[static_cast<size_t>(stockCode)]);
                return number != nullptr ? number->Str() : std::string();
            }
        }
        return {};
    }

    // Workers free themselves in the original; here the coordinator joins those that are over.
    void Reap()
    {
        // Workers still running are kept; finished ones are joined and erased in the same pass.
        std::erase_if(workers_, [](const std::unique_ptr<Worker> &aWorker) {
            if (!aWorker->done)
                return false;
            aWorker->thread.join();
            return true;
        });
    }

    // While closing, the main thread waits for the batch itself and shows its own count, so the
    // coordinator asks nothing of it.
    void UpdateProcess()
    {
        if (workspace_.CancelRequested)
            return;
        // RunAndWait blocks the coordinator until the main thread has set the caption and notified
        // the display.
        engine_.mainThread_.RunAndWait([this] {
            engine_.caption_ = ProcessingCaption(workspace_.ItemsRemaining);
            engine_.Notify(nullptr);
        });
    }

    BatchEngine &engine_;
    Workspace &workspace_;
    BatchJob job_;
    std::vector<Entry> tickers_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

BatchEngine::BatchEngine(Workspace &aWorkspace, MainThread &aMainThread, WorkerSteps aSteps)
    : workspace_(aWorkspace)
    , mainThread_(aMainThread)
    , steps_(std::move(aSteps))
{
    // Whoever posts a working row holds ProcessLock (or is the main thread while no worker runs).
    workspace_.cds4Process.AfterPost = [this](Dataset &aProcess) {
        // Each post counts for the posting thread and adds that post's changed fields under the
        // row's ticker, so the log holds the union of fields set across all posts of that ticker.
        CountWrite(aProcess);
        rowLog_.NoteSet(aProcess.AsString("ticker"), aProcess.FieldsSetInLastChange());
    };
    // Dividend rows only count; the merge needs no per-field log for them.
    workspace_.cdsDividendHistory4Process.AfterPost = CountWrite;
}

BatchEngine::~BatchEngine()
{
    if (coordinatorAlive_) {
        // The cancel lets the coordinator skip the remaining symbols and the merge; the pump
        // serves any RunAndWait hand-back it is already blocked in, and the 5 ms sleep keeps the
        // loop from spinning.
        RequestCancel();
        while (coordinatorAlive_) {
            if (pump_)
                pump_();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    JoinCoordinator();
    // Unhooked last, after the coordinator is over, so the datasets no longer call into this
    // engine once it is gone.
    workspace_.cds4Process.AfterPost = nullptr;
    workspace_.cdsDividendHistory4Process.AfterPost = nullptr;
}

void BatchEngine::JoinCoordinator()
{
    // Only a coordinator that is over is joined: one still running may be waiting for this thread.
    if (coordinator_.joinable() && !coordinatorAlive_)
        coordinator_.join();
}

void BatchEngine::Notify(const BatchJob *aFinished)
{
    // The display is told only when a handler is set; aFinished is non-null only for a merged
    // batch.
    if (displayChanged_)
        displayChanged_(aFinished);
}

bool BatchEngine::BeginProcess(Interaction &aInteraction)
{
    if (processing_) {
        aInteraction.ShowMessage(kWaitForCurrentProcess);
        return false;
    }
    // started_ false marks a batch begun but not yet started, the state AbandonProcess acts on and
    // in which PortfolioSwitchingAllowed stays true.
    processing_ = true;
    started_ = false;
    caption_ = kProcessingCaption;
    Notify(nullptr);
    workspace_.cdsDividendHistory4Process.EmptyDataset();
    workspace_.cds4Process.EmptyDataset();
    // Clears the prepared tickers and field sets of any earlier batch before new working rows are
    // noted.
    rowLog_.Clear();
    return true;
}

void BatchEngine::AbandonProcess()
{
    // Does nothing once Start has run or when no batch was begun, so it can be called after a
    // failure at any point.
    if (!processing_ || started_)
        return;
    Dataset &process = workspace_.cds4Process;
    // An unposted Append or Edit is cancelled first, so the row in progress is dropped with the
    // rest when the dataset is emptied.
    if (process.State() != DatasetState::Browse)
        process.Cancel();
    process.EmptyDataset();
    workspace_.cdsDividendHistory4Process.EmptyDataset();
    rowLog_.Clear();
    processing_ = false;
    Notify(nullptr);
}

Dataset *BatchEngine::PrepareProcess(bool aForScreener, const GridView &aShown, Interaction &aInteraction)
{
    if (!BeginProcess(aInteraction))
        return nullptr;

    Dataset &process = workspace_.cds4Process;
    Dataset &target = aForScreener ? workspace_.cdsScreener : workspace_.cds;

    // Field places of the target that the working copy also has, the first field (ID) excepted.
    std::vector<std::pair<size_t, std::string>> shared;
    // Index 0 is skipped. With target fields ID, ticker, price, notes and working fields ticker,
    // price, the pairs are (1, ticker) and (2, price).
    for (size_t i = 1; i < target.Fields().size(); ++i) {
        const std::string &name = target.Fields()[i].name;
        if (process.FieldIndex(name) >= 0)
            shared.emplace_back(i, name);
    }
    const int industry = target.FieldIndex("industry");
    try {
        for (const size_t place : aShown.ShownRows(target)) {
            const Dataset::Record &row = target.RecordAt(place);
            // Only cds drops its "Cash" rows; every shown screener row is copied.
            if (!aForScreener && industry >= 0) {
                const auto *text = std::get_if<TextValue>(&row[static_cast<size_t>(industry)]);
                if (text != nullptr && *text == "Cash")
                    continue;
            }
            process.Append();
            for (const auto &[field, name] : shared)
                process.Set(name, row[field]);
            process.Post();
            // Read after Post, so the ticker noted is the one just stored in the working row.
            rowLog_.NotePrepared(process.AsString("ticker"));
        }
    } catch (...) {
        // Any failure while copying hides the entry and empties the half-built working rows before
        // the exception continues to the caller.
        AbandonProcess();
        throw;
    }
    return &target;
}

void BatchEngine::Start(BatchMode aMode, Date aPurchaseDate, Dataset &aTarget, std::string aPortfolioSymbols)
{
    // A finished coordinator is joined here; one still running stays joinable, and the test below
    // refuses a second batch then.
    JoinCoordinator();
    if (coordinator_.joinable())
        throw std::logic_error("A batch was started while another one runs");
    workersInFlight_ = 0;
    processing_ = true;
    started_ = true;

    std::vector<Coordinator::Entry> tickers;
    Dataset &process = workspace_.cds4Process;
    const size_t ticker = static_cast<size_t>(process.FieldIndex("ticker"));
    const size_t stockType = static_cast<size_t>(process.FieldIndex("stock_type"));
    for (size_t i = 0; i < process.RecordCount(); ++i) {
        const Dataset::Record &row = process.RecordAt(i);
        // stock_type is read as a number: CASH rows are skipped, ISRAELI and ETF map to their
        // kinds, and any other value is Regular.
        const auto type = static_cast<int64_t>(NumberOf(row[stockType]));
        if (type == CASH)
            continue;
        const SymbolKind kind = type == ISRAELI ? SymbolKind::Israeli
                                : type == ETF   ? SymbolKind::Fund
                                                : SymbolKind::Regular;
        const auto *text = std::get_if<TextValue>(&row[ticker]);
        tickers.push_back({text != nullptr ? text->Str() : std::string(), kind});
    }
    if (steps_.prepare)
        steps_.prepare();
    // Only what the workers set counts, not the copies the working rows were made with.
    rowLog_.ForgetSets();
    report_ = BatchReport{};
    for (const auto &entry : tickers)
        report_.symbols.push_back({entry.ticker, false});
    // One slot per list entry, indexed by the entry's position, so each worker writes only its own
    // slot.
    updated_.assign(tickers.size(), 0);
    workspace_.ItemsRemaining = static_cast<int>(tickers.size());
    workspace_.BatchRunning = true;
    caption_ = ProcessingCaption(workspace_.ItemsRemaining);
    Notify(nullptr);

    BatchJob job{aMode, aPurchaseDate, &aTarget, std::move(aPortfolioSymbols), &rowLog_};
    // Set before the thread starts, so CoordinatorRunning is true as soon as Start returns; the
    // thread clears it only after Run, which includes Destroy's merge.
    coordinatorAlive_ = true;
    auto coordinator = std::make_shared<Coordinator>(*this, std::move(job), std::move(tickers));
    coordinator_ = std::thread([this, coordinator] {
        coordinator->Run();
        coordinatorAlive_ = false;
    });
}

void BatchEngine::RequestCancel()
{
    workspace_.CancelRequested = true;
    // Marks the report at once, even when no batch is running.
    report_.cancelled = true;
    // While the coordinator lives, BatchRunning stays true; Destroy clears it when the coordinator
    // is over.
    if (coordinatorAlive_)
        workspace_.BatchRunning = true;
}

void BatchEngine::EndProcess(const BatchJob &aJob)
{
    for (size_t i = 0; i < report_.symbols.size(); ++i)
        report_.symbols[i].updated = updated_[i] != 0;
    caption_ = kProcessingCaption;
    Notify(nullptr);
    std::string error;
    try {
        // Without a merge handler, merged is still set and dividendsAdded stays 0.
        if (merge_)
            report_.dividendsAdded = merge_(aJob);
        report_.merged = true;
    } catch (const std::exception &failure) {
        error = failure.what();
    } catch (...) {
        error = "The batch's results could not be merged";
    }
    // The working state is cleared whether or not the merge threw, so the next batch can begin.
    workspace_.cds4Process.EmptyDataset();
    workspace_.cdsDividendHistory4Process.EmptyDataset();
    rowLog_.Clear();
    processing_ = false;
    started_ = false;
    Notify(report_.merged ? &aJob : nullptr);
    if (!error.empty() && errorHandler_)
        errorHandler_(error);
}

} // namespace perennia
