#pragma once

#include "HttpClient.h"
#include "Sources.h"

#include <DataFiles.h>
#include <Value.h>

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;
class Dataset;
class Interaction;

// The rate codes in the order they are read from an answer of the exchange-rate service, which lists its
// rates alphabetically and EUR last when the base is the dollar.
inline constexpr std::array<std::string_view, 7> kRateReadingOrder
    = {"AUD", "CAD", "CHF", "GBP", "ILS", "JPY", "EUR"};

// The first day the rate history covers; conversions for earlier days use its rates.
Date FirstRateDay();

// The seven rates of one day, in units of the currency per US dollar; 0 means not known.
struct DayRates
{
    Date day;
    std::array<double, 7> rates{}; // in kRateReadingOrder

    // The rate of a code of kRateReadingOrder (any letter case); 0 for any other code.
    double RateOf(std::string_view aCode) const;
    void SetRate(std::string_view aCode, double aRate);
    bool AllKnown() const;
};

// Reads the exchange-rate service's answer into aRates: for each code in reading order whose rate is
// still 0, cut through "\"CODE\":" and take the text before the next "," (before the next "}" for EUR,
// the last). Rates already known are skipped without consuming text. Throws ParseFailure when a needed
// code is missing or its value is no number; aRates may then hold the rates read before the failure. A
// rate that is no plausible one stays 0 (unknown), as every rate reader leaves it.
void ReadServiceRates(std::string_view aAnswer, DayRates &aRates);

// A rate an answer gives, or 0 (unknown) when it is no plausible one (IsPlausibleRate: finite, within
// kSmallestRate and kLargestRate units per dollar), so that it is neither stored nor used.
double PlausibleRateOrNone(double aRate);

// The rate history and the one conversion routine every part of the system uses. Everything it does to
// the history happens under RatesLock, so batch workers and the main thread may convert at the same time;
// nothing else may touch the history dataset while conversions can run.
class ExchangeRates
{
public:
    ExchangeRates(Dataset &aHistory, std::mutex &aRatesLock, std::filesystem::path aHistoryFile,
                  const HttpClientFactory &aClients, SourceAddresses aSources, const Clock &aClock);

    // Wiring, done before the object is shared between threads.
    // The main thread's progress window; without one, fetches made for the main thread show nothing.
    void SetWindow(Interaction *aWindow) { window_ = aWindow; }
    // The user's short date format for the progress text; without one, yyyy-mm-dd.
    void SetDateFormatter(std::function<std::string(Date)> aFormat) { formatDate_ = std::move(aFormat); }
    // Refreshes the rate labels and the cash rows once yesterday's rates were updated with a window. It
    // runs on the main thread after RatesLock was released, so it may post rows whose handlers convert.
    void SetDisplayRefresh(std::function<void(const DayRates &)> aRefresh) { refresh_ = std::move(aRefresh); }
    void SetSleeper(Sleeper aSleep) { sleep_ = std::move(aSleep); }
    // Rates of days after aLastDay are fetched and used but never stored: a command run with a day of its
    // own keeps none after the real today, and one that runs while the program holds the data folder
    // passes Date{}, before every day, so that it stores nothing at all.
    void LimitStoredDays(Date aLastDay) { lastStoredDay_ = aLastDay; }
    // Takes new base addresses, as after a change of the settings.
    void SetSources(SourceAddresses aSources);

    std::mutex &RatesLock() { return ratesLock_; }
    Date Yesterday() const;
    // The day whose rates convert an amount of theDate: its calendar day, never before FirstRateDay();
    // yesterday for today and later.
    Date EffectiveDay(DateTime theDate) const;

    // Converts aAmount at the rate of theDate's day: from US dollars into aCurrency, or with aOpposite
    // from aCurrency into US dollars. The day is theDate's calendar day, never before FirstRateDay();
    // today and later use yesterday. A missing day is fetched first (with the progress window unless
    // aFromThread); when its rate stays unknown the amount comes back unconverted. USD returns at once;
    // a code that is not one of the eight may still fetch the day and returns the amount unconverted.
    // No rounding. Throws ParseFailure when the service's answer cannot be read.
    double GetAmountAfterER(double aAmount, DateTime theDate, std::string_view aCurrency, bool aOpposite,
                            bool aFromThread);

    // Fetches and stores the rates of aDate unless all seven are known, saving the history after a
    // successful read. The caller holds RatesLock. Returns the day's rates when aWindow is given and
    // aDate is yesterday: the displays are then due for a refresh, which the caller runs (see
    // RefreshDisplays) once it has released the lock. Throws ParseFailure on an unreadable answer; the
    // rates read before it are then not kept.
    std::optional<DayRates> UpdateExchangeRates(Date aDate, Interaction *aWindow);

    // UpdateExchangeRates under RatesLock, then the display refresh it asked for: the start-up update
    // and "Update Now".
    void UpdateAndRefresh(Date aDate, Interaction *aWindow);
    void RefreshDisplays(const DayRates &aRates);

    // The stored rates of a day, read under RatesLock; nullopt when the history has no row for it.
    std::optional<DayRates> StoredRates(Date aDate);

private:
    class Hold;

    bool OnDay(Date aDay) const;
    bool Seek(Date aDay);
    DayRates CurrentRow() const;
    std::optional<DayRates> FetchForConversion(Date aDay, bool aFromThread, bool aReentered);
    // Asks the chosen rate service for aRates.day and fills the rates still 0. false when no answer came
    // or the answer has no rates for the day (the day then counts as not fetched). Throws ParseFailure
    // for an unreadable answer of the Fixer service.
    bool FetchRates(DayRates &aRates) const;
    void SaveHistory();

    Dataset &history_;
    std::mutex &ratesLock_;
    std::filesystem::path historyFile_;
    const HttpClientFactory &clients_;
    SourceAddresses sources_;
    const Clock &clock_;
    Interaction *window_ = nullptr;
    std::function<std::string(Date)> formatDate_;
    std::function<void(const DayRates &)> refresh_;
    Sleeper sleep_;
    std::optional<Date> lastStoredDay_;
};

} // namespace perennia
