#pragma once

#include "BatchWork.h"
#include "HttpClient.h"
#include "KnownPayDays.h"
#include "Sources.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;
class ExchangeRates;

// A dividend is kept only with both dates and an amount that is not 0 at three decimals. Dates the files
// cannot hold and an amount no dividend pays (not finite, negative, beyond kLargestPrice) are no dividend.
bool IsDeliverable(const DividendRecord &aRecord);

// Where a found dividend goes. aFromTelAviv is true for the Tel Aviv trading site's dividends, whose
// duplicates the history recognises by ex-date alone.
using DividendDelivery = std::function<void(const DividendRecord &aRecord, bool aFromTelAviv)>;

// The currency an amount was read in, before it is converted to dollars.
enum class AmountCurrency { Dollars, Shekels, CanadianDollars };

// --- What the pages say, read without any request -------------------------------------------------------

// A row of the dividend table of a GuruFocus page, amount in its own currency.
struct GuruFocusDividend
{
    AmountCurrency currency = AmountCurrency::Dollars;
    DividendRecord record;
};
// Hands every row of the dividend table to aVisit as it is read; none when the page says the company pays
// none or has no table. Throws ParseFailure for a cell that is no number or no date; the rows before it
// were handed on.
void ForEachGuruFocusDividend(std::string_view aPage,
                              const std::function<void(const GuruFocusDividend &)> &aVisit);
// The first (latest) row as the latest-dividend step reads it: the currency sign and the blank after it
// are skipped whatever they are, and an amount that does not begin with a digit is 0. nullopt when the page
// says the company pays none or has no table.
std::optional<DividendRecord> ReadGuruFocusLatest(std::string_view aPage);

// The crumb of a Yahoo Finance page ("CrumbStore"); empty when the page has none.
std::string ReadYahooCrumb(std::string_view aPage);
// The lines of a Yahoo Finance dividend download as (date, amount), newest first, amounts as they stand,
// handed to aVisit one by one. None for an answer that refuses the request ("Invalid cookie", "status
// code : 502").
struct YahooDividend
{
    Date day;
    double amount = 0;
};
void ForEachYahooDividend(std::string_view aAnswer, const std::function<void(const YahooDividend &)> &aVisit);

// The rows of a Nasdaq dividend history page whose dates and amount are all given, handed to aVisit.
void ForEachNasdaqDividend(std::string_view aPage, const std::function<void(const DividendRecord &)> &aVisit);
// The latest dividend of a Nasdaq page: row 0, or row 1 when row 0 has no amount. nullopt when the page
// says it has no history or has no row 0.
std::optional<DividendRecord> ReadNasdaqLatest(std::string_view aPage);

// The annual dividend yield in percent on an ETFdb fund page; 0 when it shows none.
double ReadEtfdbYield(std::string_view aPage);

// The dividend rows of the Tel Aviv trading site's events table, amounts in shekels (the page gives
// agorot); rows of other events are passed over. aVisit returns false to stop at a row. With
// aPayDayMayBeEmpty an empty pay-date cell reads as day 0 instead of being a parse failure.
void ForEachTelAvivDividend(std::string_view aPage, bool aPayDayMayBeEmpty,
                            const std::function<bool(const DividendRecord &)> &aVisit);
// The page says it found no data.
bool TelAvivPageHasNoData(std::string_view aPage);

// The latest dividend of a Wall Street Journal quote page as the page shows it: amount in the market's
// currency (0 when the page shows none), the pay date when the page gives it. A foreign symbol's page
// without the pay date gives no dates at all.
struct JournalDividend
{
    double amount = 0;
    Date exDay{};
    Date payDay{};
    bool hasPayDay = false; // the "small" part with the pay date was there
};
JournalDividend ReadJournalDividend(std::string_view aPage, bool aForeign);

// --- The reader ---------------------------------------------------------------------------------------

// The path and query of the Tel Aviv trading site's long events query for a security, as of aToday.
std::string TelAvivHistoryQuery(std::string_view aSecurityNumber, Date aToday);
// The short query tried first for the latest dividend.
std::string TelAvivLatestQuery(std::string_view aSecurityNumber);

// What the latest-dividend step found before it writes the row.
struct LatestDividend
{
    bool writeRow = false; // false when a source failed: the row is not touched
    DividendRecord record; // delivered when complete, written or not
    double fundYield = 0;  // a fund's yield from its fund page, percent
};

// Downloads dividends: a symbol's whole history from the source its kind and market select, or its latest
// dividend. Amounts come in US dollars per share, converted at the pay date's rate.
class DividendReader
{
public:
    DividendReader(const HttpClientFactory &aClients, SourceAddresses aSources, ExchangeRates &aRates,
                   const Clock &aClock);

    // The pay dates the dividend history holds, for the chart service's dividends, which come with their
    // ex-dates only. Without them the pay date is the ex-date.
    void SetKnownPayDays(std::shared_ptr<const KnownPayDays> aKnown) { known_ = std::move(aKnown); }

    // From the service chosen in the settings the sources were taken from. The Yahoo chart service serves
    // every symbol in its form (see YahooChartSymbol), Nasdaq's dividends service the US ones, the chart
    // service the others. With the classic readers: US stocks from GuruFocus, stocks of the London, Vienna,
    // Frankfurt, Paris and Toronto markets from Yahoo Finance, funds from Nasdaq and Tel Aviv securities (by
    // their security number) from the Tel Aviv trading site. Every complete dividend goes to aDeliver as it
    // is read. fromThread is passed on to the conversions. A failed request ends the download quietly; a
    // value that is no number is a ParseFailure, after which the dividends already delivered stay.
    void GetDivHistory(std::string_view symbol, SymbolKind kind, std::string_view securityNumber,
                       const DividendDelivery &aDeliver, bool fromThread);

    // The latest dividend of a batch symbol, read without any lock (the downloads of GetDivForTicker). With
    // a service other than the classic readers it is the newest dividend of the symbol's history there;
    // the row is left alone when the service does not know the symbol.
    LatestDividend ReadLatestDividend(const WorkerTask &aTask);

    // The pay date GuruFocus gives for the symbol's latest dividend when its ex-date is aExDay; day 0
    // otherwise.
    Date GetPayDateForExDate(std::string_view aSymbol, Date aExDay);

private:
    std::optional<WebPage> Request(Source aSource, std::string_view aPathAndQuery);
    double ToDollars(double aAmount, Date aPayDay, std::string_view aCurrency, bool aFromThread);

    void GuruFocusHistory(std::string_view aSymbol, const DividendDelivery &aDeliver, bool aFromThread);
    void YahooHistory(std::string_view aSymbol, const DividendDelivery &aDeliver, bool aFromThread);
    void NasdaqHistory(std::string_view aSymbol, const DividendDelivery &aDeliver);
    void TelAvivHistory(std::string_view aSecurityNumber, const DividendDelivery &aDeliver, bool aFromThread);

    // The chosen service's whole history of a symbol; false when the service gave none (no answer, not
    // found, no data).
    bool ServiceHistory(std::string_view aSymbol, SymbolKind aKind, const DividendDelivery &aDeliver,
                        bool aFromThread);
    bool ChartHistory(std::string_view aSymbol, const DividendDelivery &aDeliver, bool aFromThread);
    bool NasdaqApiHistory(std::string_view aSymbol, bool aFund, const DividendDelivery &aDeliver,
                          bool aFromThread);
    // An amount in a currency as a service names it, in dollars at the pay date's rate. Converted amounts
    // are rounded to three decimals as the classic readers round them; dollars stay as they are.
    double QuotedToDollars(double aAmount, std::string_view aCurrency, Date aPayDay, bool aFromThread);
    LatestDividend LatestFromService(const WorkerTask &aTask);

    LatestDividend LatestTelAviv(const WorkerTask &aTask);
    LatestDividend LatestFund(const WorkerTask &aTask);
    LatestDividend LatestRegular(const WorkerTask &aTask);

    const HttpClientFactory &clients_;
    SourceAddresses sources_;
    ExchangeRates &rates_;
    const Clock &clock_;
    std::shared_ptr<const KnownPayDays> known_;
};

// The market prefixes whose amounts are converted: "LON:" pence, "VIE:", "FRA:", "EPA:" euros, "TSE:"
// Canadian dollars. Tested anywhere in the symbol.
bool HasForeignMarketPrefix(std::string_view aSymbol);

// --- The worker steps ---------------------------------------------------------------------------------

// Appends one dividend of the task's symbol to the batch's dividend list, under its lock.
void UpdateDivHistory4Process(const WorkerTask &aTask, BatchWorkingSet &aSet, const DividendRecord &aRecord);

// The latest dividend: writes next_dividend, the yield and next_div_date into the symbol's working row
// under ProcessLock, then delivers the dividend to the batch's list.
void GetDivForTicker(DividendReader &aReader, const WorkerTask &aTask, BatchWorkingSet &aSet);

// The whole history of the task's symbol into the batch's dividend list.
void GetDivHistoryForTicker(DividendReader &aReader, const WorkerTask &aTask, BatchWorkingSet &aSet);

} // namespace perennia
