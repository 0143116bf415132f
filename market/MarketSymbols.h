#pragma once

#include <string>
#include <string_view>

namespace perennia {

// A market prefix of the symbols ("LON:" + local symbol) and what the sources make of it. This one table
// holds every prefix the market readers know.
struct Market
{
    std::string_view prefix;
    // The quote-page path at The Wall Street Journal; empty where those pages are not used.
    std::string_view journalPath;
    // Added to the local symbol to make the Yahoo Finance symbol.
    std::string_view yahooSuffix;
    // The currency amounts of the market are in, after dividing by 100 where hundredths is set (pence,
    // agorot).
    std::string_view currency;
    bool hundredths;
    // The classic dividend readers convert amounts for this prefix wherever it occurs in the symbol.
    bool classicForeign;
    // Nasdaq lists the market's symbols.
    bool us;
};

// The market whose prefix begins aSymbol; nullptr for a plain US symbol (or an unknown prefix).
const Market *MarketPrefixOf(std::string_view aSymbol);
// The London, Vienna, Paris, Frankfurt and Toronto markets, tested anywhere in the symbol and in that order,
// as the classic dividend readers do.
const Market *ClassicForeignMarketOf(std::string_view aSymbol);

// The symbol as Yahoo Finance's chart service knows it: prefix dropped, every "." of the local symbol made
// "-" (BRK.B is BRK-B, the class shares), the market's suffix added (LON:VOD is VOD.L, TLV:TEVA is TEVA.TA).
std::string YahooChartSymbol(std::string_view aSymbol);
// The symbol as Nasdaq's quote service knows it: a US symbol without its NYSE:/NASDAQ: prefix, as it stands
// otherwise; empty for a symbol of another market, which Nasdaq does not list.
std::string NasdaqSymbol(std::string_view aSymbol);

// How an amount quoted in a currency code of a service turns into one of the eight currencies: GBp (or
// GBX) is pence and ILA agorot, both hundredths; any code that is not one of the eight is taken as
// dollars, as the price reader always did.
struct QuotedCurrency
{
    std::string code; // one of the eight
    double divisor = 1;
};
QuotedCurrency QuotedCurrencyOf(std::string_view aCode);

} // namespace perennia
