/*
 * Fetches a symbol's last price from the configured quote service and converts it to US dollars,
 * rounded to cents and passed through PlausibleOrNone. GetPrice either scrapes Google Finance
 * pages via ReadGooglePrice or hands off to ChartPrice. GetPriceForTicker then writes the price
 * and a derived yield into the shared process dataset under the caller's mutex.
 */
#include "PriceReader.h"

#include "BusyCursor.h"
#include "ExchangeRates.h"
#include "MarketSymbols.h"
#include "WebText.h"
#include "YahooChart.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <ValueLimits.h>

#include <array>

namespace perennia {
namespace {

constexpr std::string_view kNotAQuotePage = "Description";

// A price beyond what any share costs (or not finite, or not above 0) is a damaged answer: no price.
double PlausibleOrNone(double aDollars)
{
    return IsPlausiblePrice(aDollars) ? aDollars : 0;
}

} // namespace

GooglePriceReading ReadGooglePrice(std::string_view aPage)
{
    GooglePriceReading reading;
    std::string_view text = aPage;
    // A missing marker leaves the text uncut and the next step reads on: on a page that is no quote page
    // the first attribute of the page, its description tag, is what comes out.
    reading.hasPriceMarker = CutThrough(text, "\"price\"");
    CutThrough(text, "=\"");
    reading.initial = text.starts_with("initial");
    reading.value = RemoveAll(TextBefore(text, "\""), ',');
    std::string_view whole = aPage;
    if (CutThrough(whole, "Currency in "))
        reading.currency = TextAt(whole, 1, 3);
    return reading;
}

PriceReader::PriceReader(const HttpClientFactory &aClients, SourceAddresses aSources, ExchangeRates &aRates,
                         Interaction *aInteraction)
    : clients_(aClients)
    , sources_(std::move(aSources))
    , rates_(aRates)
    , interaction_(aInteraction)
{}

double PriceReader::GetPrice(std::string_view symbol, bool fromThread)
{
    // The cursor shows only for main-thread calls; a worker passes nullptr, so it never touches
    // the interface.
    const BusyCursor busy(fromThread ? nullptr : interaction_);
    if (sources_.Services().prices == PriceService::YahooChart)
        return ChartPrice(symbol, fromThread);
    const std::string given(symbol);
    const std::string query = Contains(given, ":") ? given : "NYSE:" + given;
    // When the symbol already has a prefix, the first two tries are the same text, and the third
    // becomes, for example, NASDAQ:LON:VOD.
    const std::array<std::string, 3> tries = {query, given, "NASDAQ:" + given};
    std::optional<GooglePriceReading> quote;
    for (const std::string &attempt : tries) {
        // Each try gets a new client; a failed request returns 0 at once and skips the remaining
        // forms.
        const auto client = clients_.NewClient();
        const auto page = RequestPage(*client, sources_, Source::GoogleFinancePrice,
                                      "/finance?q=" + SymbolInAddress(attempt));
        if (!page)
            return 0;
        GooglePriceReading reading = ReadGooglePrice(page->text);
        // The first page whose value is not the description text counts as a quote page; if all
        // three pages are descriptions, quote stays empty and the result is 0.
        if (reading.value != kNotAQuotePage) {
            quote = std::move(reading);
            break;
        }
    }
    // A page without the price marker (an error page, say) has no price, whatever text its first
    // attribute holds.
    if (!quote || quote->initial || !quote->hasPriceMarker)
        return 0;
    const double number = ParseWebNumber(quote->value);
    const DateTime yesterday = MakeDateTime(rates_.Yesterday());
    double dollars = number;
    // The page's currency is checked first; the TLV: prefix applies only when the page names none
    // of these, and the number is then taken as agorot.
    if (quote->currency == "GBX")
        dollars = rates_.GetAmountAfterER(number / 100, yesterday, "GBP", true, fromThread);
    else if (quote->currency == "EUR" || quote->currency == "CHF" || quote->currency == "CAD")
        dollars = rates_.GetAmountAfterER(number, yesterday, quote->currency, true, fromThread);
    else if (given.starts_with("TLV:"))
        dollars = rates_.GetAmountAfterER(number / 100, yesterday, "ILS", true, fromThread);
    return PlausibleOrNone(RoundToCents(dollars));
}

double PriceReader::ChartPrice(std::string_view aSymbol, bool aFromThread)
{
    const auto client = clients_.NewClient();
    const auto page
        = RequestPage(*client, sources_, Source::YahooChart, ChartPriceQuery(YahooChartSymbol(aSymbol)));
    if (!page)
        return 0;
    const auto quote = ReadChartQuote(page->text);
    if (!quote)
        return 0;
    const QuotedCurrency currency = QuotedCurrencyOf(quote->currency);
    // A divisor of 100 turns pence or agorot into pounds or shekels: 250 GBp becomes 2.5 GBP
    // before conversion.
    const double amount = quote->price / currency.divisor;
    if (currency.code == "USD")
        return PlausibleOrNone(RoundToCents(amount));
    const DateTime yesterday = MakeDateTime(rates_.Yesterday());
    return PlausibleOrNone(
        RoundToCents(rates_.GetAmountAfterER(amount, yesterday, currency.code, true, aFromThread)));
}

void GetPriceForTicker(PriceReader &aReader, std::string_view aSymbol, Dataset &aProcess,
                       std::mutex &aProcessLock)
{
    // The network call runs before the lock is taken, so other workers are not held up by it.
    const double price = aReader.GetPrice(aSymbol, true);
    const std::lock_guard lock(aProcessLock);
    // The lookup and the edit both run under the lock, since every worker uses the same dataset.
    if (price == 0 || !aProcess.FindKey({Value(std::string(aSymbol))}))
        return;
    aProcess.Edit();
    try {
        aProcess.Set("last_price", Value(price));
        const double nextDividend = aProcess.AsFloat("next_dividend");
        const int64_t frequency = aProcess.AsInteger("dividend_frequency");
        if (nextDividend != 0 && frequency > 0 && aProcess.AsInteger("stock_type") != ETF) {
            // Annual yield in percent: 4 payments of 0.50 at a price of 40 give 4 × 0.50 / 40 ×
            // 100 = 5.00.
            const double yield = static_cast<double>(frequency) * nextDividend / price * 100;
            aProcess.Set("dividend_yield", Value(RoundToCents(yield)));
        }
        aProcess.Post();
    } catch (...) {
        // The other workers write into the same dataset: it must not stay in the edit state.
        aProcess.Cancel();
        throw;
    }
}

} // namespace perennia
