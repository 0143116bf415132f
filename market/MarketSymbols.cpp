/*
 * Maps market-prefixed symbols to the forms the quote services expect, using one ordered table of
 * markets. It also turns a service's currency code into one of the program's currencies, with a
 * divisor for hundredths. The lookups scan the table in order and return a pointer into it, or
 * nullptr.
 */
#include "MarketSymbols.h"

#include "Currencies.h"
#include "WebText.h"

#include <Text.h>

#include <array>

namespace perennia {
namespace {

// Prefix, Wall Street Journal path, Yahoo suffix, currency, hundredths, classic foreign, US.
constexpr std::array<Market, 8> kMarkets = {{
    {"LON:", "/UK/XLON/", ".L", "GBP", true, true, false},
    {"VIE:", "/AT/XWBO/", ".VI", "EUR", false, true, false},
    {"EPA:", "/FR/XPAR/", ".PA", "EUR", false, true, false},
    {"FRA:", "/DE/XFRA/", ".F", "EUR", false, true, false},
    {"TSE:", "/CA/XTSE/", ".TO", "CAD", false, true, false},
    {"TLV:", "", ".TA", "ILS", true, false, false},
    {"NYSE:", "", "", "USD", false, false, true},
    {"NASDAQ:", "", "", "USD", false, false, true},
}};

std::string_view LocalPart(std::string_view aSymbol, const Market *aMarket)
{
    return aMarket == nullptr ? aSymbol : aSymbol.substr(aMarket->prefix.size());
}

} // namespace

const Market *MarketPrefixOf(std::string_view aSymbol)
{
    // Only a prefix at the very start counts; an unknown prefix such as "XYZ:" yields nullptr, and
    // callers then use the symbol whole.
    for (const Market &market : kMarkets) {
        if (aSymbol.starts_with(market.prefix))
            return &market;
    }
    return nullptr;
}

const Market *ClassicForeignMarketOf(std::string_view aSymbol)
{
    for (const Market &market : kMarkets) {
        if (market.classicForeign && Contains(aSymbol, market.prefix))
            return &market;
    }
    return nullptr;
}

std::string YahooChartSymbol(std::string_view aSymbol)
{
    const Market *market = MarketPrefixOf(aSymbol);
    std::string symbol(LocalPart(aSymbol, market));
    // Only the local part is rewritten, and the suffix is added afterwards, so LON:BT.A becomes
    // BT-A.L with the suffix's dot kept.
    for (char &c : symbol) {
        if (c == '.')
            c = '-';
    }
    if (market != nullptr)
        symbol += market->yahooSuffix;
    return symbol;
}

std::string NasdaqSymbol(std::string_view aSymbol)
{
    const Market *market = MarketPrefixOf(aSymbol);
    if (market != nullptr && !market->us)
        return {};
    return std::string(LocalPart(aSymbol, market));
}

QuotedCurrency QuotedCurrencyOf(std::string_view aCode)
{
    // GBp is matched only in that exact case, because uppercase GBP is the pound itself; GBX and
    // ILA match in any case.
    if (aCode == "GBp" || EqualsNoCase(aCode, "GBX"))
        return {"GBP", 100};
    if (EqualsNoCase(aCode, "ILA"))
        return {"ILS", 100};
    if (CurrencyIndex(aCode) > 0)
        return {ToUpperAscii(aCode), 1};
    return {"USD", 1};
}

} // namespace perennia
