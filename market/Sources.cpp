/*
 * Keeps one catalogue row per web source, in the order of Source, giving its setting key, built-in
 * base address, User-Agent choice and code page. SourceAddresses copies the base addresses
 * (built-in or read from the settings with trailing slashes removed) together with the chosen
 * services. AddressOf joins a base and a path, and RequestPage uses that address and the catalogue
 * row to fetch and decode a page. Service names map to their enums through small name tables whose
 * first entry is the fallback both ways, and a source whose base is empty is never requested.
 */
#include "Sources.h"

#include <Settings.h>
#include <Text.h>

#include <stdexcept>

namespace perennia {
namespace {

constexpr UserAgentChoice kPrn = UserAgentChoice::Prn;
constexpr UserAgentChoice kDefault = UserAgentChoice::ClientDefault;
constexpr CodePage kWestern = CodePage::Windows1252;

// The Tel Aviv trading site, the fund-data site and the update endpoint have no address that is known
// to serve these pages today; they stay silent until their address is set.
constexpr std::array<SourceInfo, kSourceCount> kCatalogue = {{
    {Source::Fixer, "Fixer", "http://api.fixer.io", kPrn, kWestern},
    {Source::GoogleFinancePrice, "GoogleFinance", "http://www.google.com", kDefault, kWestern},
    {Source::GoogleFinanceInfo, "GoogleFinance", "http://www.google.com", kPrn, kWestern},
    {Source::WallStreetJournal, "WallStreetJournal", "http://quotes.wsj.com", kPrn, kWestern},
    {Source::GuruFocus, "GuruFocus", "https://www.gurufocus.com", kDefault, kWestern},
    {Source::Nasdaq, "Nasdaq", "http://www.nasdaq.com", kDefault, kWestern},
    {Source::Etfdb, "ETFdb", "http://etfdb.com", kDefault, kWestern},
    {Source::YahooQuote, "YahooFinance", "https://finance.yahoo.com", kPrn, kWestern},
    {Source::YahooDownload, "YahooDownload", "https://query1.finance.yahoo.com", kPrn, kWestern},
    {Source::BankLeumi, "BankLeumi", "", kDefault, CodePage::Windows1255},
    {Source::FundData, "FundData", "", kDefault, kWestern},
    {Source::Finviz, "Finviz", "http://finviz.com", kDefault, kWestern},
    {Source::UpdateEndpoint, "UpdateEndpoint", "", kDefault, kWestern},
    {Source::Frankfurter, "Frankfurter", "https://api.frankfurter.dev", kDefault, kWestern},
    {Source::Ecb, "ECB", "https://www.ecb.europa.eu", kDefault, kWestern},
    {Source::YahooChart, "YahooChart", "https://query1.finance.yahoo.com", kDefault, kWestern},
    {Source::NasdaqApi, "NasdaqApi", "https://api.nasdaq.com", kDefault, kWestern},
}};

// Linear, case-insensitive search of a name table; a name matching no entry gives the table's
// first service, so "ecb" gives RateService::Ecb and an unknown name gives
// RateService::Frankfurter.
template<typename Service, std::size_t N>
Service Named(std::string_view aName, const std::array<std::pair<Service, std::string_view>, N> &aNames)
{
    for (const auto &[service, name] : aNames) {
        if (EqualsNoCase(name, aName))
            return service;
    }
    return aNames.front().first;
}

// The reverse lookup by enum value; a value missing from the table gives the first entry's name.
template<typename Service, std::size_t N>
std::string_view NameIn(Service aService, const std::array<std::pair<Service, std::string_view>, N> &aNames)
{
    for (const auto &[service, name] : aNames) {
        if (service == aService)
            return name;
    }
    return aNames.front().second;
}

// The default first.
constexpr std::array<std::pair<RateService, std::string_view>, 3> kRateServices
    = {{{RateService::Frankfurter, "Frankfurter"}, {RateService::Ecb, "ECB"}, {RateService::Fixer, "Fixer"}}};
constexpr std::array<std::pair<PriceService, std::string_view>, 2> kPriceServices
    = {{{PriceService::YahooChart, "YahooChart"}, {PriceService::GoogleFinance, "GoogleFinance"}}};
constexpr std::array<std::pair<DividendService, std::string_view>, 3> kDividendServices
    = {{{DividendService::YahooChart, "YahooChart"},
        {DividendService::Nasdaq, "Nasdaq"},
        {DividendService::Classic, "Classic"}}};

// Evaluated at compile time by the static_assert below, so that InfoOf, IndexOf and the loops over
// bases_ may use a Source's numeric value as its row index; a row moved out of enum order stops
// the build.
constexpr bool CatalogueInOrder()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        if (static_cast<std::size_t>(kCatalogue[i].source) != i)
            return false;
    }
    return true;
}
static_assert(CatalogueInOrder(), "the catalogue is indexed by Source");

// Rejects values outside the enum's range, such as an integer cast to Source, before they index
// the catalogue or bases_.
std::size_t IndexOf(Source aSource)
{
    const auto index = static_cast<std::size_t>(aSource);
    if (index >= kSourceCount)
        throw std::out_of_range("Unknown web source");
    return index;
}

// A trailing "/" in a user's setting would double the one every path starts with.
std::string WithoutTrailingSlash(std::string aAddress)
{
    while (!aAddress.empty() && aAddress.back() == '/')
        aAddress.pop_back();
    return aAddress;
}

} // namespace

RateService RateServiceNamed(std::string_view aName)
{
    return Named(aName, kRateServices);
}

PriceService PriceServiceNamed(std::string_view aName)
{
    return Named(aName, kPriceServices);
}

DividendService DividendServiceNamed(std::string_view aName)
{
    return Named(aName, kDividendServices);
}

std::string_view NameOf(RateService aService)
{
    return NameIn(aService, kRateServices);
}

std::string_view NameOf(PriceService aService)
{
    return NameIn(aService, kPriceServices);
}

std::string_view NameOf(DividendService aService)
{
    return NameIn(aService, kDividendServices);
}

const SourceInfo &InfoOf(Source aSource)
{
    return kCatalogue[IndexOf(aSource)];
}

SourceAddresses::SourceAddresses()
{
    for (std::size_t i = 0; i < kSourceCount; ++i)
        bases_[i] = kCatalogue[i].defaultAddress;
}

SourceAddresses SourceAddresses::FromSettings(const GlobalSettings &aSettings)
{
    SourceAddresses addresses;
    for (std::size_t i = 0; i < kSourceCount; ++i) {
        // Each source reads its own setting key with its built-in address as the fallback, so
        // sources that share a key get the same base.
        addresses.bases_[i] = WithoutTrailingSlash(
            aSettings.SourceAddress(kCatalogue[i].settingKey, kCatalogue[i].defaultAddress));
    }
    // A service name the settings do not recognise falls back to the first service of its table.
    addresses.services_.rates = RateServiceNamed(aSettings.RateService());
    addresses.services_.prices = PriceServiceNamed(aSettings.PriceService());
    addresses.services_.dividends = DividendServiceNamed(aSettings.DividendService());
    return addresses;
}

const std::string &SourceAddresses::BaseOf(Source aSource) const
{
    return bases_[IndexOf(aSource)];
}

void SourceAddresses::SetBase(Source aSource, std::string aAddress)
{
    aAddress = WithoutTrailingSlash(std::move(aAddress));
    const std::string_view key = InfoOf(aSource).settingKey;
    // Every row with the same key is updated, so the two rows keyed "GoogleFinance" never hold
    // different bases.
    for (std::size_t i = 0; i < kSourceCount; ++i) {
        if (kCatalogue[i].settingKey == key)
            bases_[i] = aAddress;
    }
}

std::string SourceAddresses::AddressOf(Source aSource, std::string_view aPathAndQuery) const
{
    const std::string &base = BaseOf(aSource);
    // An empty base gives an empty address, which RequestPage takes as "do not ask"; otherwise the
    // path is appended unchanged and is expected to start with "/".
    if (base.empty())
        return {};
    return base + std::string(aPathAndQuery);
}

std::optional<WebPage> RequestPage(HttpClient &aClient, const SourceAddresses &aSources, Source aSource,
                                   std::string_view aPathAndQuery, const ProgressHandler &aProgress)
{
    const std::string address = aSources.AddressOf(aSource, aPathAndQuery);
    if (address.empty())
        return std::nullopt;
    const SourceInfo &info = InfoOf(aSource);
    HttpResponse response = aClient.Get(address, info.userAgent, aProgress);
    // Only response.ok decides failure here; the status and status line of a page that passes are
    // handed on with its text.
    if (!response.ok)
        return std::nullopt;
    // The body is decoded from the catalogue's code page: Windows-1255 for the BankLeumi row,
    // Windows-1252 for every other row.
    return WebPage{response.status, std::move(response.statusLine),
                   DecodeSingleByte(response.body, info.codePage)};
}

} // namespace perennia
