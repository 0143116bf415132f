#pragma once

#include "HttpClient.h"
#include "Sources.h"

#include <mutex>
#include <string>
#include <string_view>

namespace perennia {

class Dataset;
class ExchangeRates;
class Interaction;

// What a Google Finance page says about a symbol's price.
struct GooglePriceReading
{
    // The text after the "\"price\"" marker and the next "=\"", up to the next quote, commas removed.
    // "Description" on a page that is not a quote page (the page's description tag is read instead).
    std::string value;
    bool hasPriceMarker = false;
    // The price text begins with "initial": the quote has no price yet.
    bool initial = false;
    // The three characters after "Currency in " anywhere in the page; empty when it does not say.
    std::string currency;
};

GooglePriceReading ReadGooglePrice(std::string_view aPage);

// Turns a symbol into its last price in US dollars, rounded to cents; 0 when no price was found, or when
// the answer's price is no plausible one (IsPlausiblePrice: finite, above 0, at most kLargestPrice). The
// service is the one chosen in the settings the sources were taken from.
class PriceReader
{
public:
    // aInteraction shows the busy cursor during lookups made for the main thread; it may be null.
    PriceReader(const HttpClientFactory &aClients, SourceAddresses aSources, ExchangeRates &aRates,
                Interaction *aInteraction = nullptr);

    // From Google Finance: tries the symbol as "NYSE:" + symbol (when it has no ":"), then as given, then as
    // "NASDAQ:" + symbol, until a page is a quote page; a request that fails ends the lookup with 0. Pence
    // (GBX), euros, Swiss francs and Canadian dollars, and agorot of "TLV:" symbols, are converted at
    // yesterday's rate; every other currency is taken as dollars. fromThread is passed on to the conversion
    // and, when false, the busy cursor shows meanwhile. Throws ParseFailure when a quote page's price is no
    // number.
    //
    // With the Yahoo chart service chosen, the symbol is asked for once in that service's form and the price
    // is converted from the currency the answer names (pence and agorot divided by 100 first); a symbol the
    // service does not know has no price.
    double GetPrice(std::string_view symbol, bool fromThread);

private:
    double ChartPrice(std::string_view aSymbol, bool aFromThread);

    const HttpClientFactory &clients_;
    SourceAddresses sources_;
    ExchangeRates &rates_;
    Interaction *interaction_;
};

// The price step of a batch worker: fetches the price without holding a lock, then under aProcessLock
// writes it into the symbol's row of aProcess (cds4Process) and, for a dividend payer that is not an ETF,
// the dividend yield in percent with two decimals. A price of 0 or a symbol without a row changes nothing.
void GetPriceForTicker(PriceReader &aReader, std::string_view aSymbol, Dataset &aProcess,
                       std::mutex &aProcessLock);

} // namespace perennia
