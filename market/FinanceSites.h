#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace perennia {

class GlobalSettings;

// A finance site of the Financial group, where a symbol's page is shown. Its address with the path of a
// symbol's page is a setting of [Sources]; the symbol goes where the address holds "{symbol}", else at its
// end. A site whose address is empty is not offered.
struct FinanceSite
{
    std::string_view caption;
    std::string_view settingKey;
    std::string_view defaultAddress;
};

// In the order the Financial group lists them.
std::span<const FinanceSite> FinanceSites();
// The site with this caption or setting key, letter case and blanks not counted ("yahoo finance",
// "YahooFinance"); none when there is no such site.
const FinanceSite *FinanceSiteNamed(std::string_view aName);

// The site's address as the settings hold it, or its default.
std::string SiteAddressSetting(const GlobalSettings &aSettings, const FinanceSite &aSite);

// Only http and https addresses with a host and without blanks or control characters are opened.
bool IsWebAddress(std::string_view aAddress);

// Every byte but letters, digits and "-._~" as %XX, so a symbol stays one part of the address.
std::string PercentEncode(std::string_view aText);

// The page of aSymbol (blanks around it trimmed) on a site whose address setting is aAddress; none when
// the symbol is empty or the result is not an address that may be opened.
std::optional<std::string> SymbolPageAddress(std::string_view aAddress, std::string_view aSymbol);

} // namespace perennia
