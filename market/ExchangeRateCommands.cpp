/*
 * Ties the exchange-rate history to a workspace and to the settings page's commands. At start-up
 * the history is filled from the built-in rows or from the stored file. The ExchangeRates object
 * built here gets a display refresh that reprices the cash rows and hands on the label texts. The
 * "Update Now" and start-up commands both update yesterday's rates. kLabelOrder drives both the
 * labels and the cash-row refresh, so both cover the same seven codes in the same order.
 */
#include "ExchangeRateCommands.h"

#include "Currencies.h"

#include <BuiltinTables.h>
#include <Calendar.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <cstdio>

namespace perennia {
namespace {

constexpr std::array<std::string_view, 7> kLabelOrder = {"ILS", "CAD", "AUD", "EUR", "GBP", "CHF", "JPY"};

} // namespace

Date BuiltinRatesMarker()
{
    return DateFromCivil(2016, 7, 8);
}

void LoadExchangeRateHistory(Dataset &aHistory, const std::filesystem::path &aFile, GlobalSettings &aSettings,
                             const Sleeper &aSleep, bool aStore)
{
    // The built-in rows win when there is no file yet or the settings mark the stored history as
    // older than the built-in one, so a stale file is overwritten once and the marker then keeps
    // later starts on the stored file.
    const bool due = !std::filesystem::exists(aFile) || aSettings.LastERDate() < BuiltinRatesMarker();
    if (due) {
        FillBuiltinExchangeRates(aHistory);
        if (aStore) {
            SaveDataSet(aHistory, aFile);
            aSettings.SetLastERDate(BuiltinRatesMarker());
        }
    } else {
        LoadDataSetFile(aFile, aHistory, aSleep);
    }
    // Both branches leave the cursor on the first row.
    aHistory.First();
}

void LoadExchangeRateHistory(Workspace &aWorkspace, bool aStore)
{
    // An empty Sleeper is passed on to the file load.
    LoadExchangeRateHistory(aWorkspace.cdsERHistory, aWorkspace.FileOf(aWorkspace.cdsERHistory),
                            aWorkspace.Settings(), {}, aStore);
}

std::string RateLabelText(std::string_view aCode, std::optional<double> aRate)
{
    const std::string rate = aRate ? FormatNumber(*aRate, 5) : "<NA>";
    return "1.00 USD = " + rate + " " + std::string(aCode);
}

std::vector<RateLabel> RateLabels(const DayRates *aRates)
{
    std::vector<RateLabel> labels;
    for (const std::string_view code : kLabelOrder) {
        // Without rates every label gets nullopt and so "<NA>"; with rates, an unfetched rate of 0
        // is still printed as a number.
        const std::optional<double> rate = aRates ? std::optional(aRates->RateOf(code)) : std::nullopt;
        labels.push_back({"lbl" + std::string(code), RateLabelText(code, rate)});
    }
    return labels;
}

void RefreshCashRows(Dataset &aHoldings, const DayRates &aRates)
{
    if (aHoldings.IsEmpty())
        return;
    // The bookmark and disabled controls are undone in the catch as well, so a failing Locate or
    // Post neither strands the cursor nor leaves the display frozen.
    const Dataset::Bookmark current = aHoldings.GetBookmark();
    aHoldings.DisableControls();
    try {
        for (const std::string_view code : kLabelOrder) {
            const double rate = aRates.RateOf(code);
            const Currency &currency = kCurrencies[static_cast<std::size_t>(CurrencyIndex(code))];
            // A row is matched on both ticker and the currency's name; a code with no such row, or
            // with a rate still 0, is skipped.
            if (rate == 0
                || !aHoldings.Locate({"ticker", "company_name"},
                                     {Value(std::string(code)), Value(std::string(currency.name))}))
                continue;
            aHoldings.Edit();
            // The amount held in price_bought is turned into its dollar value, e.g. 1000 at a rate
            // of 4 gives a last_price of 4000.
            aHoldings.Set("last_price", Value(aHoldings.AsFloat("price_bought") * rate));
            aHoldings.Post();
        }
    } catch (...) {
        aHoldings.GotoBookmark(current);
        aHoldings.EnableControls();
        throw;
    }
    aHoldings.GotoBookmark(current);
    aHoldings.EnableControls();
}

std::unique_ptr<ExchangeRates>
MakeExchangeRates(Workspace &aWorkspace, const HttpClientFactory &aClients, const Clock &aClock,
                  Interaction *aWindow, std::function<void(const std::vector<RateLabel> &)> aShowLabels)
{
    auto rates = std::make_unique<ExchangeRates>(
        aWorkspace.cdsERHistory, aWorkspace.RatesLock, aWorkspace.FileOf(aWorkspace.cdsERHistory), aClients,
        SourceAddresses::FromSettings(aWorkspace.Settings()), aClock);
    rates->SetWindow(aWindow);
    // Called only for the main thread's window, so reading the settings here is safe.
    rates->SetDateFormatter(
        [&aWorkspace](Date aDate) { return FormatShortDate(aDate, aWorkspace.Settings().DateFormat()); });
    // Both lambdas keep aWorkspace by reference, so the workspace must outlive the returned
    // object.
    rates->SetDisplayRefresh([&aWorkspace, show = std::move(aShowLabels)](const DayRates &aRates) {
        RefreshCashRows(aWorkspace.cds, aRates);
        if (show)
            show(RateLabels(&aRates));
    });
    return rates;
}

void UpdateExchangeRatesNow(ExchangeRates &aRates, Interaction &aWindow)
{
    // The catch hides the progress window before rethrowing, so a failed update never leaves it
    // open.
    aWindow.ShowProgress("");
    aWindow.SetProgressBar(0, 100);
    try {
        aRates.UpdateAndRefresh(aRates.Yesterday(), &aWindow);
    } catch (...) {
        aWindow.HideProgress();
        throw;
    }
    aWindow.HideProgress();
}

void UpdateExchangeRatesOnStart(ExchangeRates &aRates, const GlobalSettings &aSettings, Interaction &aWindow)
{
    // Without the setting no request is made at start-up.
    if (aSettings.AutoUpdateExchangeRate())
        aRates.UpdateAndRefresh(aRates.Yesterday(), &aWindow);
}

} // namespace perennia
