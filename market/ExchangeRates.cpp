/*
 * Keeps one row of dollar rates per day in a history dataset whose mutex it shares with the
 * workspace, and converts amounts with it, fetching a missing day from the service the settings
 * choose. A conversion takes the lock through Hold, seeks the effective day and fetches when the
 * row is missing or the currency's rate is 0. It releases the lock before refreshing displays, so
 * those callbacks run unlocked. The thread_local tHolder records which object this thread is
 * inside, so a call made by the progress window's event processing neither locks again nor starts
 * a nested fetch. Fetched rows are written back and saved to the history file.
 */
#include "ExchangeRates.h"

#include "Currencies.h"
#include "RateServices.h"
#include "WebText.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Schema.h>
#include <Text.h>
#include <ValueLimits.h>

#include <algorithm>
#include <thread>

namespace perennia {
namespace {

// The exchange-rate object whose lock this thread holds. A progress window that lets the event loop run
// can call back into a conversion on the same thread; that call must neither take the lock again (it
// would wait for itself) nor start a second fetch inside the first.
thread_local const ExchangeRates *tHolder = nullptr;

// Sets tHolder for its lifetime and restores the previous value afterwards, so nested marks for
// different objects unwind correctly.
class HolderMark
{
public:
    explicit HolderMark(const ExchangeRates *aRates)
        : previous_(tHolder)
    {
        tHolder = aRates;
    }
    HolderMark(const HolderMark &) = delete;
    HolderMark &operator=(const HolderMark &) = delete;
    ~HolderMark() { tHolder = previous_; }

private:
    const ExchangeRates *previous_;
};

// Case-insensitive position of a code in kRateReadingOrder. The same position indexes
// DayRates::rates, so both must list codes in the same order.
std::optional<std::size_t> RateIndex(std::string_view aCode)
{
    for (std::size_t i = 0; i < kRateReadingOrder.size(); ++i) {
        if (EqualsNoCase(kRateReadingOrder[i], aCode))
            return i;
    }
    return std::nullopt;
}

} // namespace

Date FirstRateDay()
{
    return DateFromCivil(2003, 12, 1);
}

// An unknown code reads as 0, the same as a rate not yet fetched.
double DayRates::RateOf(std::string_view aCode) const
{
    const auto index = RateIndex(aCode);
    return index ? rates[*index] : 0.0;
}

void DayRates::SetRate(std::string_view aCode, double aRate)
{
    if (const auto index = RateIndex(aCode))
        rates[*index] = aRate;
}

bool DayRates::AllKnown() const
{
    for (const double rate : rates) {
        if (rate == 0)
            return false;
    }
    return true;
}

// Only entries still 0 are read, so rates already known for the day are kept. The last code's
// value ends at the closing brace, the others at a comma. A missing key throws, but an implausible
// value is stored as 0 so a later fetch tries again.
void ReadServiceRates(std::string_view aAnswer, DayRates &aRates)
{
    std::string_view text = aAnswer;
    for (std::size_t i = 0; i < kRateReadingOrder.size(); ++i) {
        if (aRates.rates[i] != 0)
            continue;
        const std::string_view code = kRateReadingOrder[i];
        const bool last = i + 1 == kRateReadingOrder.size();
        const auto value = ReadAfter(text, "\"" + std::string(code) + "\":", last ? "}" : ",");
        if (!value)
            throw ParseFailure("The exchange-rate answer for " + FormatIsoDate(aRates.day)
                               + " has no rate for " + std::string(code));
        aRates.rates[i] = PlausibleRateOrNone(ParseWebNumber(*value));
    }
}

double PlausibleRateOrNone(double aRate)
{
    return IsPlausibleRate(aRate) ? aRate : 0;
}

// Takes RatesLock for one operation, unless this thread holds it already through the same object.
class ExchangeRates::Hold
{
public:
    explicit Hold(ExchangeRates &aRates)
        : reentered_(tHolder == &aRates)
    {
        if (!reentered_) {
            lock_ = std::unique_lock(aRates.ratesLock_);
            mark_.emplace(&aRates);
        }
    }
    bool Reentered() const { return reentered_; }
    // The mark is dropped before the unlock, so tHolder no longer names this object once another
    // thread can take the lock.
    void Release()
    {
        mark_.reset();
        if (lock_.owns_lock())
            lock_.unlock();
    }

private:
    bool reentered_;
    std::unique_lock<std::mutex> lock_;
    std::optional<HolderMark> mark_;
};

ExchangeRates::ExchangeRates(Dataset &aHistory, std::mutex &aRatesLock, std::filesystem::path aHistoryFile,
                             const HttpClientFactory &aClients, SourceAddresses aSources, const Clock &aClock)
    : history_(aHistory)
    , ratesLock_(aRatesLock)
    , historyFile_(std::move(aHistoryFile))
    , clients_(aClients)
    , sources_(std::move(aSources))
    , clock_(aClock)
{}

void ExchangeRates::SetSources(SourceAddresses aSources)
{
    Hold hold(*this);
    sources_ = std::move(aSources);
}

Date ExchangeRates::Yesterday() const
{
    return Date{clock_.Today().day - 1};
}

// Any time from the start of today on maps to yesterday; earlier times use their own date, but
// never before FirstRateDay().
Date ExchangeRates::EffectiveDay(DateTime theDate) const
{
    const Date today = clock_.Today();
    if (theDate >= MakeDateTime(today))
        return Yesterday();
    return std::max(DateOf(theDate), FirstRateDay());
}

// Lets Seek skip the key search when the cursor already sits on the day's row in browse state.
bool ExchangeRates::OnDay(Date aDay) const
{
    return history_.State() == DatasetState::Browse && history_.RecNo() < history_.RecordCount()
           && history_.AsDate("er_date") == aDay;
}

bool ExchangeRates::Seek(Date aDay)
{
    return OnDay(aDay) || history_.FindKey({Value(aDay)});
}

DayRates ExchangeRates::CurrentRow() const
{
    DayRates row;
    row.day = history_.AsDate("er_date");
    for (std::size_t i = 0; i < kRateReadingOrder.size(); ++i)
        row.rates[i] = history_.AsFloat(kRateReadingOrder[i]);
    return row;
}

// Currency index 0 returns the amount at once, without the lock.
double ExchangeRates::GetAmountAfterER(double aAmount, DateTime theDate, std::string_view aCurrency,
                                       bool aOpposite, bool aFromThread)
{
    const int index = CurrencyIndex(aCurrency);
    if (index == 0)
        return aAmount;
    Hold hold(*this);
    const Date day = EffectiveDay(theDate);
    std::optional<DayRates> displays;
    // A day with no row is fetched before the rate is read.
    if (!Seek(day))
        displays = FetchForConversion(day, aFromThread, hold.Reentered());
    double rate = 0;
    if (index > 0 && Seek(day)) {
        rate = history_.AsFloat(kCurrencies[static_cast<std::size_t>(index)].code);
        // A row whose rate for this currency is still 0 gets one more fetch.
        if (rate == 0) {
            if (auto fetched = FetchForConversion(day, aFromThread, hold.Reentered()))
                displays = std::move(fetched);
            if (Seek(day))
                rate = history_.AsFloat(kCurrencies[static_cast<std::size_t>(index)].code);
        }
    }
    // The lock is released before displays refresh, because the refresh callbacks may convert
    // again.
    hold.Release();
    if (displays)
        RefreshDisplays(*displays);
    // An unknown rate leaves the amount unconverted.
    if (rate == 0)
        return aAmount;
    // With aOpposite the amount is divided, e.g. 380 at a rate of 3.8 gives 100; otherwise 100
    // gives 380.
    return aOpposite ? aAmount / rate : aAmount * rate;
}

std::optional<DayRates> ExchangeRates::FetchForConversion(Date aDay, bool aFromThread, bool aReentered)
{
    // A conversion that the window's event processing started while this thread is fetching already
    // reads what is there; fetching again from inside the fetch would never end.
    if (aReentered)
        return std::nullopt;
    // Worker threads and a missing window fetch without any UI, and UpdateExchangeRates with no
    // window never returns rates to display.
    if (aFromThread || window_ == nullptr)
        return UpdateExchangeRates(aDay, nullptr);
    window_->ShowProgress("");
    window_->SetProgressBar(0, 100);
    try {
        auto displays = UpdateExchangeRates(aDay, window_);
        window_->HideProgress();
        return displays;
    } catch (...) {
        window_->HideProgress();
        throw;
    }
}

std::optional<DayRates> ExchangeRates::UpdateExchangeRates(Date aDate, Interaction *aWindow)
{
    const HolderMark mark(this);
    // A new day gets a row of zeros, which AllKnown treats as unknown, so the fetch below follows.
    // If that fetch fails, the zero row stays in memory.
    if (!Seek(aDate)) {
        history_.Append();
        history_.Set("er_date", Value(aDate));
        for (const std::string_view code : kRateReadingOrder)
            history_.Set(code, Value(0.0));
        history_.Post();
    }
    DayRates rates = CurrentRow();
    if (!rates.AllKnown()) {
        if (aWindow != nullptr) {
            const std::string shown = formatDate_ ? formatDate_(aDate) : FormatIsoDate(aDate);
            aWindow->SetProgressText("Updating exchange rates (" + shown + ")...");
            aWindow->ProcessEvents();
        }
        // The fetch works on a copy, so rates already known are kept and only zeros get filled in.
        DayRates read = rates;
        if (!FetchRates(read))
            return std::nullopt;
        // The window's event processing may have moved the cursor meanwhile.
        Seek(aDate);
        history_.Edit();
        for (std::size_t i = 0; i < kRateReadingOrder.size(); ++i)
            history_.Set(kRateReadingOrder[i], Value(read.rates[i]));
        history_.Post();
        // Days after lastStoredDay_ stay in memory only and trigger no save.
        if (!lastStoredDay_ || aDate <= *lastStoredDay_)
            SaveHistory();
        rates = read;
    }
    // Rates are returned for display only when a window is present and the day is yesterday.
    if (aWindow != nullptr && aDate == Yesterday())
        return rates;
    return std::nullopt;
}

bool ExchangeRates::FetchRates(DayRates &aRates) const
{
    // Each fetch uses a new client. Fixer throws on a malformed answer, while the Frankfurter and
    // ECB readers report failure through their result.
    const auto client = clients_.NewClient();
    const std::string day = FormatIsoDate(aRates.day);
    switch (sources_.Services().rates) {
    case RateService::Fixer: {
        const auto page = RequestPage(*client, sources_, Source::Fixer, "/" + day + "?base=USD");
        if (!page)
            return false;
        ReadServiceRates(page->text, aRates);
        return true;
    }
    case RateService::Frankfurter: {
        const auto page = RequestPage(*client, sources_, Source::Frankfurter, "/v1/" + day + "?base=USD");
        return page && ReadFrankfurterRates(page->text, aRates);
    }
    case RateService::Ecb: {
        const auto page = RequestPage(*client, sources_, Source::Ecb, EcbPathFor(aRates.day, clock_.Today()));
        return page && ReadEcbRates(page->text, aRates);
    }
    }
    // Reached only for a service value outside the three handled.
    return false;
}

void ExchangeRates::SaveHistory()
{
    // When the file is in use, the save waits one second once and then writes anyway.
    if (std::filesystem::exists(historyFile_) && IsFileInUse(historyFile_)) {
        const std::chrono::milliseconds wait(1000);
        if (sleep_)
            sleep_(wait);
        else
            std::this_thread::sleep_for(wait);
    }
    if (!lastStoredDay_) {
        SaveDataSet(history_, historyFile_);
        return;
    }
    // The days the history keeps in memory only stay out of the file.
    const auto dayField = static_cast<std::size_t>(history_.FieldIndex("er_date"));
    // With lastStoredDay_ set, the file gets a copy holding only rows dated up to that day or
    // without a date.
    const auto kept = MakeDataset(history_.Name());
    for (std::size_t i = 0; i < history_.RecordCount(); ++i) {
        const Dataset::Record &row = history_.RecordAt(i);
        const auto *day = std::get_if<Date>(&row[dayField]);
        if (day == nullptr || *day <= *lastStoredDay_)
            kept->AppendRecord(row);
    }
    SaveDataSet(*kept, historyFile_);
}

void ExchangeRates::UpdateAndRefresh(Date aDate, Interaction *aWindow)
{
    Hold hold(*this);
    // A call from inside this thread's own update returns at once rather than fetching again.
    if (hold.Reentered())
        return;
    const auto displays = UpdateExchangeRates(aDate, aWindow);
    hold.Release();
    if (displays)
        RefreshDisplays(*displays);
}

void ExchangeRates::RefreshDisplays(const DayRates &aRates)
{
    if (refresh_)
        refresh_(aRates);
}

std::optional<DayRates> ExchangeRates::StoredRates(Date aDate)
{
    // The seek moves the history cursor, and the returned row may still hold zeros for unknown
    // rates.
    Hold hold(*this);
    if (!Seek(aDate))
        return std::nullopt;
    return CurrentRow();
}

} // namespace perennia
