#pragma once

#include "CodePage.h"
#include "HttpClient.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class GlobalSettings;

// The web sources the market data comes from. Where one site serves two kinds of request with different
// headers (Google Finance), each kind is a source of its own that shares the site's address setting.
enum class Source {
    Fixer,
    GoogleFinancePrice,
    GoogleFinanceInfo,
    WallStreetJournal,
    GuruFocus,
    Nasdaq,
    Etfdb,
    YahooQuote,
    YahooDownload,
    BankLeumi,
    FundData,
    Finviz,
    UpdateEndpoint,
    Frankfurter,
    Ecb,
    YahooChart,
    NasdaqApi,
};
inline constexpr std::size_t kSourceCount = 17;

// The services that answer each kind of request, chosen in the [Sources] section of the global settings.
// The first of each is the default: a service that answers without a key today.
enum class RateService { Frankfurter, Ecb, Fixer };
enum class PriceService { YahooChart, GoogleFinance };
// Classic: the quote and dividend pages read by market and kind (GuruFocus, Yahoo Finance download, Nasdaq
// pages, the Tel Aviv trading site, The Wall Street Journal).
enum class DividendService { YahooChart, Nasdaq, Classic };

struct ServiceChoice
{
    RateService rates = RateService::Frankfurter;
    PriceService prices = PriceService::YahooChart;
    DividendService dividends = DividendService::YahooChart;
};

// The services the program was first written for, before most of them stopped answering.
inline constexpr ServiceChoice kClassicServices{RateService::Fixer, PriceService::GoogleFinance,
                                                DividendService::Classic};

// The services as the settings name them ("Frankfurter", "ECB", "Fixer"; "YahooChart", "GoogleFinance";
// "YahooChart", "Nasdaq", "Classic"), any letter case. A name that is none of them is the default.
RateService RateServiceNamed(std::string_view aName);
PriceService PriceServiceNamed(std::string_view aName);
DividendService DividendServiceNamed(std::string_view aName);
std::string_view NameOf(RateService aService);
std::string_view NameOf(PriceService aService);
std::string_view NameOf(DividendService aService);

struct SourceInfo
{
    Source source;
    // The key of the base address in the [Sources] section of the global settings.
    std::string_view settingKey;
    // The built-in base address: scheme and host, no trailing "/". Empty where no public address is
    // known; such a source is not asked until its address is set.
    std::string_view defaultAddress;
    UserAgentChoice userAgent;
    CodePage codePage;
};

const SourceInfo &InfoOf(Source aSource);

// The base addresses and the services in force, taken from the settings once so that worker threads never
// read the settings file. Copies are cheap and independent.
class SourceAddresses
{
public:
    // Every source at its built-in address.
    SourceAddresses();
    static SourceAddresses FromSettings(const GlobalSettings &aSettings);

    const std::string &BaseOf(Source aSource) const;
    // Sets the address of aSource and of every source that shares its setting key.
    void SetBase(Source aSource, std::string aAddress);
    // Base address + aPathAndQuery; empty when the source has no address.
    std::string AddressOf(Source aSource, std::string_view aPathAndQuery) const;

    const ServiceChoice &Services() const { return services_; }
    void SetServices(ServiceChoice aServices) { services_ = aServices; }

private:
    std::array<std::string, kSourceCount> bases_;
    ServiceChoice services_;
};

// A page as the readers take it: the whole body decoded into one text.
struct WebPage
{
    int status = 0;
    std::string statusLine;
    std::string text;
};

// Sends GET to the source's address + aPathAndQuery with the source's User-Agent through aClient and
// decodes the body in the source's code page. nullopt when the transport failed or the source has no
// address. Symbols are inserted into aPathAndQuery as they stand.
std::optional<WebPage> RequestPage(HttpClient &aClient, const SourceAddresses &aSources, Source aSource,
                                   std::string_view aPathAndQuery, const ProgressHandler &aProgress = {});

} // namespace perennia
