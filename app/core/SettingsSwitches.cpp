#include "SettingsSwitches.h"

#include <Settings.h>
#include <Workspace.h>

namespace perennia {

std::string_view SettingsSwitchKey(SettingsSwitch aSwitch)
{
    switch (aSwitch) {
    case SettingsSwitch::AutoUpdateDiv:
        return "AutoUpdateDiv";
    case SettingsSwitch::AutoUpdatePortfolioPrice:
        return "AutoUpdatePortfolioPrice";
    case SettingsSwitch::HideTotalsCents:
        return "HideTotalsCents";
    case SettingsSwitch::DashboardGross:
        return "DashboardGross";
    case SettingsSwitch::AutoUpdateExchangeRate:
        return "AutoUpdateExchangeRate";
    case SettingsSwitch::CheckVersion:
        return "CheckVersion";
    case SettingsSwitch::ShowFinancialInBrowser:
        return "ShowFinancialInBrowser";
    case SettingsSwitch::IsraeliMode:
        return "IsraeliMode";
    }
    return {};
}

bool IsPortfolioSwitch(SettingsSwitch aSwitch)
{
    switch (aSwitch) {
    case SettingsSwitch::AutoUpdateDiv:
    case SettingsSwitch::AutoUpdatePortfolioPrice:
    case SettingsSwitch::HideTotalsCents:
    case SettingsSwitch::DashboardGross:
        return true;
    default:
        return false;
    }
}

bool ReadSettingsSwitch(Workspace &aWorkspace, SettingsSwitch aSwitch)
{
    if (IsPortfolioSwitch(aSwitch) && !aWorkspace.HasPortfolio())
        return aSwitch == SettingsSwitch::AutoUpdateDiv
               || aSwitch == SettingsSwitch::AutoUpdatePortfolioPrice;
    switch (aSwitch) {
    case SettingsSwitch::AutoUpdateDiv:
        return aWorkspace.Portfolio().AutoUpdateDiv();
    case SettingsSwitch::AutoUpdatePortfolioPrice:
        return aWorkspace.Portfolio().AutoUpdatePortfolioPrice();
    case SettingsSwitch::HideTotalsCents:
        return aWorkspace.Portfolio().HideTotalsCents();
    case SettingsSwitch::DashboardGross:
        return aWorkspace.Portfolio().DashboardGross();
    case SettingsSwitch::AutoUpdateExchangeRate:
        return aWorkspace.Settings().AutoUpdateExchangeRate();
    case SettingsSwitch::CheckVersion:
        return aWorkspace.Settings().CheckVersion();
    case SettingsSwitch::ShowFinancialInBrowser:
        return aWorkspace.Settings().ShowFinancialInBrowser();
    case SettingsSwitch::IsraeliMode:
        return aWorkspace.Settings().IsraeliMode();
    }
    return false;
}

bool WriteSettingsSwitch(Workspace &aWorkspace, SettingsSwitch aSwitch, bool aOn)
{
    if (aWorkspace.LoadingSettings || (IsPortfolioSwitch(aSwitch) && !aWorkspace.HasPortfolio()))
        return false;
    switch (aSwitch) {
    case SettingsSwitch::AutoUpdateDiv:
        aWorkspace.Portfolio().SetAutoUpdateDiv(aOn);
        break;
    case SettingsSwitch::AutoUpdatePortfolioPrice:
        aWorkspace.Portfolio().SetAutoUpdatePortfolioPrice(aOn);
        break;
    case SettingsSwitch::HideTotalsCents:
        aWorkspace.Portfolio().SetHideTotalsCents(aOn);
        break;
    case SettingsSwitch::DashboardGross:
        aWorkspace.Portfolio().SetDashboardGross(aOn);
        break;
    case SettingsSwitch::AutoUpdateExchangeRate:
        aWorkspace.Settings().SetAutoUpdateExchangeRate(aOn);
        break;
    case SettingsSwitch::CheckVersion:
        aWorkspace.Settings().SetCheckVersion(aOn);
        break;
    case SettingsSwitch::ShowFinancialInBrowser:
        aWorkspace.Settings().SetShowFinancialInBrowser(aOn);
        break;
    case SettingsSwitch::IsraeliMode:
        aWorkspace.Settings().SetIsraeliMode(aOn);
        break;
    }
    return true;
}

bool WriteStartWith(Workspace &aWorkspace, int aPosition)
{
    if (aWorkspace.LoadingSettings || aPosition < 0
        || aPosition >= static_cast<int>(kStartWithEntries.size()))
        return false;
    aWorkspace.Settings().SetStartWith(aPosition);
    return true;
}

bool WriteDateFormat(Workspace &aWorkspace, int aPosition)
{
    if (aWorkspace.LoadingSettings || aPosition < 0
        || aPosition >= static_cast<int>(kDateFormatEntries.size()))
        return false;
    aWorkspace.Settings().SetDateFormat(aPosition);
    return true;
}

bool WriteYourName(Workspace &aWorkspace, std::string_view aName)
{
    if (aWorkspace.LoadingSettings)
        return false;
    aWorkspace.Settings().SetYourName(aName);
    return true;
}

bool WritePageShown(Workspace &aWorkspace, int aPage, bool aShown)
{
    if (aWorkspace.LoadingSettings || aPage < 0 || aPage > 9)
        return false;
    aWorkspace.Settings().SetPortfolioTabShown(aPage, aShown);
    return true;
}

} // namespace perennia
