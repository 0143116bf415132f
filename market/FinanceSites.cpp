/*
 * Holds the fixed table of six finance sites and builds the address of a symbol's page on one of
 * them. SymbolPageAddress trims the symbol and the address setting, percent-encodes the symbol,
 * puts it at the mark or at the end, and then lets IsWebAddress decide whether the result may be
 * opened.
 */
#include "FinanceSites.h"

#include <Settings.h>
#include <Text.h>

#include <array>

namespace perennia {
namespace {

// Only the first occurrence of the mark in an address is replaced; with none, the symbol is
// appended.
constexpr std::string_view kSymbolMark = "{symbol}";

// Dividata has no address known to answer today, so it stays hidden until one is set.
constexpr std::array<FinanceSite, 6> kSites = {{
    {"Yahoo Finance", "SiteYahooFinance", "https://finance.yahoo.com/quote/"},
    {"Finviz", "SiteFinviz", "https://finviz.com/quote.ashx?t="},
    {"Google Finance", "SiteGoogleFinance", "https://www.google.com/finance?q="},
    {"Seekingalpha", "SiteSeekingalpha", "https://seekingalpha.com/symbol/"},
    {"Dividata", "SiteDividata", ""},
    {"Gurufocus", "SiteGurufocus", "https://www.gurufocus.com/stock/{symbol}/dividend"},
}};

// Drops only the space character and folds the case of the rest, so "Yahoo Finance" and
// "YahooFinance" fold to the same text.
std::string WithoutBlanks(std::string_view aText)
{
    std::string folded;
    for (const char letter : aText)
        if (letter != ' ')
            folded += FoldCase(letter);
    return folded;
}

} // namespace

std::span<const FinanceSite> FinanceSites()
{
    return kSites;
}

const FinanceSite *FinanceSiteNamed(std::string_view aName)
{
    const std::string wanted = WithoutBlanks(aName);
    for (const FinanceSite &site : kSites)
        if (wanted == WithoutBlanks(site.caption) || wanted == WithoutBlanks(site.settingKey))
            return &site;
    return nullptr;
}

std::string SiteAddressSetting(const GlobalSettings &aSettings, const FinanceSite &aSite)
{
    return std::string(Trim(aSettings.SourceAddress(aSite.settingKey, aSite.defaultAddress)));
}

bool IsWebAddress(std::string_view aAddress)
{
    std::string_view rest;
    if (aAddress.size() > 7 && EqualsNoCase(aAddress.substr(0, 7), "http://"))
        rest = aAddress.substr(7);
    else if (aAddress.size() > 8 && EqualsNoCase(aAddress.substr(0, 8), "https://"))
        rest = aAddress.substr(8);
    else
        return false;
    // A host must come first, not a path, a query or a fragment.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;
    // Every byte of the whole address is checked, scheme included: a space, any control byte, DEL
    // and the backslash each refuse it.
    for (const char letter : aAddress) {
        const auto byte = static_cast<unsigned char>(letter);
        if (byte <= 0x20 || byte == 0x7F || byte == '\\')
            return false;
    }
    return true;
}

std::string PercentEncode(std::string_view aText)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char letter : aText) {
        const auto byte = static_cast<unsigned char>(letter);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += letter;
        } else {
            // Two upper-case hex digits per byte: a blank becomes "%20", so "BRK B" gives
            // "BRK%20B".
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> SymbolPageAddress(std::string_view aAddress, std::string_view aSymbol)
{
    const std::string_view symbol = Trim(aSymbol);
    if (symbol.empty())
        return std::nullopt;
    const std::string encoded = PercentEncode(symbol);
    std::string address(Trim(aAddress));
    const size_t mark = address.find(kSymbolMark);
    if (mark == std::string::npos)
        address += encoded;
    else
        address.replace(mark, kSymbolMark.size(), encoded);
    // An empty address setting, as Dividata's default, leaves only the encoded symbol here, which
    // has no scheme and is refused.
    if (!IsWebAddress(address))
        return std::nullopt;
    return address;
}

} // namespace perennia
