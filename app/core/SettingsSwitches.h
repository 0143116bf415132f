#pragma once

#include <array>
#include <string_view>

namespace perennia {

class Workspace;

// The on/off switches of the settings page and the overview, each bound to one setting.
enum class SettingsSwitch {
    AutoUpdateDiv,            // "Update dividends when opening application" (portfolio)
    AutoUpdatePortfolioPrice, // "Update prices when opening application" (portfolio)
    HideTotalsCents,          // "Hide cents for totals" (portfolio)
    DashboardGross,           // the overview's "Gross" (portfolio)
    AutoUpdateExchangeRate,   // "Update exchange rate when opening application"
    CheckVersion,             // "Check version on startup"
    ShowFinancialInBrowser,   // "Show Financial sites in a browser"
    IsraeliMode,              // "Support Israeli stock search"
};

inline constexpr std::array<SettingsSwitch, 8> kSettingsSwitches = {
    SettingsSwitch::AutoUpdateDiv,          SettingsSwitch::AutoUpdatePortfolioPrice,
    SettingsSwitch::HideTotalsCents,        SettingsSwitch::DashboardGross,
    SettingsSwitch::AutoUpdateExchangeRate, SettingsSwitch::CheckVersion,
    SettingsSwitch::ShowFinancialInBrowser, SettingsSwitch::IsraeliMode,
};

// The entries of "Start application with", in the order their positions are stored in StartWith.
inline constexpr std::array<std::string_view, 11> kStartWithEntries = {
    "Overview",
    "My assets",
    "Screener",
    "Dividend history",
    "Stocks diversity",
    "Sectors diversity",
    "Dividends graph",
    "Yearly payment matrix",
    "ROI",
    "Gain/Loss",
    "Last page I was",
};

// The entries of "Date Format:", in the order their positions are stored in DateFormat.
inline constexpr std::array<std::string_view, 3> kDateFormatEntries
    = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd"};

// The key a switch writes, and whether it lives in the portfolio's settings rather than the global ones.
std::string_view SettingsSwitchKey(SettingsSwitch aSwitch);
bool IsPortfolioSwitch(SettingsSwitch aSwitch);

// The stored state of a switch; a portfolio switch reads its default while no portfolio is open.
bool ReadSettingsSwitch(Workspace &aWorkspace, SettingsSwitch aSwitch);

// The writes behind the settings page's controls. Each is on disk when it returns, and none writes while
// settings are being loaded into the editors (LoadingSettings) or, for a portfolio setting, while no
// portfolio is open. Each returns whether it wrote, so the caller knows whether to apply the change.
bool WriteSettingsSwitch(Workspace &aWorkspace, SettingsSwitch aSwitch, bool aOn);
// aPosition: an entry of kStartWithEntries; one outside the list writes nothing.
bool WriteStartWith(Workspace &aWorkspace, int aPosition);
// aPosition: an entry of kDateFormatEntries; one outside the list writes nothing.
bool WriteDateFormat(Workspace &aWorkspace, int aPosition);
bool WriteYourName(Workspace &aWorkspace, std::string_view aName);
// aPage: the dashboard page code 0-9 whose PortfolioTabs key is written.
bool WritePageShown(Workspace &aWorkspace, int aPage, bool aShown);

} // namespace perennia
