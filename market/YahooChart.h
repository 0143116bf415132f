#pragma once

#include <Value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// What Yahoo Finance's chart service (/v8/finance/chart/SYMBOL) says. Its answers for a symbol it does
// not know ("No data found, symbol may be delisted", status 404) or for one without trading data have no
// price; both read as nothing found.

// The last price in the currency the answer names (meta.currency: "USD", "GBp" for pence, "ILA" for
// agorot, ...).
struct ChartQuote
{
    double price = 0;
    std::string currency;
};
std::optional<ChartQuote> ReadChartQuote(std::string_view aAnswer);

// The dividends of an answer asked with events=div, newest ex-date first. Each dividend's date is its
// ex-date, taken on the exchange's own clock (meta.gmtoffset) so that a payment early in a European
// morning or late in an American afternoon keeps its day. The amounts are in the answer's currency.
struct ChartDividend
{
    Date exDay;
    double amount = 0;
};
struct ChartDividends
{
    std::string currency;
    std::vector<ChartDividend> dividends; // empty for a symbol that pays none
};
// nullopt when the answer is no chart of the symbol (not found, no trading data, an error page), or when a
// dividend in it is dated outside 0001-01-01 to 9999-12-31 or has an amount that is not finite, negative
// or beyond kLargestPrice.
std::optional<ChartDividends> ReadChartDividends(std::string_view aAnswer);

// The path and query of the two requests.
std::string ChartPriceQuery(std::string_view aChartSymbol);
std::string ChartDividendsQuery(std::string_view aChartSymbol);

} // namespace perennia
