#pragma once

#include <DataFiles.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace perennia {

class BatchEngine;
class Clock;
class ErrorReporter;
class ExchangeRates;
class HoldingCalculator;
class HttpClientFactory;
class Interaction;
class StartupWindow;
class Workspace;

// The core objects the sequence works with besides the window: the holding calculations, attached to cds by
// their owner before the sequence runs, and the web from which the exchange rates are brought up to date.
struct StartupServices
{
    HoldingCalculator &calculator;
    const HttpClientFactory &web;
    // The engine of the automatic price and dividend batches; none runs without one.
    BatchEngine *batch = nullptr;
    // Called once the exchange-rate object exists, before any batch: the batch steps convert with it.
    std::function<void(ExchangeRates &)> ratesReady;
};

// The message shown when the data folder cannot be created; the application then ends.
extern const char *const kDataFolderCreateFailed;

// The page code a start page choice ("Start application with") opens: positions 0-9 name pages, 10 "Last
// page I was" takes the stored StartApplicationWith.
int StartPageCode(int aStartWith, int aStartApplicationWith);

// The main window's creation: opens the data folder, chooses the current portfolio, loads every dataset,
// upgrades and updates the portfolios and shows the start page, with each step's text in the progress
// window. An error skips the remaining steps and goes to the error reporter; the window still opens.
class StartupSequence
{
public:
    enum class Outcome { ShowWindow, EndApplication };

    StartupSequence(Workspace &aWorkspace, Interaction &aInteraction, const Clock &aClock,
                    StartupWindow &aWindow, ErrorReporter &aReporter, StartupServices aServices,
                    std::string aProgramFileName);
    StartupSequence(const StartupSequence &) = delete;
    StartupSequence &operator=(const StartupSequence &) = delete;
    ~StartupSequence();

    // For tests: how the one-second wait for a file in use is made.
    void SetSleeper(Sleeper aSleep) { sleep_ = std::move(aSleep); }

    Outcome Run();

    // The error that ended the sequence early, if one did.
    const std::optional<std::string> &Error() const { return error_; }
    // Whether the system's TLS library answered at start.
    bool TlsAvailable() const { return tlsAvailable_; }
    // The exchange-rate object made once the global settings were open, for the window to keep; null when
    // the sequence ended before.
    std::unique_ptr<ExchangeRates> TakeExchangeRates();

private:
    bool CreateDataFolder();
    bool RunSteps();
    void Status(const std::string &aText);
    void ListPortfolios();
    bool ChooseCurrentPortfolio();
    void LoadExchangeRates();
    void LoadDatasets();
    void FinishStartup();

    Workspace &workspace_;
    Interaction &interaction_;
    const Clock &clock_;
    StartupWindow &window_;
    ErrorReporter &reporter_;
    StartupServices services_;
    std::string programFileName_;
    std::unique_ptr<ExchangeRates> rates_;
    Sleeper sleep_;
    std::optional<std::string> error_;
    bool tlsAvailable_ = false;
};

} // namespace perennia
