#pragma once

#include "ExchangeRates.h"

#include <DataFiles.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class GlobalSettings;
class HttpClientFactory;
class Interaction;
class Workspace;

// The day the built-in rate history was made; a stored history marked earlier is replaced by it.
Date BuiltinRatesMarker();

// Loads the rate history at start-up: the built-in rows when "ERHistory.bin" is missing or LastERDate is
// before BuiltinRatesMarker() (they are then saved there and LastERDate is set to the marker), else the
// stored file. Without aStore the built-in rows are only loaded, and nothing is written.
void LoadExchangeRateHistory(Dataset &aHistory, const std::filesystem::path &aFile, GlobalSettings &aSettings,
                             const Sleeper &aSleep = {}, bool aStore = true);
void LoadExchangeRateHistory(Workspace &aWorkspace, bool aStore = true);

// One of the settings page's rate labels (lblILS ...).
struct RateLabel
{
    std::string name; // "lblILS"
    std::string text; // "1.00 USD = 3.82500 ILS"
};

// "1.00 USD = " + the rate with thousands separators and five decimals + " " + code; "1.00 USD = <NA> "
// + code while the rate is not known.
std::string RateLabelText(std::string_view aCode, std::optional<double> aRate);
// The labels in the order ILS, CAD, AUD, EUR, GBP, CHF, JPY; without rates, each with its "<NA>" text.
std::vector<RateLabel> RateLabels(const DayRates *aRates);

// Sets the last price of the first cash row of each currency (ticker = code and company name = the
// currency's name, without regard to case) to its amount × the day's rate. A rate of 0 leaves the row as
// it is rather than wiping its value. The current row and the display are restored afterwards.
void RefreshCashRows(Dataset &aHoldings, const DayRates &aRates);

// The exchange-rate object of a workspace: its rate history, RatesLock and file, the source addresses of
// its settings, and a display refresh that updates the cash rows of the current portfolio and hands the
// label texts to aShowLabels (which may be empty).
std::unique_ptr<ExchangeRates>
MakeExchangeRates(Workspace &aWorkspace, const HttpClientFactory &aClients, const Clock &aClock,
                  Interaction *aWindow, std::function<void(const std::vector<RateLabel> &)> aShowLabels);

// "Update Now": the progress window at 0 while yesterday's rates are updated, then the labels and cash
// rows refreshed. The window closes also when the update fails; the failure then reaches the caller.
void UpdateExchangeRatesNow(ExchangeRates &aRates, Interaction &aWindow);

// The start-up update: yesterday's rates with the start-up progress window when AutoUpdateExchangeRate
// is set.
void UpdateExchangeRatesOnStart(ExchangeRates &aRates, const GlobalSettings &aSettings, Interaction &aWindow);

} // namespace perennia
