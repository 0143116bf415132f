#pragma once

#include "BatchWork.h"
#include "HttpClient.h"
#include "Sources.h"

#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;
class DividendReader;
class ExchangeRates;
class Interaction;
class PriceReader;

// What Google Finance says a symbol is. An empty name means the symbol was not found.
struct CompanyIdentity
{
    std::string name;
    std::string industry;
    int stockType = 0; // TStockTypes: REGULAR, ISRAELI or ETF
};

// Reads a Google Finance page for aSymbol (as the person typed it); an empty name when the page is empty or
// found nothing.
CompanyIdentity ReadCompanyIdentity(std::string_view aPage, std::string_view aSymbol);

// The ratios of a Finviz quote page, as stored (market value in billions of dollars, percents as percent).
struct FinvizFigures
{
    double priceEarning = 0;
    double marketCapital = 0;
    double forwardPriceEarning = 0;
    double priceBook = 0;
    double estimate5Growth = 0;
    double returnEquity = 0;
    double low52 = 0;
    double high52 = 0;
    double past5Growth = 0;
    double beta = 0;
    double debtEquity = 0;
    double price = 0;
};
// nullopt for an empty page or the page of a symbol Finviz does not cover.
//
// This reader and those of the fund-data, Tel Aviv and GuruFocus pages below throw ParseFailure for a
// figure no market shows, so that the symbol fails and nothing of the page is stored: a price (also the
// 52-week range) that is negative or beyond kLargestPrice, a negative market value, and a ratio or percent
// beyond kLargestRatio in size.
std::optional<FinvizFigures> ReadFinvizQuote(std::string_view aPage);
// A Finviz market value ("1.23M", "2.5B", "350.2K", "1234567890") in billions of dollars, two decimals.
double FinvizMarketValue(std::string_view aText);

// What the fund-data site shows for a fund; nullopt for its no-data pages.
struct FundFigures
{
    double price = 0;
    double marketCapital = 0; // assets under management, billions
    double priceEarning = 0;
    double priceBook = 0;
};
std::optional<FundFigures> ReadFundPage(std::string_view aPage);

// What a Google Finance quote page shows for a Tel Aviv security, in shekels as the page gives them (the
// price in agorot); the caller converts. nullopt when the market value cell is empty: the page cannot be
// read and the symbol's task ends.
struct TelAvivQuote
{
    double marketCapitalShekels = 0; // billions
    double priceEarning = 0;
    double priceAgorot = 0;
};
std::optional<TelAvivQuote> ReadTelAvivQuote(std::string_view aPage);

// The dividend figures of a GuruFocus page; nullopt when the page shows no dividends.
struct DividendFigures
{
    int recordedYears = 0;
    int payoutRatio = 0;
    double growth1y = 0;
    double growth3y = 0;
    double growth5y = 0;
    double growth10y = 0;
    int frequency = 0; // payments per year, 0 unknown
};
DividendFigures ReadGuruFocusFigures(std::string_view aPage, int aCurrentYear);
bool GuruFocusHasFigures(std::string_view aPage);

// A frequency from the number of regular dividends of one calendar year: 1, 2, 4 or 12, else 0 (unknown).
int FrequencyFromCount(int aCount);

// Identifies symbols and downloads the figures of the screener: market value, ratios, the 52-week range,
// payout ratio, dividend growth, frequency and years of payments.
class FinancialInfoReader
{
public:
    // aInteraction shows the busy cursor during a lookup made for the main thread; it may be null.
    FinancialInfoReader(const HttpClientFactory &aClients, SourceAddresses aSources, ExchangeRates &aRates,
                        const Clock &aClock, Interaction *aInteraction = nullptr);

    // The name, sector and kind of a symbol from Google Finance, asked as "NYSE:" + symbol when it has no
    // market prefix and with "-" written as ".". Any failure gives an empty name.
    CompanyIdentity GetNameAndIndustryAndType(std::string_view symbol);

    const HttpClientFactory &Clients() const { return clients_; }
    const SourceAddresses &Sources() const { return sources_; }
    ExchangeRates &Rates() { return rates_; }
    const Clock &GetClock() const { return clock_; }

private:
    const HttpClientFactory &clients_;
    SourceAddresses sources_;
    ExchangeRates &rates_;
    const Clock &clock_;
    Interaction *interaction_;
};

// "," + symbol + "," occurs in the portfolio symbol list.
bool IsInPortfolio(const WorkerTask &aTask);

// The financial-info step of a batch worker: the history first for a fund or a portfolio symbol, then the
// figures by kind (Finviz and GuruFocus for stocks, the fund-data site for funds, Google Finance for Tel
// Aviv securities), written into the symbol's working row under ProcessLock, and last the latest dividend.
// A source that answered without a figure gives 0 for it; when no source answered (every request failed or
// met a server's error page, and no price was found) the row is left as it was.
void UpdateFinancialInfo(FinancialInfoReader &aInfo, DividendReader &aDividends, PriceReader &aPrices,
                         const WorkerTask &aTask, BatchWorkingSet &aSet);

} // namespace perennia
